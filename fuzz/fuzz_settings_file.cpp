// Settings files from arbitrary bytes: the bytes become the current file, the previous generation or
// both (chosen by the input size, so seeds stay plain settings files). Loading must never crash and must
// end with a good generation or nothing; a good load must survive a save and a reload unchanged.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/Debug.h"
#include "platform/data/SettingsStore.h"

namespace {

namespace fs = std::filesystem;
using engine::SettingsStore;

// A good previous generation ("Gold" = 7), written by the store itself at start-up.
SettingsStore::Values goodPrevious;
std::string goodPreviousText;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const fs::path& p, const uint8_t* bytes, size_t size) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), (std::streamsize)size);
}

void Clear(const fs::path& folder) {
    std::error_code ec;
    for (const char* n : {"settings.json", "settings.prev.json", "settings.tmp", "settings.prev.tmp"})
        fs::remove(folder / n, ec);
}

struct Folder {
    fs::path path;
    Folder() {
        // tmpfs where there is one: every save fsyncs.
        fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        path = base / ("troopline-fuzz-settings-" + std::to_string(::getpid()));
        fs::create_directories(path);
        {
            SettingsStore s(path.string());
            s.SetInt("Gold", 7);
            s.Save();
            goodPrevious = s.values();
        }
        goodPreviousText = ReadAll(path / "settings.json");
        Clear(path);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

bool SameValue(const SettingsStore::Value& a, const SettingsStore::Value& b) {
    if (a.index() != b.index()) return false;
    if (const float* x = std::get_if<float>(&a)) {
        float y = std::get<float>(b);
        return std::isnan(*x) ? std::isnan(y) : std::memcmp(x, &y, sizeof y) == 0;
    }
    return a == b;
}

bool Same(const SettingsStore::Values& a, const SettingsStore::Values& b) {
    if (a.size() != b.size()) return false;
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
        if (ia->first != ib->first || !SameValue(ia->second, ib->second)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static bool quiet = (engine::Debug::SetConsoleEnabled(false), true);
    (void)quiet;
    static Folder folder;
    const fs::path& dir = folder.path;
    Clear(dir);
    // 0: current only; 1: previous only; 2: current over a good previous; 3: both the same bytes.
    const int mode = (int)(size % 4);
    const auto* prev = reinterpret_cast<const uint8_t*>(goodPreviousText.data());
    if (mode != 1) Write(dir / "settings.json", bytes, size);
    if (mode == 1 || mode == 3) Write(dir / "settings.prev.json", bytes, size);
    if (mode == 2) Write(dir / "settings.prev.json", prev, goodPreviousText.size());

    SettingsStore::Values loaded;
    bool good = false;
    {
        SettingsStore s(dir.string());
        loaded = s.values();
        const std::string& report = s.loadReport();
        bool fellBack = report.find("loaded the previous generation") != std::string::npos;
        good = report.empty() || fellBack;
        // Nothing half-loaded: a failed load leaves the store empty.
        if (!good && !loaded.empty()) std::abort();
        if (mode == 2 && !report.empty() && !(fellBack && Same(loaded, goodPrevious))) std::abort();
        if (good && !loaded.empty()) {
            // Two fresh generations: one without the first key, one with it put back.
            const auto [key, value] = *loaded.begin();
            s.DeleteKey(key);
            s.Save();
            if (const int* i = std::get_if<int>(&value)) s.SetInt(key, *i);
            else if (const float* f = std::get_if<float>(&value)) s.SetFloat(key, *f);
            else s.SetString(key, std::get<std::string>(value));
            s.Save();
        }
    }
    if (good && !loaded.empty()) {
        SettingsStore again(dir.string());
        if (!again.loadReport().empty() || !Same(again.values(), loaded)) std::abort();
    }
    Clear(dir);
    return 0;
}
