/*
 * Turns a resource path and a type into a shared asset. LoadByType checks the path, looks in the
 * cache, guards against an asset that loads itself, and lets LoadUncached choose between a
 * registered loader, the built-in text, texture and template loaders, and a JSON data asset filled
 * through reflection. Errors travel back as text in the error parameter, and Report is the one
 * place here that logs them. The loader, factory and parsed-template tables and the read listener
 * are shared by the whole process, while the cache and the set of running loads belong to one
 * Resources object.
 */
#include "platform/data/Resources.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include <stb_image.h>

#include "platform/core/Debug.h"
#include "platform/data/Template.h"

namespace engine {

namespace {

// The table is a function-local static, so it exists by the first registration even when that runs
// during static initialisation of another source file.
std::unordered_map<std::type_index, Resources::Loader>& Loaders() {
    static std::unordered_map<std::type_index, Resources::Loader> m;
    return m;
}
std::unordered_map<std::type_index, std::function<std::shared_ptr<Asset>()>>& Factories() {
    static std::unordered_map<std::type_index, std::function<std::shared_ptr<Asset>()>> m;
    return m;
}

std::string LastSegment(const std::string& path) {
    size_t s = path.find_last_of('/');
    return s == std::string::npos ? path : path.substr(s + 1);
}

// Data assets hold values only: no object references.
class DataLoadContext : public LoadContext {
public:
    explicit DataLoadContext(std::string f) : file(std::move(f)) {}
    // Keeps the first failure and drops later ones, so the message names the place where loading
    // first went wrong. It returns false so that a caller can fail and return in one statement.
    bool Fail(const std::string& expected) override {
        if (error.empty()) error = file + ": " + (path.empty() ? std::string("/") : path) + ": expected " + expected;
        return false;
    }
    bool DeferRef(const Json&, std::function<bool(Object*)>, const std::string&) override {
        return Fail("no object reference (a data asset cannot refer to scene objects)");
    }
    std::string file;
    std::string error;
};

std::shared_ptr<Asset> LoadTextAsset(const std::string& path, World& world, std::string& error) {
    // The order of extensions decides between files of the same name: with both notes.txt and
    // notes.json present, the .txt file is loaded.
    std::string file = Resources::FindFile(world, path, {".txt", ".csv", ".json", ".bytes"});
    if (file.empty()) {
        error = "No text resource " + path + " (" + Resources::ResolvePath(world, path, ".txt|.csv|.json|.bytes") + ")";
        return nullptr;
    }
    auto t = std::make_shared<TextAsset>();
    if (!Resources::ReadFile(file, t->text, error)) return nullptr;
    return t;
}

std::shared_ptr<Asset> LoadTexture(const std::string& path, World& world, std::string& error) {
    std::string file = Resources::FindFile(world, path, {".png", ".jpg"});
    if (file.empty()) {
        error = "No texture " + path + " (" + Resources::ResolvePath(world, path, ".png") + ")";
        return nullptr;
    }
    std::string bytes;
    if (!Resources::ReadFile(file, bytes, error)) return nullptr;
    int w = 0, h = 0, n = 0;
    // The last argument asks for four channels whatever the file holds, so n only reports the
    // file's own channel count and must not be used to size the buffer.
    stbi_uc* px = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), (int)bytes.size(), &w, &h, &n, 4);
    if (!px) {
        const char* why = stbi_failure_reason();
        error = file + ": expected a PNG image (" + (why ? why : "unreadable") + ")";
        return nullptr;
    }
    auto t = std::make_shared<Texture2D>();
    t->width = w;
    t->height = h;
    // The pixels are copied, so the decoder's buffer can be freed at once. The casts make the
    // product size_t before it can overflow an int; a 2 by 3 image gives 24 bytes.
    t->pixels.assign(px, px + (size_t)w * (size_t)h * 4);
    stbi_image_free(px);
    return t;
}

