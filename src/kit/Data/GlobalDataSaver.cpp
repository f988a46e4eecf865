/*
 * Turns registered getters into texts, writes them to the settings store under key plus version
 * suffix, and mirrors them in `data` under the bare key. The integer, boolean and array reads use
 * that mirror, so a save or read has to fill it first, while GetStringData asks the store
 * directly. Array texts are cut out of their brackets by one pattern, split, and converted part by
 * part.
 */
#include "kit/Data/GlobalDataSaver.h"

#include <algorithm>

#include "kit/LoggerSTD/MyLogger.h"
#include "kit/Tools/KitText.h"
#include "platform/data/Settings.h"

using engine::Settings;
using Scripts::TamskGameKit::LoggerSTD::MyLogger;
namespace Tools = Scripts::TamskGameKit::Tools;

// The lookarounds leave the brackets out of the match, and the greedy middle runs from the first
// "[" to the last "]", across line breaks too.
const std::string GlobalDataSaver::pattern = "(?is)(?<=\\[)(.*)(?=\\])";

GlobalDataSaver::GlobalDataSaver(std::string version) : versionKey(std::move(version)) {
    // Without a current world the saver still works, but it is not registered and Instance() will
    // not return it.
    if (engine::World::Current()) engine::InstanceSlot<GlobalDataSaver>::ClaimFirst(this);
}

GlobalDataSaver* GlobalDataSaver::Instance() {
    GlobalDataSaver* s = engine::InstanceSlot<GlobalDataSaver>::Get();
    if (!s) MyLogger::LogError("GlobalDataSaver 未创建！请查看LevelManager！");
    return s;
}

const GlobalDataSaver::Getter* GlobalDataSaver::FindGetter(const std::string& key) const {
    for (auto& [k, g] : dataGetter)
        if (k == key) return &g;
    return nullptr;
}

bool GlobalDataSaver::IsIgnored(const std::string& key) const {
    return std::find(ignoreList.begin(), ignoreList.end(), key) != ignoreList.end();
}

// A duplicate key keeps the getter registered first; the new one is dropped and the result is
// false.
bool GlobalDataSaver::RegisterDataItem(const std::string& key, Getter getter) {
    if (FindGetter(key)) {
        MyLogger::LogWarning(key + " 存在同名数据项!");
        return false;
    }
    dataGetter.emplace_back(key, std::move(getter));
    return true;
}

bool GlobalDataSaver::RegisterIgnorItem(const std::string& key) {
    if (IsIgnored(key)) {
        MyLogger::LogWarning("当前忽略列表中存在 " + key + ",不能重复存储!");
        return false;
    }
    ignoreList.push_back(key);
    return true;
}

// An empty key saves every registered item except the ignored ones. A named key is saved even if
// ignored, because the ignore list is consulted only in the loop.
bool GlobalDataSaver::SaveDataByPrefs(const std::string& key) {
    if (key.empty()) {
        for (auto& [k, g] : dataGetter) {
            if (IsIgnored(k)) continue;
            // Calling an empty std::function would throw, so an item without a getter is stored as
            // empty text.
            std::string v = g ? g() : std::string();
            data[k] = v;
            // With versionKey "_v1", the item "Gold" is stored as "Gold_v1" but mirrored as
            // "Gold".
            Settings::SetString(k + versionKey, v);
        }
        Settings::Save();
        return true;
    }
    const Getter* g = FindGetter(key);
    if (!g) {
        MyLogger::LogError(key + " 该数据项不存在!无法保存");
        Settings::Save();
        return false;
    }
    std::string v = *g ? (*g)() : std::string();
    data[key] = v;
    Settings::SetString(key + versionKey, v);
    MyLogger::Log("SaveDataSuccess==" + key + versionKey + "==>" + v);
    Settings::Save();
    return true;
}

// Needs no registered item and leaves `data` alone, so GetIntData sees the new value only after
// ReadDataFromPrefs.
bool GlobalDataSaver::SaveDataByPrefsWithValue(const std::string& key, const std::string& value) {
    Settings::SetString(key + versionKey, value);
    Settings::Save();
    MyLogger::Log("SaveDataSuccessPrefsWithValue==" + key + versionKey + "==>" + value);
    return true;
}

