/*
 * Maps typed reads and writes directly onto the settings store, using the caller's key unchanged
 * and keeping no copy of the values. Arrays are written as one bracketed string and parsed back
 * through the shared regex and split helpers. None of the setters calls Settings::Save().
 */
#include "kit/Data/MyPlayerPref.h"

#include "kit/LoggerSTD/MyLogger.h"
#include "kit/Tools/KitText.h"
#include "platform/data/Settings.h"

namespace Scripts::TamskGameKit::Data {

using engine::Settings;
using LoggerSTD::MyLogger;

const std::string MyPlayerPref::pattern = "(?is)(?<=\\[)(.*)(?=\\])";

MyPlayerPref& MyPlayerPref::Instance() { return engine::World::Current()->Service<MyPlayerPref>(); }

bool MyPlayerPref::IsHaveKey(const std::string& key) { return Settings::HasKey(key); }
void MyPlayerPref::SetInt(const std::string& key, int value) { Settings::SetInt(key, value); }
void MyPlayerPref::SetFloat(const std::string& key, int value) { Settings::SetFloat(key, (float)value); }

std::string MyPlayerPref::WriteIntArray(const std::vector<int>& data) {
    std::string s(1, start);
    for (size_t i = 0; i < data.size(); ++i) {
        if (i) s += divide;
        s += std::to_string(data[i]);
    }
    s += end;
    return s;
}

// FloatToText writes the shortest text that reads back as the same float, so {0.5, 2} becomes
// "[0.5,2]".
std::string MyPlayerPref::WriteFloatArray(const std::vector<float>& data) {
    std::string s(1, start);
    for (size_t i = 0; i < data.size(); ++i) {
        if (i) s += divide;
        s += Tools::FloatToText(data[i]);
    }
    s += end;
    return s;
}

// A bad item keeps its place as kBadItem: "[4,x,6]" gives 4, -2, 6. Text without brackets yields
// no match, which splits into one empty part and so gives a single -2. A real -2 in the data
// cannot be told from a bad item, and GetEnumArray replaces it with its default as well.
std::vector<int> MyPlayerPref::ReadIntArray(const std::string& text) {
    std::vector<int> out;
    for (const std::string& part : Tools::Split(Tools::RegexFirstMatch(pattern, text), divide)) {
        int v = 0;
        out.push_back(Tools::TryParseInt(part, v) ? v : kBadItem);
    }
    return out;
}

// Because an empty array returns early, an array stored earlier under the key stays in place.
// Passing an empty vector does not clear it.
void MyPlayerPref::SetIntArray(const std::string& key, const std::vector<int>& data) {
    if (data.empty()) return;
    Settings::SetString(key, WriteIntArray(data));
}

void MyPlayerPref::SetFloatArray(const std::string& key, const std::vector<float>& data) {
    if (data.empty()) return;
    Settings::SetString(key, WriteFloatArray(data));
}

int MyPlayerPref::GetInt(const std::string& key) { return Settings::GetInt(key, 0); }
float MyPlayerPref::GetFloat(const std::string& key) { return Settings::GetFloat(key, 0.0f); }
std::string MyPlayerPref::GetString(const std::string& key) { return Settings::GetString(key, ""); }

// Expects the stored text to be "true" or "false" in any letter case. Other text reads as false
// without a log entry, while a missing key is logged.
bool MyPlayerPref::GetBooleanData(const std::string& key) {
    if (!IsHaveKey(key)) {
        MyLogger::LogError("不存在键值为 " + key + " 的内容!");
        return false;
    }
    bool v = false;
    return Tools::TryParseBool(GetString(key), v) && v;
}

// An empty result means the key is missing, since a stored text always parses to at least one
// item.
std::vector<int> MyPlayerPref::GetIntArrayData(const std::string& key) {
    if (!IsHaveKey(key)) {
        MyLogger::LogError("不存在键值为 " + key + " 的内容!");
        return {};
    }
    return ReadIntArray(GetString(key));
}

}  // namespace Scripts::TamskGameKit::Data