std::shared_ptr<Asset> LoadTemplate(const std::string& path, World& world, std::string& error) {
    std::string file = Resources::ResolvePath(world, path, ".json");
    std::string text;
    if (!std::filesystem::is_regular_file(file)) {
        error = "No template " + path + " (" + file + ")";
        return nullptr;
    }
    // Parsed once per process: a template holds only its file's JSON, so the start-up check's
    // scratch world and the game's world share it. A file changed on disk is read again.
    struct Parsed {
        std::filesystem::file_time_type time;
        uintmax_t size = 0;
        std::shared_ptr<Template> t;
    };
    static std::mutex lock;
    static std::map<std::pair<std::string, std::string>, Parsed> parsed;
    std::error_code ec;
    // The time and size are taken before the file is read. If the file changes in between, the
    // entry holds the old stamp with the new text, so the next lookup misses and reads again
    // instead of keeping stale content.
    const auto time = std::filesystem::last_write_time(file, ec);
    const uintmax_t size = ec ? 0 : std::filesystem::file_size(file, ec);
    // The resource path is part of the key because Parse is given it and LoadByType writes it into
    // the asset; one file reached by two paths gives two templates.
    const auto key = std::make_pair(file, path);
    if (!ec) {
        std::lock_guard<std::mutex> g(lock);
        auto it = parsed.find(key);
        if (it != parsed.end() && it->second.time == time && it->second.size == size) return it->second.t;
    }
    if (!Resources::ReadFile(file, text, error)) return nullptr;
    auto t = Template::Parse(text, path, file, error);
    // A failed parse is not stored, so a broken file is tried again on the next load. The lock is
    // not held while parsing, so two threads may parse the same file, and the later one's entry
    // stays.
    if (t && !ec) {
        std::lock_guard<std::mutex> g(lock);
        parsed[key] = {time, size, t};
    }
    return t;
}

}  // namespace

Color Texture2D::GetPixel(int x, int y) const {
    // The last test covers a texture whose width and height are set but whose pixels are not
    // filled; it gives a default Color, as coordinates outside the image do.
    if (x < 0 || y < 0 || x >= width || y >= height || pixels.size() < (size_t)width * (size_t)height * 4) return Color();
    // Rows are stored one after another, four bytes per pixel: in a texture 10 wide, pixel (3, 2)
    // starts at (2 * 10 + 3) * 4 = 92.
    const uint8_t* p = &pixels[((size_t)y * (size_t)width + (size_t)x) * 4];
    return Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
}

void RegisterAssetFactory(std::type_index type, std::function<std::shared_ptr<Asset>()> make) {
    Factories()[type] = std::move(make);
}

std::shared_ptr<Asset> LoadAssetByType(const std::string& path, std::type_index type, std::string& error) {
    World* w = World::Current();
    if (!w) {
        error = "No world to load " + path + " in";
        return nullptr;
    }
    return w->Service<Resources>().LoadByType(path, type, error);
}

void Resources::RegisterLoader(std::type_index type, Loader loader) { Loaders()[type] = std::move(loader); }

// An unregistered type falls back to the compiler's own name for it, which may be hard to read but
// still tells types apart in a message.
std::string Resources::TypeLabel(std::type_index type) {
    const TypeInfo* info = TypeRegistry::Get().Find(type);
    return info ? info->name : std::string(type.name());
}

std::string Resources::ResolvePath(const World& world, const std::string& resourcePath, const std::string& extension) {
    std::string root = world.options().dataRoot;
    // "data" and "data/" both lead to "data/Resources/". An empty root adds no slash, which would
    // make the path absolute, so it stays relative to the working folder.
    if (!root.empty() && root.back() != '/') root += '/';
    return root + "Resources/" + resourcePath + extension;
}

std::string Resources::FindFile(const World& world, const std::string& resourcePath,
                                std::initializer_list<const char*> extensions) {
    std::error_code ec;
    for (const char* e : extensions) {
        std::string f = ResolvePath(world, resourcePath, e);
        if (std::filesystem::is_regular_file(f, ec)) return f;
    }
    return {};
}

namespace {
Resources::ReadListener& ReadListenerSlot() {
    static Resources::ReadListener l;
    return l;
}
}  // namespace

void Resources::SetReadListener(ReadListener listener) { ReadListenerSlot() = std::move(listener); }

// Reads in binary mode, so the bytes and their count are those on disk. out is assigned only after
// the whole read has worked; on failure the caller's string is left as it was.
bool Resources::ReadFile(const std::string& fullPath, std::string& out, std::string& error) {
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) {
        error = fullPath + ": cannot be read";
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    // Tests the input stream and not ss: copying an empty file sets the fail bit on ss alone, and
    // such a file is a good read that gives an empty string.
    if (in.bad()) {
        error = fullPath + ": cannot be read";
        return false;
    }
    out = ss.str();
    if (ReadListenerSlot()) ReadListenerSlot()(fullPath, out);
    return true;
}

