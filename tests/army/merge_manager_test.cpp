/*
 * Checks how item lists become recipe text and back, and how the recipe store looks that text up.
 * The plain tests call static text functions; the others share one store through the fixture and
 * count its entries, so they depend on starting with just the sample recipe. Names are sorted,
 * wrapped in brackets and joined into a key, the key is matched exactly, and the result is
 * unwrapped again. Stored keys keep the order they were given in, and that order decides whether
 * an exchange can find them.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "TestWorld.h"
#include "army/MergeManager.h"

using Scripts::TamskGameKit::Manager::MergeManager;
using Scripts::TamskGameKit::Manager::TestItem;
using Strings = std::vector<std::string>;

namespace {

class MergeManagerTest : public testing_support::TestWorld {
protected:
    static MergeManager& store() { return MergeManager::Instance(); }
};

struct ItemListCase {
    Strings items;
    bool sort;
    const char* text;
    Strings after;  // the caller's array afterwards
};

TEST(ItemListText, Formatting) {
    const ItemListCase cases[] = {
        {{"B", "A"}, true, "[A],[B]", {"A", "B"}},
        {{"B", "A"}, false, "[B],[A]", {"B", "A"}},
        {{}, true, "", {}},
        {{"x"}, true, "[x]", {"x"}},
        {{"MeleeSoldier 1 ", "MeleeSoldier 1 "}, true, "[MeleeSoldier 1 ],[MeleeSoldier 1 ]", {"MeleeSoldier 1 ", "MeleeSoldier 1 "}},
        {{"a", "", "A"}, true, "[],[A],[a]", {"", "A", "a"}},  // byte order: upper case first
        {{"A B", "A"}, true, "[A],[A B]", {"A", "A B"}},
    };
    for (const auto& c : cases) {
        // Work on a copy: with sort on, the call reorders the caller's array itself, which the
        // second check reads.
        Strings arr = c.items;
        EXPECT_EQ(MergeManager::FormattingItemArrToStr(arr, c.sort), c.text);
        EXPECT_EQ(arr, c.after);
    }
    EXPECT_EQ(MergeManager::FormattingItemArrToStr(std::vector<TestItem>{TestItem::Item3, TestItem::Item1}), "[Item1],[Item3]");
    EXPECT_EQ(MergeManager::FormattingItemArrToStr(std::vector<TestItem>{TestItem::Item3, TestItem::Item1}, false),
              "[Item3],[Item1]");
    EXPECT_EQ(MergeManager::FormattingItemArrToStr(std::vector<TestItem>{static_cast<TestItem>(9)}), "[9]");
}

TEST(ItemListText, SplittingAndNormalising) {
    // Each comma splits and empty pieces are kept, so n commas give n + 1 pieces: "[A],,[B]," has
    // three and yields four. Empty text still yields one empty piece.
    const std::pair<const char*, Strings> splits[] = {
        {"[A],[B]", {"[A]", "[B]"}}, {"", {""}}, {",", {"", ""}}, {"[A],,[B],", {"[A]", "", "[B]", ""}}, {"AB", {"AB"}},
    };
    for (auto& [text, want] : splits) EXPECT_EQ(MergeManager::FormattingItemStrToArr(text), want) << text;
    // The sort here runs on pieces that still have their brackets. "[A B]" stays ahead of "[A]"
    // because a space sorts before "]".
    const std::pair<const char*, const char*> norms[] = {
        {"[B],[A]", "[A],[B]"}, {"[A]", "[A]"}, {"", ""}, {"[b],[B],[a]", "[B],[a],[b]"}, {"[A B],[A]", "[A B],[A]"},
    };
    for (auto& [text, want] : norms) EXPECT_EQ(MergeManager::FormattingItemStr(text), want) << text;
}

TEST(ItemListText, UnwrappingIsGreedyAcrossItems) {
    // The match runs from the first "[" to the last "]" after it, so several items come back as
    // one string with the inner brackets left in. Without such a pair the array is empty, while
    // "[]" gives one empty string.
    const std::pair<const char*, Strings> cases[] = {
        {"[A]", {"A"}},
        {"[Item1],[Item2],[Item3]", {"Item1],[Item2],[Item3"}},
        {"no brackets", {}},
        {"", {}},
        {"[]", {""}},
        {"[a\nb]", {"a\nb"}},
        {"x[[a]]y", {"[a]"}},
        {"]a[", {}},
        {"[a", {}},
        {"[a]b]", {"a]b"}},
    };
    for (auto& [text, want] : cases) EXPECT_EQ(MergeManager::UnformattingStrToArr(text), want) << text;
}

TEST_F(MergeManagerTest, StartsWithTheSampleRecipe) {
    EXPECT_EQ(store().mergeDict, (std::map<std::string, std::string>{{"[Item1],[Item2]", "[Item1],[Item2],[Item3]"}}));
    EXPECT_EQ(store().ExchangeItem(Strings{"Item2", "Item1"}), (Strings{"Item1],[Item2],[Item3"}));
    EXPECT_EQ(store().ExchangeItem({"Item2", "Item1"}), (Strings{"Item1],[Item2],[Item3"})) << "a brace list is an item array";
    EXPECT_EQ(store().ExchangeItem("[Item2],[Item1]"), "[Item1],[Item2],[Item3]");
}

TEST_F(MergeManagerTest, RecipesOfTwoEqualKeys) {
    store().AddStringDataIntoDict("[MeleeSoldier 1 ],[MeleeSoldier 1 ]", "[MeleeSoldier 2 ]");
    EXPECT_EQ(store().ExchangeItem(Strings{"MeleeSoldier 1 ", "MeleeSoldier 1 "}), (Strings{"MeleeSoldier 2 "}));
    EXPECT_TRUE(store().ExchangeItem(Strings{"MeleeSoldier 1 ", "MeleeSoldier 1 x"}).empty());
    EXPECT_TRUE(store().ExchangeItem(Strings{"Item3"}).empty());
    EXPECT_EQ(store().ExchangeItem(""), "");
    EXPECT_TRUE(store().ExchangeItem(Strings{}).empty());
}

TEST_F(MergeManagerTest, TheFirstRecipeForAKeyStays) {
    store().AddStringDataIntoDict("[A]", "[X]");
    store().AddStringDataIntoDict("[A]", "[Y]");
    // An empty key or an empty result is dropped without an entry, so the count below is the
    // sample plus "[A]".
    store().AddStringDataIntoDict("", "[Z]");
    store().AddStringDataIntoDict("[C]", "");
    EXPECT_EQ(store().mergeDict.at("[A]"), "[X]");
    EXPECT_EQ(store().mergeDict.size(), 2u);
}

TEST_F(MergeManagerTest, UnsortedKeysAreOnlyFoundBySearch) {
    store().AddStringDataIntoDict("[B],[A]", "[R]");
    // The array is looked up as "[A],[B]", and the stored "[B],[A]" is a different text.
    EXPECT_TRUE(store().ExchangeItem(Strings{"A", "B"}).empty());
    auto found = store().SearchAllRelationRecipe("[A]");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->count("[B],[A]"), 1u);
    // Sorting before and after wrapping disagree where one item begins another: "[A B]" < "[A]".
    Strings pair{"A B", "A"};
    std::string stored = MergeManager::FormattingItemArrToStr(pair);
    EXPECT_EQ(stored, "[A],[A B]");
    store().AddStringDataIntoDict(stored, "[T]");
    // The lookup sorts again after wrapping and asks for "[A B],[A]", so a key stored in the order
    // of the bare names is missed until the wrapped order is added too.
    EXPECT_TRUE(store().ExchangeItem(Strings{"A", "A B"}).empty());
    store().AddStringDataIntoDict("[A B],[A]", "[S]");
    EXPECT_EQ(store().ExchangeItem(Strings{"A", "A B"}), (Strings{"S"}));
}

TEST_F(MergeManagerTest, SearchByContainedPieces) {
    store().AddStringDataIntoDict("[Item1],[Item4]", "[Item2]");
    store().AddStringDataIntoDict("[Other]", "[Item2]");
    auto withItem1 = store().SearchAllRelationRecipe("[Item1]");
    ASSERT_TRUE(withItem1);
    EXPECT_EQ(withItem1->size(), 2u);
    // Pieces are matched as plain substrings of the key: "Item" hits both Item keys but not
    // "[Other]", although the result of that one holds "[Item2]".
    EXPECT_EQ(store().SearchAllRelationRecipe("Item")->size(), 2u);
    EXPECT_EQ(store().SearchAllRelationRecipe("[Item1],[Item4]")->size(), 1u);
    EXPECT_TRUE(store().SearchAllRelationRecipe("nothing")->empty());
    // Empty search text gives null, whereas a search without a hit gives an empty map, so a caller
    // has to test the pointer first.
    EXPECT_EQ(store().SearchAllRelationRecipe(""), nullptr);
    EXPECT_EQ(store().mergeDict.size(), 3u);  // searching changes nothing
    EXPECT_TRUE(MergeManager::IsRecipeContainsAllItem("abc", {}));
    EXPECT_FALSE(MergeManager::IsRecipeContainsAllItem("abc", {"a", "B"}));
}

TEST_F(MergeManagerTest, RegeneratingClearsTheStore) {
    store().AddStringDataIntoDict("[A]", "[X]");
    store().GerneratedData();
    EXPECT_EQ(store().mergeDict.size(), 1u);
    EXPECT_EQ(store().mergeDict.count("[Item1],[Item2]"), 1u);
}

}  // namespace
