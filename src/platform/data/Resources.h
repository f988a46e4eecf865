// Resources: assets loaded by path (without extension) from <dataRoot>/Resources, cached per world.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/core/World.h"
#include "platform/data/Asset.h"

namespace engine {

// RGBA8 pixels, top row first, as decoded from a PNG.
class Texture2D : public Texture {
public:
    std::vector<uint8_t> pixels;  // width * height * 4 bytes

    Color GetPixel(int x, int y) const;
};

class Resources {
public:
    using Loader = std::function<std::shared_ptr<Asset>(const std::string& resourcePath, World&, std::string& error)>;

    explicit Resources(World& world) : world_(world) {}

    // Loads from the current world, logging an error (and keeping it in lastError()) on failure.
    template <class T>
    static std::shared_ptr<T> Load(const std::string& path) {
        World* w = World::Current();
        if (!w) return nullptr;
        return Load<T>(*w, path);
    }
    template <class T>
    static std::shared_ptr<T> Load(World& world, const std::string& path) {
        RegisterAssetFactoryOf<T>();
        std::string err;
        auto a = world.Service<Resources>().LoadByType(path, typeid(T), err);
        auto t = std::dynamic_pointer_cast<T>(a);
        if (!t && a) err = "Resource " + path + " is not a " + TypeLabel(typeid(T));
        if (!t) world.Service<Resources>().Report(err);
        return t;
    }

    // Quiet form used by loaders and field types: the caller reports `error`.
    std::shared_ptr<Asset> LoadByType(const std::string& path, std::type_index type, std::string& error);

    // Custom loaders (animator controllers, meshes...), process-wide; they win over the built-in ones.
    static void RegisterLoader(std::type_index type, Loader loader);

    // "<dataRoot>/Resources/<path><extension>".
    static std::string ResolvePath(const World& world, const std::string& resourcePath, const std::string& extension);
    // The first of the extensions whose file exists, as a full path; empty when none does.
    static std::string FindFile(const World& world, const std::string& resourcePath,
                                std::initializer_list<const char*> extensions);
    // Reads a whole file; false with a message naming the file when it cannot.
    static bool ReadFile(const std::string& fullPath, std::string& out, std::string& error);
    // Told of every file ReadFile reads, with its bytes (a replay recorder hashes the game's data);
    // process-wide, none by default.
    using ReadListener = std::function<void(const std::string& fullPath, const std::string& bytes)>;
    static void SetReadListener(ReadListener listener);
    // Rejects absolute paths, ".." and control characters; false with a reason.
    static bool ValidPath(const std::string& resourcePath, std::string& error);

    // The last error reported on the current world ("" when none).
    static const std::string& lastError();
    const std::string& error() const { return lastError_; }
    // Registered name of a type, for messages.
    static std::string TypeLabel(std::type_index type);
    // Logs the error with Debug::LogError and keeps it.
    void Report(const std::string& error);

    void Clear() { cache_.clear(); }
    // Every asset loaded so far (for start-up checks that walk what a scene reached).
    std::vector<std::shared_ptr<Asset>> Cached() const {
        std::vector<std::shared_ptr<Asset>> out;
        for (auto& [_, a] : cache_) out.push_back(a);
        return out;
    }
    size_t cachedCount() const { return cache_.size(); }
    // The cache with its keys, for handing checked assets from one world to another.
    struct CacheEntry {
        std::string path;
        std::type_index type;
        std::shared_ptr<Asset> asset;
    };
    std::vector<CacheEntry> CachedEntries() const;
    // Puts `asset` in the cache under (path, type), in place of what was there.
    void Put(const std::string& path, std::type_index type, std::shared_ptr<Asset> asset);
    // Drops the entries `drop` picks, so their next load reads the file again; how many went.
    size_t Forget(const std::function<bool(const std::string& path, std::type_index type)>& drop);

private:
    std::shared_ptr<Asset> LoadUncached(const std::string& path, std::type_index type, std::string& error);
    std::shared_ptr<Asset> LoadDataAsset(const std::string& path, std::type_index type, std::string& error);
    std::shared_ptr<Asset> LoadAnyAsset(const std::string& path, std::string& error);

    World& world_;
    std::map<std::pair<std::string, std::type_index>, std::shared_ptr<Asset>> cache_;
    std::set<std::pair<std::string, std::type_index>> loading_;
    std::string lastError_;
};

// Registers the data folder's types (TextAsset, Texture2D, Template). Safe to call more than once.
void RegisterDataTypes(TypeRegistry& r);

}  // namespace engine