bool Resources::ValidPath(const std::string& p, std::string& error) {
    if (p.empty()) {
        error = "an empty resource path";
        return false;
    }
    // A trailing slash has to be caught here, because getline below yields no empty last segment:
    // "a/" splits into just "a".
    if (p.front() == '/' || p.back() == '/') {
        error = "a resource path that starts or ends with '/' (\"" + p + "\")";
        return false;
    }
    // The unsigned type matters: as plain char, the bytes of non-ASCII UTF-8 letters could be
    // negative and would be refused as control characters.
    for (unsigned char c : p)
        if (c < 0x20 || c == '\\') {
            error = "a resource path with a control character or backslash";
            return false;
        }
    std::stringstream ss(p);
    std::string seg;
    while (std::getline(ss, seg, '/'))
        if (seg.empty() || seg == "." || seg == "..") {
            error = "a resource path with an empty, \".\" or \"..\" segment (\"" + p + "\")";
            return false;
        }
    return true;
}

const std::string& Resources::lastError() {
    static const std::string none;
    World* w = World::Current();
    return w ? w->Service<Resources>().lastError_ : none;
}

void Resources::Report(const std::string& error) {
    lastError_ = error.empty() ? std::string("Resource could not be loaded") : error;
    Debug::LogError(lastError_);
}

std::vector<Resources::CacheEntry> Resources::CachedEntries() const {
    std::vector<CacheEntry> out;
    for (auto& [key, a] : cache_) out.push_back({key.first, key.second, a});
    return out;
}

// Stores the asset as given: the path is not checked, and assetPath and assetName are not set as
// LoadByType does.
void Resources::Put(const std::string& path, std::type_index type, std::shared_ptr<Asset> asset) {
    cache_[std::make_pair(path, type)] = std::move(asset);
}

// Only the cache's own reference goes; an asset that someone still holds stays alive. drop must
// not change the cache, since it is called in the middle of the walk.
size_t Resources::Forget(const std::function<bool(const std::string& path, std::type_index type)>& drop) {
    size_t n = 0;
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (drop(it->first.first, it->first.second)) {
            it = cache_.erase(it);
            ++n;
        } else {
            ++it;
        }
    }
    return n;
}

std::shared_ptr<Asset> Resources::LoadByType(const std::string& path, std::type_index type, std::string& error) {
    if (!ValidPath(path, error)) {
        error = "Bad resource path: expected " + error;
        return nullptr;
    }
    // The type is part of the key, so one path loaded as Texture2D and as Asset gives two entries.
    auto key = std::make_pair(path, type);
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;
    // A key still in loading_ means that this load was reached from inside itself, as when asset A
    // needs B and B needs A. Reporting it here stops what would be endless recursion.
    if (loading_.count(key)) {
        error = "Resource " + path + " refers to itself while loading (" + ResolvePath(world_, path, ".json") + ")";
        return nullptr;
    }
    loading_.insert(key);
    auto a = LoadUncached(path, type, error);
    // Removed before the result is looked at; if a failed load left its key behind, the next try
    // would be refused as referring to itself.
    loading_.erase(key);
    if (!a) return nullptr;
    a->assetPath = path;
    a->assetName = LastSegment(path);
    // A template with a string "name" at its root goes by that name instead of the last path
    // segment.
    if (auto* t = dynamic_cast<Template*>(a.get()); t && t->root.is_object() && t->root.contains("name") &&
                                                    t->root["name"].is_string())
        a->assetName = t->root["name"].get<std::string>();
    // Only successes are cached, so a failed load goes back to the disk when it is asked for
    // again.
    cache_[key] = a;
    return a;
}

std::shared_ptr<Asset> Resources::LoadUncached(const std::string& path, std::type_index type, std::string& error) {
    auto l = Loaders().find(type);
    if (l != Loaders().end()) {
        auto a = l->second(path, world_, error);
        // Makes sure a failure has a message even when a registered loader returned null without
        // giving one.
        if (!a && error.empty()) error = "Resource " + path + " could not be loaded as " + TypeLabel(type);
        return a;
    }
    if (type == typeid(TextAsset)) return LoadTextAsset(path, world_, error);
    if (type == typeid(Texture2D)) return LoadTexture(path, world_, error);
    if (type == typeid(Template) || type == typeid(const Template)) return LoadTemplate(path, world_, error);
    if (type == typeid(Asset) || type == typeid(Texture)) {
        auto a = LoadAnyAsset(path, error);
        // Loading by file kind may give a text or data asset, so a request for a Texture needs
        // this check before the result is passed on.
        if (a && type == typeid(Texture) && !std::dynamic_pointer_cast<Texture>(a)) {
            error = "Resource " + path + " is not a texture";
            return nullptr;
        }
        return a;
    }
    return LoadDataAsset(path, type, error);
}

