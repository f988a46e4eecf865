/*
 * Checks glyph baking, text layout, UTF-8 decoding and load failures of the font atlas against a
 * real font file. The fixture's tests share one loaded atlas and just read from it, so their order
 * does not matter. Layout results are judged by the corners of the returned glyph quads, with y
 * growing upwards from the bottom of the box. Decoding is tested through a static call and needs
 * no font, while the failure test makes its own atlas objects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "TestWorld.h"
#include "runtime/FontAtlas.h"

namespace {

using app::FontAtlas;
using app::HAlign;
using app::VAlign;

class FontAtlasTest : public ::testing::Test {
protected:
    // Loading happens once for the whole suite, and the pointer is static because gtest runs this
    // before a fixture object exists.
    static void SetUpTestSuite() {
        font = new FontAtlas();
        std::string err;
        ASSERT_TRUE(font->Load(testing_support::SourceDir() + "/data/Fonts/DejaVuSans-Bold.ttf", err)) << err;
    }
    static void TearDownTestSuite() {
        delete font;
        font = nullptr;
    }
    static FontAtlas* font;
};
FontAtlas* FontAtlasTest::font = nullptr;

TEST_F(FontAtlasTest, BakesGlyphsIntoTheAtlas) {
    EXPECT_TRUE(font->loaded());
    size_t inked = std::count_if(font->bitmap().begin(), font->bitmap().end(), [](uint8_t v) { return v > 0; });
    EXPECT_GT(inked, 1000u);
    EXPECT_GT(font->LineWidth("WWW", 20), font->LineWidth("iii", 20));
    // Widths scale linearly with the size, so one baked atlas serves different text sizes.
    EXPECT_NEAR(font->LineWidth("abc", 40), font->LineWidth("abc", 20) * 2, 0.01f);
}

TEST_F(FontAtlasTest, AlignmentPlacesTheLineInTheBox) {
    // Returns {left, right, bottom, top} of all quads together. The inverted start values make an
    // empty layout fail the checks.
    auto span = [&](HAlign h, VAlign v) {
        auto q = font->Layout("Hi", 20, 200, 100, h, v);
        float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
        for (auto& g : q) x0 = std::min(x0, g.x0), x1 = std::max(x1, g.x1), y0 = std::min(y0, g.y0), y1 = std::max(y1, g.y1);
        return std::array<float, 4>{x0, x1, y0, y1};
    };
    auto left = span(HAlign::Left, VAlign::Top), centre = span(HAlign::Center, VAlign::Middle),
         right = span(HAlign::Right, VAlign::Bottom);
    EXPECT_LT(left[0], 5.0f);
    EXPECT_GT(left[3], 80.0f);  // near the top of the 100-high box
    EXPECT_NEAR((centre[0] + centre[1]) / 2, 100.0f, 5.0f);
    EXPECT_NEAR((centre[2] + centre[3]) / 2, 50.0f, 8.0f);
    EXPECT_GT(right[1], 190.0f);
    EXPECT_LT(right[2], 20.0f);
}

TEST_F(FontAtlasTest, LongTextWrapsAtWordsAndKeepsLineBreaks) {
    // Counts lines by the distinct tops of their glyphs. The tolerance of 8 lets tall and low
    // letters share a line, and must stay below the line spacing at size 20.
    auto lines = [&](const std::string& s, float width) {
        std::vector<float> ys;
        for (auto& g : font->Layout(s, 20, width, 400, HAlign::Left, VAlign::Top)) {
            bool seen = std::any_of(ys.begin(), ys.end(), [&](float y) { return std::fabs(y - g.y1) < 8; });
            if (!seen) ys.push_back(g.y1);
        }
        return ys.size();
    };
    EXPECT_EQ(lines("one two three", 1000), 1u);
    EXPECT_EQ(lines("one two three", 60), 3u);
    EXPECT_EQ(lines("one\ntwo", 1000), 2u);
    for (auto& g : font->Layout("alpha beta gamma delta", 20, 80, 400, HAlign::Left, VAlign::Top))
        EXPECT_LE(g.x1, 80.0f + 2.0f);
}

TEST(FontAtlasUtf8, DecodesAndReplacesBadBytes) {
    using V = std::vector<uint32_t>;
    // 0xC3 0xA9 carries the bits 0x03 and 0x29: 0x03 << 6 is 0xC0, plus 0x29 gives 0xE9.
    EXPECT_EQ(FontAtlas::DecodeUtf8("A\xC3\xA9"), (V{'A', 0xE9}));
    EXPECT_EQ(FontAtlas::DecodeUtf8("\xE2\x82\xAC"), (V{0x20AC}));
    EXPECT_EQ(FontAtlas::DecodeUtf8("\xC3"), (V{'?'}));          // cut short
    EXPECT_EQ(FontAtlas::DecodeUtf8("\xFF" "b"), (V{'?', 'b'}));  // not a lead byte
    // The byte after a broken lead is not swallowed; it is decoded afresh.
    EXPECT_EQ(FontAtlas::DecodeUtf8("\xC3" "a"), (V{'?', 'a'}));  // bad continuation
}

TEST(FontAtlasLoad, BadFilesAreReportedByName) {
    std::string dir = testing_support::MakeTempDir("troopline-font");
    std::ofstream(dir + "/junk.ttf") << "this is not a font at all";
    for (std::string path : {dir + "/missing.ttf", dir + "/junk.ttf"}) {
        FontAtlas f;
        std::string err;
        EXPECT_FALSE(f.Load(path, err));
        // The path must be in the message for a missing file and an unreadable one alike, and the
        // atlas stays empty but usable.
        EXPECT_NE(err.find(path), std::string::npos) << err;
        EXPECT_FALSE(f.loaded());
        EXPECT_TRUE(f.Layout("x", 10, 100, 100, HAlign::Left, VAlign::Top).empty());
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
