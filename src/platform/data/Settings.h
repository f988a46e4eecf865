// The world's settings: a world system that owns the settings store of the world's save folder and
// looks after it at the end of every frame, on pause and on quit; and `Settings`, the statics game
// code reads and writes the current world's store through.
#pragma once

#include <memory>
#include <string>

#include "platform/core/World.h"
#include "platform/data/SettingsStore.h"

namespace engine {

class SettingsSystem : public WorldSystem {
public:
    explicit SettingsSystem(World& w) : world_(w) {}
    ~SettingsSystem() override;

    // The store of the world's save folder, made (and loaded) on first use; a new save folder
    // gets a new store ("." when the world has none).
    SettingsStore& store();
    bool hasStore() const { return store_ != nullptr; }

    // A frame that changed a value hands a snapshot to the background writer.
    void EndOfFrame() override;
    // Pause and quit wait until what was set is on disk.
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    // After the other systems' end of frame, so their changes go out in the same snapshot.
    int order() const override { return 1000; }

private:
    World& world_;
    std::unique_ptr<SettingsStore> store_;
    std::string folder_;
};

struct Settings {
    static SettingsStore& store() { return World::Current()->GetSystem<SettingsSystem>().store(); }
    static int GetInt(const std::string& k, int def = 0) { return store().GetInt(k, def); }
    static float GetFloat(const std::string& k, float def = 0.0f) { return store().GetFloat(k, def); }
    static std::string GetString(const std::string& k, const std::string& def = "") { return store().GetString(k, def); }
    static void SetInt(const std::string& k, int v) { store().SetInt(k, v); }
    static void SetFloat(const std::string& k, float v) { store().SetFloat(k, v); }
    static void SetString(const std::string& k, const std::string& v) { store().SetString(k, v); }
    static bool HasKey(const std::string& k) { return store().HasKey(k); }
    static void DeleteKey(const std::string& k) { store().DeleteKey(k); }
    static void DeleteAll() { store().DeleteAll(); }
    static void Save() { store().Save(); }
};

}  // namespace engine