// A field that takes any asset (an image's picture, a raw image's texture): a PNG is a texture, a JSON
// file names its type in "type", a text file is a text asset.
std::shared_ptr<Asset> Resources::LoadAnyAsset(const std::string& path, std::string& error) {
    if (!FindFile(world_, path, {".png"}).empty()) return LoadTexture(path, world_, error);
    std::string file = FindFile(world_, path, {".json"});
    if (!file.empty()) {
        std::string text;
        if (!ReadFile(file, text, error)) return nullptr;
        // With exceptions off, bad JSON gives a discarded value that is not an object, so it ends
        // in the same message as a missing or unregistered "type".
        Json j = Json::parse(text, nullptr, false);
        if (j.is_object() && j.contains("type") && j["type"].is_string())
            if (const TypeInfo* info = TypeRegistry::Get().Find(j["type"].get<std::string>()))
                return LoadDataAsset(path, info->type, error);
        error = file + ": expected a \"type\" naming the asset's registered type";
        return nullptr;
    }
    if (!FindFile(world_, path, {".txt", ".csv", ".bytes"}).empty()) return LoadTextAsset(path, world_, error);
    error = "No asset " + path + " (no .png, .json or text file under " + ResolvePath(world_, path, "") + ")";
    return nullptr;
}

std::shared_ptr<Asset> Resources::LoadDataAsset(const std::string& path, std::type_index type, std::string& error) {
    const TypeInfo* info = TypeRegistry::Get().Find(type);
    auto f = Factories().find(type);
    // The type needs both a reflection entry, to find its fields, and a factory, to make the empty
    // object they are loaded into.
    if (!info || f == Factories().end() || !info->fromObject) {
        error = "Resource " + path + ": " + TypeLabel(type) + " is not a registered data asset type";
        return nullptr;
    }
    std::string file = ResolvePath(world_, path, ".json");
    if (!std::filesystem::is_regular_file(file)) {
        error = "No data asset " + path + " (" + file + ")";
        return nullptr;
    }
    std::string text;
    if (!ReadFile(file, text, error)) return nullptr;
    Json j;
    try {
        j = Json::parse(text);
    } catch (const std::exception& e) {
        error = file + ": expected valid JSON (" + e.what() + ")";
        return nullptr;
    }
    DataLoadContext ctx(file);
    if (!j.is_object()) {
        ctx.Fail("an object with the fields of " + info->name);
        error = ctx.error;
        return nullptr;
    }
    std::shared_ptr<Asset> a = f->second();
    void* base = info->fromObject(a.get());
    // Goes by the keys in the file, so a field the file leaves out keeps the value the new object
    // came with. The first error ends the loop, and the partly filled asset is then dropped.
    for (auto it = j.begin(); it != j.end() && ctx.error.empty(); ++it) {
        // The asset's own type name, for fields that take any asset.
        if (it.key() == "type" && it.value().is_string() && it.value().get<std::string>() == info->name) continue;
        LoadContext::Scope s(ctx, it.key());
        // Starts again from base for each key, so a change FindField makes to self cannot carry
        // over to the next field.
        void* self = base;
        const FieldInfo* fi = info->FindField(it.key(), self);
        if (!fi) {
            ctx.Fail("a field of " + info->name + " (unknown field \"" + it.key() + "\")");
            break;
        }
        fi->load(self, it.value(), ctx);
    }
    if (!ctx.error.empty()) {
        error = ctx.error;
        return nullptr;
    }
    return a;
}

void RegisterDataTypes(TypeRegistry& r) {
    // Texture2D stands for the whole set: if it is registered, all four types are taken to be.
    if (r.Find("Texture2D")) return;
    r.Register<Asset>("Asset");
    r.Register<TextAsset>("TextAsset").base<Asset>().field("text", &TextAsset::text);
    r.Register<Texture2D>("Texture2D").base<Asset>();
    r.Register<Template>("Template").base<Asset>();
}

}  // namespace engine
