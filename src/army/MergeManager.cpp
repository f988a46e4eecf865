/*
 * Keeps merge recipes as text and answers what a set of items turns into. Item arrays become
 * bracketed, comma-joined text, which serves as the key of mergeDict; the result comes back as
 * text or as an array. The constructor fills the store, and lookups put their pieces in sorted
 * order first, so the order in which a caller names the items does not matter.
 */
#include "army/MergeManager.h"

#include <algorithm>

#include "kit/Tools/KitText.h"
#include "platform/core/World.h"

namespace Scripts::TamskGameKit::Manager {

namespace {
const char* const kItemPattern = "(?<=\\[)([\\s\\S]*)(?=\\])";
}

MergeManager::MergeManager() { GerneratedData(); }

// Needs a current world, which is dereferenced without a test.
MergeManager& MergeManager::Instance() { return engine::World::Current()->Service<MergeManager>(); }

std::string MergeManager::Wrap(const std::string& item) {
    // ITEM_DEC_STR with the item in place of {0}.
    return "[" + item + "]";
}

std::string MergeManager::ItemName(TestItem item) {
    switch (item) {
        case TestItem::Item1: return "Item1";
        case TestItem::Item2: return "Item2";
        case TestItem::Item3: return "Item3";
        case TestItem::Item4: return "Item4";
    }
    return std::to_string(static_cast<int>(item));
}

std::string MergeManager::FormattingItemArrToStr(std::vector<std::string>& arr, bool isSort) {
    if (isSort) std::sort(arr.begin(), arr.end());
    std::string s;
    for (const std::string& item : arr) {
        // The text is empty only before the first item, because a wrapped item has at least its
        // two brackets; so no comma leads.
        if (!s.empty()) s += DIVIDE_STR;
        s += Wrap(item);
    }
    return s;
}

std::string MergeManager::FormattingItemArrToStr(const std::vector<TestItem>& arr, bool isSort) {
    std::vector<std::string> names;
    names.reserve(arr.size());
    for (TestItem i : arr) names.push_back(ItemName(i));
    return FormattingItemArrToStr(names, isSort);
}

std::vector<std::string> MergeManager::FormattingItemStrToArr(const std::string& itemStr) {
    return Tools::Split(itemStr, DIVIDE_STR);
}

// Brings a list text into lookup order: "[Item2],[Item1]" becomes "[Item1],[Item2]". The pieces
// are compared with their brackets on, as plain bytes.
std::string MergeManager::FormattingItemStr(const std::string& itemStr) {
    std::vector<std::string> pieces = FormattingItemStrToArr(itemStr);
    std::sort(pieces.begin(), pieces.end());
    std::string s;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i) s += DIVIDE_STR;
        s += pieces[i];
    }
    return s;
}

// The lookarounds keep the outer brackets out of the match: "[Item1]" gives "Item1".
std::vector<std::string> MergeManager::UnformattingStrToArr(const std::string& str) {
    return Tools::RegexMatches(kItemPattern, str);
}

// The key is stored as given, while ExchangeItem sorts what it looks up, so a key is found only if
// its pieces are already in the order FormattingItemStr produces.
void MergeManager::AddStringDataIntoDict(const std::string& itemStr, const std::string& resultStr) {
    if (itemStr.empty() || resultStr.empty()) return;
    mergeDict.emplace(itemStr, resultStr);  // the first recipe for a key stays
}

std::string MergeManager::ExchangeItem(const std::string& itemStr) const {
    if (itemStr.empty()) return {};
    auto it = mergeDict.find(FormattingItemStr(itemStr));
    return it == mergeDict.end() ? std::string() : it->second;
}

// The array comes by value, so sorting it does not touch the caller's. An unknown recipe gives an
// empty text and with it an empty array.
std::vector<std::string> MergeManager::ExchangeItem(std::vector<std::string> itemArr) const {
    return UnformattingStrToArr(ExchangeItem(FormattingItemArrToStr(itemArr, true)));
}

// A plain substring test: "[Item1]" is not found in "[Item12]", but "Item1" without brackets would
// be. An empty array matches any key.
bool MergeManager::IsRecipeContainsAllItem(const std::string& recipeKey, const std::vector<std::string>& itemArr) {
    for (const std::string& item : itemArr)
        if (recipeKey.find(item) == std::string::npos) return false;
    return true;
}

// Null means the text was empty; a text that matches no recipe gives an empty map instead.
std::unique_ptr<std::map<std::string, std::string>> MergeManager::SearchAllRelationRecipe(const std::string& itemStr) const {
    if (itemStr.empty()) return nullptr;
    std::vector<std::string> pieces = FormattingItemStrToArr(itemStr);
    auto out = std::make_unique<std::map<std::string, std::string>>();
    for (auto& [k, v] : mergeDict)
        if (IsRecipeContainsAllItem(k, pieces)) out->emplace(k, v);
    return out;
}

// Starts from an empty store, so a repeated call drops recipes added by other means. The lists are
// not sorted here, so the materials must be written in sorted order.
void MergeManager::GerneratedData() {
    std::vector<TestRecipe> recipes{TestRecipe({TestItem::Item1, TestItem::Item2},
                                               {TestItem::Item1, TestItem::Item2, TestItem::Item3})};
    mergeDict.clear();
    for (const TestRecipe& r : recipes)
        AddStringDataIntoDict(FormattingItemArrToStr(r.mats, false), FormattingItemArrToStr(r.result, false));
}

}  // namespace Scripts::TamskGameKit::Manager
