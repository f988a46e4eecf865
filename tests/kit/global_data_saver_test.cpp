/*
 * Follows named values from their registered getters into the settings store and back into the
 * saver's in-memory data. A save calls the getters and writes under the item name plus the saver's
 * version suffix; a read copies stored text into the data map, which the typed getters then parse.
 * The fixture registers two items, a and b, whose getters read its own strings. The splitting and
 * building helpers are static and are tested without a world.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestWorld.h"
#include "kit/Data/GlobalDataSaver.h"
#include "platform/data/Settings.h"

using engine::LogType;
using engine::Settings;

namespace {

class GlobalDataSaverTest : public testing_support::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        engine::Debug::isDebugBuild = true;  // the saver reports through the kit logger
        // The suffix is appended to item names in the store, so item "a" is kept under "a_x".
        saver = std::make_unique<GlobalDataSaver>("_x");
        // The getter reads the member when it is called, not when it is registered, so a test can
        // change a or b and see the new value at the next save.
        saver->RegisterDataItem("a", [this] { return a; });
        saver->RegisterDataItem("b", [this] { return b; });
    }
    void TearDown() override {
        // The saver goes before the world does, and its going frees the instance slot, so the
        // saver of the next test can become the instance.
        saver.reset();
        TestWorld::TearDown();
    }
    std::unique_ptr<GlobalDataSaver> saver;
    std::string a = "1", b = "2";
};

TEST_F(GlobalDataSaverTest, FirstSaverIsTheInstanceWhileItLives) {
    EXPECT_EQ(GlobalDataSaver::Instance(), saver.get());
    {
        // A second saver can exist beside the first but does not take over the instance.
        GlobalDataSaver second("_y");
        EXPECT_EQ(GlobalDataSaver::Instance(), saver.get());
    }
    saver.reset();
    EXPECT_EQ(GlobalDataSaver::Instance(), nullptr);
    EXPECT_TRUE(LoggedAt(LogType::Error, "GlobalDataSaver 未创建！请查看LevelManager！"));
    // Once the slot is empty, the next saver constructed fills it.
    GlobalDataSaver next("_z");
    EXPECT_EQ(GlobalDataSaver::Instance(), &next);
}

TEST_F(GlobalDataSaverTest, RegistrationsAreUniqueByKey) {
    EXPECT_FALSE(saver->RegisterDataItem("a", [] { return std::string("other"); }));
    EXPECT_TRUE(LoggedAt(LogType::Warning, "a 存在同名数据项!"));
    ASSERT_TRUE(saver->SaveDataByPrefs("a"));
    EXPECT_EQ(Settings::GetString("a_x"), "1");  // the first getter stays
    EXPECT_TRUE(saver->RegisterIgnorItem("b"));
    EXPECT_FALSE(saver->RegisterIgnorItem("b"));
    EXPECT_TRUE(LoggedAt(LogType::Warning, "当前忽略列表中存在 b,不能重复存储!"));
}

TEST_F(GlobalDataSaverTest, SavingAllSkipsIgnoredItemsButByNameDoesNot) {
    saver->RegisterIgnorItem("b");
    ASSERT_TRUE(saver->SaveDataByPrefs());
    EXPECT_TRUE(Settings::HasKey("a_x"));
    EXPECT_FALSE(Settings::HasKey("b_x"));
    EXPECT_FALSE(Settings::HasKey("a"));
    // An ignored item is left out of the in-memory copy as well as out of the store.
    EXPECT_EQ(saver->SaveData().count("b"), 0u);
    // Asking for an item by name overrides the ignore list, which applies to the save of
    // everything.
    ASSERT_TRUE(saver->SaveDataByPrefs("b"));
    EXPECT_EQ(Settings::GetString("b_x"), "2");
    EXPECT_TRUE(Logged("SaveDataSuccess==b_x==>2"));
    saver->ClearIgnoreItem();
    b = "3";
    saver->SaveDataByPrefs();
    EXPECT_EQ(Settings::GetString("b_x"), "3");
    EXPECT_EQ(saver->SaveData().at("b"), "3");
}

TEST_F(GlobalDataSaverTest, SavingAnUnknownItemFails) {
    EXPECT_FALSE(saver->SaveDataByPrefs("c"));
    EXPECT_TRUE(LoggedAt(LogType::Error, "c 该数据项不存在!无法保存"));
    // Saving with a given value needs no registration. It writes to the store under the same
    // suffix but leaves the in-memory copy alone, as the count of 0 below shows.
    EXPECT_TRUE(saver->SaveDataByPrefsWithValue("c", "v"));
    EXPECT_EQ(Settings::GetString("c_x"), "v");
    EXPECT_EQ(saver->SaveData().count("c"), 0u);
    EXPECT_TRUE(Logged("SaveDataSuccessPrefsWithValue==c_x==>v"));
}

TEST_F(GlobalDataSaverTest, SavedValuesReachTheDiskAtOnce) {
    saver->SaveDataByPrefs();
    // A second world over the same folder sees the flushed file.
    world.reset();
    // The new world shares just the save folder with the old one, so the values it finds must have
    // gone through the disk.
    engine::WorldOptions o;
    o.saveFolder = saveDir;
    world = std::make_unique<engine::World>(o);
    EXPECT_EQ(Settings::GetString("a_x"), "1");
    EXPECT_EQ(Settings::GetString("b_x"), "2");
}

TEST_F(GlobalDataSaverTest, ReadingAllCountsMissingItems) {
    Settings::SetString("a_x", "12");
    // A stale entry shows that a read overwrites what it cannot find instead of keeping the old
    // text.
    saver->data["b"] = "stale";
    // Reading everything succeeds even though b is missing; the shortfall shows in the logged
    // counts. Reading a single missing item by name, further down, returns false.
    EXPECT_TRUE(saver->ReadDataFromPrefs());
    EXPECT_EQ(saver->data.at("a"), "12");
    EXPECT_EQ(saver->data.at("b"), "");
    EXPECT_EQ(LoggedCount("当前不存在 b 数据项"), 1u);
    EXPECT_TRUE(Logged("读取数据完毕。当前成功读取数据 1 条，失败读取数据 1 条"));
    EXPECT_FALSE(saver->ReadDataFromPrefs("b"));
    EXPECT_TRUE(LoggedAt(LogType::Warning, "b 该数据项不存在!无法读取!"));
    Settings::SetString("free_x", "x");
    EXPECT_TRUE(saver->ReadDataFromPrefs("free"));  // need not be registered
    EXPECT_EQ(saver->data.at("free"), "x");
}

TEST_F(GlobalDataSaverTest, TypedGettersReadTheLastSavedOrReadText) {
    struct Case {
        std::string text;
        // Text that is not an integer reads as -2, which differs from the -1 returned for a key
        // that is not in the data map. White space around the number is accepted.
        int asInt;
        bool asBool;
    } cases[] = {{"12", 12, false}, {"abc", -2, false}, {" -7 ", -7, false}, {"True", -2, true}, {"", -2, false}};
    for (auto& c : cases) {
        saver->data["v"] = c.text;
        EXPECT_EQ(saver->GetIntData("v"), c.asInt) << c.text;
        EXPECT_EQ(saver->GetBooleanData("v"), c.asBool) << c.text;
    }
    EXPECT_EQ(saver->GetIntData("missing"), -1);
    EXPECT_FALSE(saver->GetBooleanData("missing"));
    EXPECT_TRUE(saver->GetIntArrayData("missing").empty());
    EXPECT_TRUE(saver->GetBooleanArrayData("missing").empty());
    EXPECT_TRUE(LoggedAt(LogType::Error, "不存在键值为 missing 的内容!"));
    // Stored but never read: the typed getters do not look at the store.
    Settings::SetString("a_x", "5");
    EXPECT_EQ(saver->GetIntData("a"), -1);
    // The string getter does fall back to the store, unlike the integer getter one line above.
    EXPECT_EQ(saver->GetStringData("a"), "5");
    EXPECT_EQ(saver->GetStringData("nothing"), "");
}

TEST_F(GlobalDataSaverTest, ArrayGettersSplitAtCommas) {
    saver->data["plus"] = "[1+2+3]";
    saver->data["comma"] = "[1,2,3]";
    saver->data["bools"] = "[true,False,x]";
    // With no comma inside the brackets, "1+2+3" is a single part, and that part is not an
    // integer, so the result is one -2 and not three numbers.
    EXPECT_EQ(saver->GetIntArrayData("plus"), (std::vector<int>{-2}));
    EXPECT_EQ(saver->GetIntArrayData("comma"), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(saver->GetBooleanArrayData("bools"), (std::vector<bool>{true, false, false}));
}

TEST(GlobalDataSaverText, SplittingReadersDefaultToPlus) {
    // Called directly, the integer and boolean readers split at "+", while the array getters of
    // the saver pass a comma. Hence "[1,2]" is one unreadable part here.
    EXPECT_EQ(GlobalDataSaver::RegexMatchToDivideIntArray("[1+2+3]"), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(GlobalDataSaver::RegexMatchToDivideIntArray("[1,2]"), (std::vector<int>{-2}));
    EXPECT_EQ(GlobalDataSaver::RegexMatchToDivideBooleanArray("[true+TRUE+no]"), (std::vector<bool>{true, true, false}));
    // The string reader splits at commas by default. Text outside the brackets is dropped, and
    // text without brackets yields one empty part.
    EXPECT_EQ(GlobalDataSaver::RegexMatchToDivideString("x[a,b]y"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(GlobalDataSaver::RegexMatchToDivideString("none"), (std::vector<std::string>{""}));
}

TEST(GlobalDataSaverText, BuildStringWritesPrefixItemsOutfix) {
    EXPECT_EQ(GlobalDataSaver::BuildString({}), "[]");
    EXPECT_EQ(GlobalDataSaver::BuildString({1, 2}), "[1,2]");
    // The arguments after the items are separator, prefix and outfix. A negative item keeps its
    // sign next to the separator, giving "1+-2+3".
    EXPECT_EQ(GlobalDataSaver::BuildString({1, -2, 3}, "+", "<", ">"), "<1+-2+3>");
}

TEST_F(GlobalDataSaverTest, ClearingByVersionTouchesOnlyThatSuffix) {
    Settings::SetString("a_old", "1");
    Settings::SetString("a_x", "1");
    Settings::SetString("other", "1");
    // The call walks the registered items: a_old is found and deleted, b_old is missing and
    // counted as a failure, and the result is still true.
    EXPECT_TRUE(saver->ClearDataFromPrefs("_old"));
    EXPECT_FALSE(Settings::HasKey("a_old"));
    EXPECT_TRUE(Settings::HasKey("a_x"));
    EXPECT_TRUE(Settings::HasKey("other"));
    EXPECT_TRUE(Logged("删除 _old数据完毕。当前成功删除数据 1 条，失败删除数据 1 条"));
    EXPECT_TRUE(LoggedAt(LogType::Warning, "当前不存在 b 数据项"));
    EXPECT_FALSE(saver->ClearDataFromPrefs(""));
    EXPECT_FALSE(Settings::HasKey("a_x"));
    EXPECT_FALSE(Settings::HasKey("other"));
    Settings::SetString("again", "1");
    // This clears keys that belong to no registered item and carry no suffix.
    EXPECT_TRUE(saver->ClearAllFromPrefs());
    EXPECT_FALSE(Settings::HasKey("again"));
}

}  // namespace
