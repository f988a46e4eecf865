// A hash of a game data folder, to tell whether two machines played from the same data.
#pragma once

#include <cstdint>
#include <string>

namespace tools {

// 64-bit FNV-1a, continued from `h`: a fingerprint against mix-ups, not against tampering.
uint64_t HashBytes(const std::string& bytes, uint64_t h = 0xcbf29ce484222325ULL);
// 16 lowercase hex digits.
std::string HashText(uint64_t h);

// Every regular file under `root` (relative path and contents, in path order); false with a line
// naming the file that could not be read.
bool HashDataFolder(const std::string& root, std::string& hash, std::string& error);

}  // namespace tools
