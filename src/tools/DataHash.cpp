#include "tools/DataHash.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace tools {

uint64_t HashBytes(const std::string& bytes, uint64_t h) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

std::string HashText(uint64_t h) {
    char b[17];
    std::snprintf(b, sizeof b, "%016llx", (unsigned long long)h);
    return b;
}

bool HashDataFolder(const std::string& root, std::string& hash, std::string& error) {
    std::error_code ec;
    std::vector<std::string> files;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(fs::relative(it->path(), root, ec).generic_string());
    if (ec) {
        error = root + ": cannot list the data folder (" + ec.message() + ")";
        return false;
    }
    // The order of a directory listing differs between file systems; the hash must not.
    std::sort(files.begin(), files.end());
    uint64_t h = HashBytes("troopline data\n");
    for (const std::string& f : files) {
        std::ifstream in(fs::path(root) / f, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        if (!in) {
            error = (fs::path(root) / f).string() + ": cannot read it";
            return false;
        }
        const std::string bytes = ss.str();
        // Name and length first, so moving bytes from one file into the next changes the hash.
        h = HashBytes(f + '\0' + std::to_string(bytes.size()) + '\0', h);
        h = HashBytes(bytes, h);
    }
    hash = HashText(h);
    return true;
}

}  // namespace tools
