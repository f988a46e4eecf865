/*
 * Pins down the text format in which arrays, booleans and enums are kept in the settings store,
 * and what comes back when that text is absent or malformed. The array reader and writer are first
 * tested as plain text functions; the fixture tests then run the same format through a live store,
 * at times writing raw text with Settings to bypass the setters. Unreadable array parts come back
 * as -2, so one bad part does not disturb its neighbours.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestWorld.h"
#include "kit/Data/MyPlayerPref.h"
#include "platform/data/Settings.h"

using Scripts::TamskGameKit::Data::MyPlayerPref;
using engine::Settings;

namespace {

class MyPlayerPrefTest : public testing_support::TestWorld {};

struct ArrayTextCase {
    const char* text;
    std::vector<int> items;
};

TEST(ArrayTextRead, ReadsEveryFormOfStoredText) {
    // The reader takes what lies between the first "[" and the last "]", splits it at commas and
    // trims each part. For "a[1,[2]]b" that is "1,[2]", so the parts are "1" and "[2]", and the
    // second is no integer. 2147483648 is one above the int range and reads as -2 too.
    const ArrayTextCase cases[] = {
        {"[1,2,3]", {1, 2, 3}},
        {"[10,-3,0]", {10, -3, 0}},
        {"[7]", {7}},
        {"[]", {-2}},                      // empty pair: one empty part
        {"1,2,3", {-2}},                   // no brackets
        {"", {-2}},
        {"[4, x ,5]", {4, -2, 5}},
        {"[ +4 ,\t-5\n]", {4, -5}},        // white space and signs around a part
        {"a[1,[2]]b", {1, -2}},            // nested: first "[" to last "]"
        {"[1,2", {-2}},                    // unclosed
        {"]1,2[", {-2}},                   // brackets the wrong way round
        {"[1]x[2]", {-2}},                  // greedy across two arrays: "1]x[2"
        {"[1,\n2]", {1, 2}},               // the dot also matches line breaks
        {"[,]", {-2, -2}},
        {"[2147483647,-2147483648,2147483648]", {2147483647, -2147483647 - 1, -2}},
        {"[1 2,--3,+]", {-2, -2, -2}},
    };
    for (const auto& c : cases) EXPECT_EQ(MyPlayerPref::ReadIntArray(c.text), c.items) << c.text;
}

TEST(ArrayTextWrite, WritesBracketsAndCommasOnly) {
    EXPECT_EQ(MyPlayerPref::WriteIntArray({1, 2, 3}), "[1,2,3]");
    EXPECT_EQ(MyPlayerPref::WriteIntArray({10, -3, 0}), "[10,-3,0]");
    EXPECT_EQ(MyPlayerPref::WriteIntArray({7}), "[7]");
    // Floats are written in their short form: -2 without a decimal point, and 0.1 without the
    // extra digits of its binary value.
    EXPECT_EQ(MyPlayerPref::WriteFloatArray({1.5f, -2.0f, 0.1f}), "[1.5,-2,0.1]");
}

TEST_F(MyPlayerPrefTest, IntArrayRoundTripsThroughTheStore) {
    MyPlayerPref::SetIntArray("arr", {10, -3, 0});
    EXPECT_EQ(Settings::GetString("arr"), "[10,-3,0]");
    EXPECT_EQ(MyPlayerPref::GetIntArrayData("arr"), (std::vector<int>{10, -3, 0}));
    MyPlayerPref::SetIntArray("one", {7});
    EXPECT_EQ(MyPlayerPref::GetIntArrayData("one"), (std::vector<int>{7}));
}

TEST_F(MyPlayerPrefTest, EmptyArraysStoreNothing) {
    MyPlayerPref::SetIntArray("absent", {});
    MyPlayerPref::SetFloatArray("absentF", {});
    EXPECT_FALSE(MyPlayerPref::IsHaveKey("absent"));
    EXPECT_FALSE(MyPlayerPref::IsHaveKey("absentF"));
    Settings::SetString("kept", "[1]");
    // Setting an empty array does not erase a stored one, so a key cannot be emptied this way.
    MyPlayerPref::SetIntArray("kept", {});
    EXPECT_EQ(Settings::GetString("kept"), "[1]");
}

TEST_F(MyPlayerPrefTest, AbsentKeysReadAsDefaults) {
    engine::Debug::isDebugBuild = true;  // missing keys are reported through the kit logger
    EXPECT_EQ(MyPlayerPref::GetInt("none"), 0);
    EXPECT_EQ(MyPlayerPref::GetFloat("none"), 0.0f);
    EXPECT_EQ(MyPlayerPref::GetString("none"), "");
    // The plain getters return their defaults silently; the boolean and array getters below also
    // log an error.
    EXPECT_FALSE(Logged("不存在键值为"));
    EXPECT_FALSE(MyPlayerPref::GetBooleanData("none"));
    EXPECT_TRUE(LoggedAt(engine::LogType::Error, "不存在键值为 none 的内容!"));
    log->Clear();
    // An absent key gives an empty vector, which differs from present but unreadable text, which
    // gives a single -2.
    EXPECT_TRUE(MyPlayerPref::GetIntArrayData("gone").empty());
    EXPECT_TRUE(LoggedAt(engine::LogType::Error, "不存在键值为 gone 的内容!"));
}

TEST_F(MyPlayerPrefTest, BooleanTextReadsTrueOnlyForTrue) {
    // Case and surrounding white space are ignored, but the rest must be exactly "true"; "1" and
    // "truex" read as false.
    const std::pair<const char*, bool> cases[] = {
        {"true", true}, {"True", true}, {"TRUE", true}, {"  tRuE \n", true},
        {"false", false}, {"yes", false}, {"1", false}, {"", false}, {"truex", false},
    };
    for (auto& [text, want] : cases) {
        Settings::SetString("b", text);
        EXPECT_EQ(MyPlayerPref::GetBooleanData("b"), want) << '"' << text << '"';
    }
}

TEST_F(MyPlayerPrefTest, SettersStoreTypedValues) {
    MyPlayerPref::SetInt("i", 42);
    MyPlayerPref::SetFloat("f", 3);
    EXPECT_EQ(MyPlayerPref::GetInt("i"), 42);
    EXPECT_EQ(MyPlayerPref::GetFloat("f"), 3.0f);
    EXPECT_TRUE(MyPlayerPref::IsHaveKey("i"));
    EXPECT_EQ(&MyPlayerPref::Instance(), &MyPlayerPref::Instance());
}

// The numbers matter because they are what gets stored: renumbering an enumerator changes the
// meaning of saved data.
enum class Shade { Light = 0, Dark = 1, Deep = 2 };

TEST_F(MyPlayerPrefTest, EnumValuesStoreAsIntegers) {
    // Nothing is stored yet, so the fallback comes back.
    EXPECT_EQ(MyPlayerPref::GetEnum("shade", Shade::Deep), Shade::Deep);
    MyPlayerPref::SetEnum("shade", Shade::Dark);
    EXPECT_EQ(MyPlayerPref::GetEnum("shade", Shade::Light), Shade::Dark);
    MyPlayerPref::SetEnumArray("shades", std::vector<Shade>{Shade::Deep, Shade::Light});
    EXPECT_EQ(Settings::GetString("shades"), "[2,0]");
    Settings::SetString("bad", "[1,x]");
    // 1 maps to Dark, and the unreadable "x" gives the fallback Light.
    EXPECT_EQ(MyPlayerPref::GetEnumArray("bad", Shade::Light), (std::vector<Shade>{Shade::Dark, Shade::Light}));
}

}  // namespace