// A named key need not be registered, and if the store lacks it the mirrored value stays as it
// was. An empty key reads all registered items, ignored ones included.
bool GlobalDataSaver::ReadDataFromPrefs(const std::string& key) {
    if (!key.empty()) {
        if (!Settings::HasKey(key + versionKey)) {
            MyLogger::LogWarning(key + " 该数据项不存在!无法读取!");
            return false;
        }
        data[key] = Settings::GetString(key + versionKey);
        return true;
    }
    int ok = 0, failed = 0;
    for (auto& [k, g] : dataGetter) {
        data.erase(k);
        if (Settings::HasKey(k + versionKey)) {
            data[k] = Settings::GetString(k + versionKey);
            ++ok;
        } else {
            MyLogger::LogWarning("当前不存在 " + k + " 数据项");
            // The empty entry keeps the key present, so later getters do not report it as missing.
            data[k] = "";
            ++failed;
        }
    }
    MyLogger::Log("读取数据完毕。当前成功读取数据 " + std::to_string(ok) + " 条，失败读取数据 " +
                  std::to_string(failed) + " 条");
    return true;
}

// The suffix comes from the argument rather than versionKey, so items saved under another version
// can be removed. An empty version wipes the entire store, including keys never registered here.
// The mirror is not touched.
bool GlobalDataSaver::ClearDataFromPrefs(const std::string& version) {
    if (version.empty()) {
        Settings::DeleteAll();
        Settings::Save();
        return false;
    }
    int ok = 0, failed = 0;
    for (auto& [k, g] : dataGetter) {
        if (Settings::HasKey(k + version)) {
            Settings::DeleteKey(k + version);
            ++ok;
        } else {
            MyLogger::LogWarning("当前不存在 " + k + " 数据项");
            ++failed;
        }
    }
    MyLogger::Log("删除 " + version + "数据完毕。当前成功删除数据 " + std::to_string(ok) + " 条，失败删除数据 " +
                  std::to_string(failed) + " 条");
    return true;
}

bool GlobalDataSaver::ClearAllFromPrefs() {
    Settings::DeleteAll();
    Settings::Save();
    return true;
}

std::string GlobalDataSaver::GetStringData(const std::string& key) const {
    return Settings::GetString(key + versionKey, "");
}

// Returns -1 for a key absent from `data` and -2 for text that does not parse; a stored -1 or -2
// looks the same to the caller.
int GlobalDataSaver::GetIntData(const std::string& key) const {
    auto it = data.find(key);
    if (it == data.end()) {
        MyLogger::LogError("不存在键值为 " + key + " 的内容!");
        return -1;
    }
    int v = 0;
    return Tools::TryParseInt(it->second, v) ? v : -2;
}

std::vector<int> GlobalDataSaver::GetIntArrayData(const std::string& key) const {
    auto it = data.find(key);
    if (it == data.end()) {
        MyLogger::LogError("不存在键值为 " + key + " 的内容!");
        return {};
    }
    // The comma is passed explicitly because the splitter's default divider is "+", while
    // BuildString joins with commas by default.
    return RegexMatchToDivideIntArray(it->second, ',');
}

// False can mean a missing key, unparsable text or a stored false; only the missing key is logged.
bool GlobalDataSaver::GetBooleanData(const std::string& key) const {
    auto it = data.find(key);
    if (it == data.end()) {
        MyLogger::LogError("不存在键值为 " + key + " 的内容!");
        return false;
    }
    bool v = false;
    return Tools::TryParseBool(it->second, v) && v;
}

std::vector<bool> GlobalDataSaver::GetBooleanArrayData(const std::string& key) const {
    auto it = data.find(key);
    if (it == data.end()) {
        MyLogger::LogError("不存在键值为 " + key + " 的内容!");
        return {};
    }
    return RegexMatchToDivideBooleanArray(it->second, ',');
}

std::vector<std::string> GlobalDataSaver::RegexMatchToDivideString(const std::string& value, char divide) {
    return Tools::Split(Tools::RegexFirstMatch(pattern, value), divide);
}

// A part that fails to parse becomes -2 instead of being skipped, so positions hold: "[4,x,6]"
// gives 4, -2, 6.
std::vector<int> GlobalDataSaver::RegexMatchToDivideIntArray(const std::string& value, char divide) {
    std::vector<int> out;
    for (const std::string& p : RegexMatchToDivideString(value, divide)) {
        int v = 0;
        out.push_back(Tools::TryParseInt(p, v) ? v : -2);
    }
    return out;
}

std::vector<bool> GlobalDataSaver::RegexMatchToDivideBooleanArray(const std::string& value, char divide) {
    std::vector<bool> out;
    for (const std::string& p : RegexMatchToDivideString(value, divide)) {
        bool v = false;
        out.push_back(Tools::TryParseBool(p, v) && v);
    }
    return out;
}

// The separator goes before every item but the first: {1, 2, 3} gives "[1,2,3]" with the defaults,
// and an empty list gives "[]".
std::string GlobalDataSaver::BuildString(const std::vector<int>& arr, const std::string& split,
                                         const std::string& prefix, const std::string& outfix) {
    std::string s = prefix;
    for (size_t i = 0; i < arr.size(); ++i) {
        if (i) s += split;
        s += std::to_string(arr[i]);
    }
    return s + outfix;
}
