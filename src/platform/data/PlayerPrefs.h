// The settings store of the current world, read and written like the usual engine statics.
#pragma once

#include <string>

#include "platform/core/World.h"
#include "platform/data/SettingsStore.h"

namespace engine {

struct PlayerPrefs {
    static SettingsStore& store() { return World::Current()->settings(); }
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
