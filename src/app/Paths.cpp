/*
 * Finds the folders the game works with: the save folder, the executable's folder and the data
 * root that holds Resources. Each search tries its candidates in a fixed order and takes the first
 * that fits. Failure comes back as an empty string, or as false with a message, and the file
 * system checks use error codes so that a missing folder does not throw.
 */
#include "app/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "SDL.h"

namespace fs = std::filesystem;

namespace app {
namespace {

bool HasResources(const fs::path& root) {
    std::error_code ec;
    return fs::is_directory(root / "Resources", ec);
}

// Only the browser build calls this, hence maybe_unused for the others.
[[maybe_unused]] bool HasFolder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// Leaves a lone "/" intact, so the root folder does not turn into an empty path.
std::string StripSlash(std::string s) {
    while (s.size() > 1 && (s.back() == '/' || s.back() == '\\')) s.pop_back();
    return s;
}

}  // namespace

std::string DefaultSaveFolder() {
#ifdef __EMSCRIPTEN__
    // The page mounts IndexedDB there before the game starts (src/app/web/pre.js).
    if (HasFolder("/save")) return "/save";
#endif
    // SDL_GetPrefPath works before SDL_Init and makes the folder.
    if (char* p = SDL_GetPrefPath("Troopline", "troopline")) {
        // Copied before SDL_free, because the returned buffer belongs to the caller and is
        // released here.
        std::string s = StripSlash(p);
        SDL_free(p);
        return s;
    }
    fs::path base;
    // A variable that is set but empty counts as unset, so XDG_DATA_HOME="" falls through to HOME.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) base = x;
    else if (const char* h = std::getenv("HOME"); h && *h) base = fs::path(h) / ".local" / "share";
    else return "";
    fs::path folder = base / "Troopline" / "troopline";
    std::error_code ec;
    // A folder that already exists is not an error here.
    fs::create_directories(folder, ec);
    return ec ? "" : folder.string();
}

std::string ExecutableFolder() {
    std::error_code ec;
    // This link exists on Linux; elsewhere the read sets ec and SDL's base path is used.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) return exe.parent_path().string();
    if (char* p = SDL_GetBasePath()) {
        std::string s = StripSlash(p);
        SDL_free(p);
        return s;
    }
    return "";
}

bool ResolveDataRoot(const std::string& requested, std::string& out, std::string& error) {
    // An explicit folder is taken or refused, with no fallback, so a mistyped path does not
    // quietly start other data.
    if (!requested.empty()) {
        std::error_code ec;
        if (!fs::is_directory(requested, ec)) {
            error = "data folder " + requested + " does not exist";
            return false;
        }
        if (!HasResources(requested)) {
            error = "data folder " + requested + " has no Resources folder";
            return false;
        }
        out = StripSlash(requested);
        return true;
    }
#ifdef TROOPLINE_DATA_DIR
    if (HasResources(TROOPLINE_DATA_DIR)) {
        out = TROOPLINE_DATA_DIR;
        return true;
    }
#endif
    std::string exeDir = ExecutableFolder();
    if (!exeDir.empty() && HasResources(fs::path(exeDir) / "data")) {
        out = (fs::path(exeDir) / "data").string();
        return true;
    }
    error = "no game data found (looked for Resources/ in "
#ifdef TROOPLINE_DATA_DIR
            TROOPLINE_DATA_DIR ", "
#endif
            + (exeDir.empty() ? std::string("./data") : exeDir + "/data") + "); pass --data-dir DIR";
    return false;
}

}  // namespace app
