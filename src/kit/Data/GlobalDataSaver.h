// Saves registered data items to the settings store under "<key><versionKey>" and reads them back.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Object.h"

// An Object only so that the registered saver is held weakly by the world: a saver that is
// destroyed stops being `Instance()` instead of leaving a dangling pointer behind.
class GlobalDataSaver : public engine::Object {
public:
    using Getter = std::function<std::string()>;

    explicit GlobalDataSaver(std::string versionKey);

    // The first saver constructed (while it lives); logs an error and returns null when there is none.
    static GlobalDataSaver* Instance();

    std::string versionKey;
    std::vector<std::pair<std::string, Getter>> dataGetter;  // registration order
    std::map<std::string, std::string> data;
    std::vector<std::string> ignoreList;
    static const std::string pattern;  // "(?is)(?<=\[)(.*)(?=\])"

    std::map<std::string, std::string>& SaveData() { return data; }

    bool RegisterDataItem(const std::string& key, Getter getter);
    bool RegisterIgnorItem(const std::string& key);
    void ClearIgnoreItem() { ignoreList.clear(); }

    bool SaveDataByPrefs(const std::string& key = "");
    bool SaveDataByPrefsWithValue(const std::string& key, const std::string& value);
    bool ReadDataFromPrefs(const std::string& key = "");
    bool ClearDataFromPrefs(const std::string& version);
    bool ClearAllFromPrefs();

    std::string GetStringData(const std::string& key) const;
    int GetIntData(const std::string& key) const;
    std::vector<int> GetIntArrayData(const std::string& key) const;
    bool GetBooleanData(const std::string& key) const;
    std::vector<bool> GetBooleanArrayData(const std::string& key) const;

    static std::vector<std::string> RegexMatchToDivideString(const std::string& value, char divide = ',');
    static std::vector<int> RegexMatchToDivideIntArray(const std::string& value, char divide = '+');
    static std::vector<bool> RegexMatchToDivideBooleanArray(const std::string& value, char divide = '+');
    // Arrays and lists are both vectors here, so one writer serves both.
    static std::string BuildString(const std::vector<int>& arr, const std::string& split = ",",
                                   const std::string& prefix = "[", const std::string& outfix = "]");

private:
    const Getter* FindGetter(const std::string& key) const;
    bool IsIgnored(const std::string& key) const;
};
