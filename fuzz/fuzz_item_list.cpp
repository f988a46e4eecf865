// Item list texts ("[A],[B]") from arbitrary bytes: format, normalise, unwrap, look up and search.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "army/MergeManager.h"
#include "kit/Tools/KitText.h"

using Scripts::TamskGameKit::Manager::MergeManager;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    MergeManager store;
    MergeManager::UnformattingStrToArr(text);
    std::string norm = MergeManager::FormattingItemStr(text);
    if (norm.size() != text.size()) std::abort();
    if (MergeManager::FormattingItemStr(norm) != norm) std::abort();
    store.ExchangeItem(text);
    auto found = store.SearchAllRelationRecipe(text);
    if (text.empty() != (found == nullptr)) std::abort();

    // Lines of the input as items (commas dropped: an item cannot hold one).
    std::vector<std::string> items;
    for (std::string& line : Scripts::TamskGameKit::Tools::Split(text, '\n')) {
        std::erase(line, ',');
        items.push_back(line);
    }
    std::vector<std::string> copy = items;
    std::string list = MergeManager::FormattingItemArrToStr(copy, true);
    if (MergeManager::FormattingItemStrToArr(list).size() != items.size()) std::abort();
    // A recipe of two equal items is always found again, and gives back its one result item.
    const std::string& item = items.front();
    if (item.find_first_of("[]") == std::string::npos) {
        std::vector<std::string> mats{item, item}, result{"r" + item};
        store.AddStringDataIntoDict(MergeManager::FormattingItemArrToStr(mats, true),
                                    MergeManager::FormattingItemArrToStr(result, true));
        auto got = store.ExchangeItem(std::vector<std::string>{item, item});
        if (got.size() != 1 || got[0] != "r" + item) std::abort();
    }
    return 0;
}
