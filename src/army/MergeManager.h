// Recipe store: a materials item list text ("[A],[B]") maps to a results item list text.
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Scripts::TamskGameKit::Manager {

enum class TestItem { Item1 = 0, Item2 = 1, Item3 = 2, Item4 = 3 };

struct TestRecipe {
    std::vector<TestItem> mats;
    std::vector<TestItem> result;
    TestRecipe(std::vector<TestItem> m, std::vector<TestItem> r) : mats(std::move(m)), result(std::move(r)) {}
};

class MergeManager {
public:
    static constexpr char DIVIDE_STR = ',';
    static constexpr char SECTION_STR = ';';
    static constexpr const char* ITEM_DEC_STR = "[{0}]";

    MergeManager();
    static MergeManager& Instance();

    // Recipes in key order; one entry per materials text.
    std::map<std::string, std::string> mergeDict;

    // "[a],[b]"; with `isSort` the caller's array is sorted first (plain byte order).
    static std::string FormattingItemArrToStr(std::vector<std::string>& arr, bool isSort = true);
    static std::string FormattingItemArrToStr(const std::vector<TestItem>& arr, bool isSort = true);
    static std::vector<std::string> FormattingItemStrToArr(const std::string& itemStr);
    static std::string FormattingItemStr(const std::string& itemStr);
    // Every match of "(?<=\[)([\s\S]*)(?=\])": greedy, so several wrapped items come back as one text.
    static std::vector<std::string> UnformattingStrToArr(const std::string& str);
    static std::string ItemName(TestItem item);

    void AddStringDataIntoDict(const std::string& itemStr, const std::string& resultStr);
    std::string ExchangeItem(const std::string& itemStr) const;
    std::vector<std::string> ExchangeItem(std::vector<std::string> itemArr) const;
    // A brace list of items ({"Item2", "Item1"}) is an array of items, not the characters of one text.
    std::vector<std::string> ExchangeItem(std::initializer_list<std::string> items) const {
        return ExchangeItem(std::vector<std::string>(items));
    }
    static bool IsRecipeContainsAllItem(const std::string& recipeKey, const std::vector<std::string>& itemArr);
    // Every recipe whose key holds all comma-separated pieces of `itemStr`; none for an empty text.
    std::unique_ptr<std::map<std::string, std::string>> SearchAllRelationRecipe(const std::string& itemStr) const;
    void GerneratedData();

private:
    static std::string Wrap(const std::string& item);
};

}  // namespace Scripts::TamskGameKit::Manager
