/*
 * Turns a TrueType file into a one-byte-per-texel glyph atlas and places UTF-8 text on it as
 * textured quads. Load has to succeed first: it fills the bitmap, the glyph table and the line
 * metrics, all measured in pixels at the bake height. Layout then decodes the text to codepoints,
 * wraps it into lines, and walks each line with a pen, scaling the baked numbers by size / bake_.
 * Wrapping, alignment and drawing use the same glyph advances, so measured and drawn widths agree.
 */
#include "runtime/FontAtlas.h"

#include <fstream>
#include <iterator>

#include "stb_truetype.h"

namespace app {
namespace {
// The baked range is also the index base of the glyph table: codepoint cp sits at cp - 32, so 'A'
// (65) is entry 33. Baking and lookup must use the same two constants.
constexpr uint32_t kFirst = 32;
constexpr uint32_t kCount = 224;
}  // namespace

bool FontAtlas::Load(const std::string& ttfPath, std::string& error, float bakePixels) {
    std::ifstream in(ttfPath, std::ios::binary);
    if (!in) {
        error = "cannot read font " + ttfPath;
        return false;
    }
    std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    stbtt_fontinfo info;
    // stb_truetype is given no buffer length, so the 12-byte font header must be present before
    // the offset lookup reads it. The checks run left to right and stop at the first failure.
    if (ttf.size() < 12 || stbtt_GetFontOffsetForIndex(ttf.data(), 0) < 0 ||
        !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
        error = "font " + ttfPath + " is not a TrueType font";
        return false;
    }
    // Every later size conversion divides by this height, so it must be above zero.
    bake_ = bakePixels;
    std::vector<stbtt_bakedchar> baked(kCount);
    // Tries square atlases of 512, 1024, 2048 and 4096 texels and keeps the first that holds the
    // whole range. The bitmap is cleared again if even 4096 is too small, which makes loaded()
    // false.
    for (int size = 512; size <= 4096; size *= 2) {
        atlasW_ = atlasH_ = size;
        bitmap_.assign((size_t)size * size, 0);
        int r = stbtt_BakeFontBitmap(ttf.data(), 0, bake_, bitmap_.data(), size, size, (int)kFirst, (int)kCount,
                                     baked.data());
        // A positive result means all glyphs fitted; zero or a negative one means some were left
        // out, so the next size starts over.
        if (r > 0) break;
        if (size == 4096) {
            bitmap_.clear();
            error = "font " + ttfPath + " does not fit a glyph atlas";
            return false;
        }
    }
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    // Font units are scaled with the same pixel height as the bake, so the ascent and line height
    // share the units of the glyph boxes.
    float scale = stbtt_ScaleForPixelHeight(&info, bake_);
    ascent_ = ascent * scale;
    // The descent is negative in stb_truetype, so subtracting it adds the depth below the
    // baseline.
    lineHeight_ = (ascent - descent + gap) * scale;
    glyphs_.resize(kCount);
    for (uint32_t i = 0; i < kCount; ++i) {
        const auto& b = baked[i];
        glyphs_[i] = {(float)b.x0, (float)b.y0, (float)b.x1, (float)b.y1, b.xoff, b.yoff, b.xadvance};
    }
    path_ = ttfPath;
    return true;
}

std::vector<uint32_t> FontAtlas::DecodeUtf8(const std::string& s) {
    std::vector<uint32_t> out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char c = (unsigned char)s[i];
        // n is the number of continuation bytes the lead byte announces, or -1 for a byte that
        // cannot start a sequence.
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // A sequence cut off by the end of the string also becomes '?', which keeps the loop below
        // inside the string.
        if (n < 0 || i + (size_t)n >= s.size()) {
            out.push_back('?');
            ++i;
            continue;
        }
        // The mask keeps the payload bits of the lead byte. For C3 A9, n is 1, C3 & 1F gives 3,
        // and (3 << 6) | 29 hex gives 233.
        uint32_t cp = n == 0 ? c : (c & (0x3F >> n));
        bool ok = true;
        for (int k = 1; k <= n; ++k) {
            unsigned char d = (unsigned char)s[i + (size_t)k];
            if ((d & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (d & 0x3F);
        }
        if (!ok) {
            out.push_back('?');
            // Only the lead byte is consumed, so the byte that broke the sequence is decoded
            // afresh: C3 followed by 'A' yields '?' and 'A'.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += (size_t)n + 1;
    }
    return out;
}

// Codepoints outside the baked range share the '?' glyph, so the result is null only while no
// glyphs are stored.
const FontAtlas::Glyph* FontAtlas::Find(uint32_t cp) const {
    if (cp >= kFirst && cp < kFirst + kCount && !glyphs_.empty()) return &glyphs_[cp - kFirst];
    if (glyphs_.empty()) return nullptr;
    return &glyphs_['?' - kFirst];
}

float FontAtlas::Advance(const std::vector<uint32_t>& line, float size) const {
    float w = 0;
    for (uint32_t cp : line)
        if (const Glyph* g = Find(cp)) w += g->advance;
    // The sum is in bake pixels; at a bake height of 48, a size of 24 halves it. No kerning is
    // applied.
    return w * size / bake_;
}

float FontAtlas::LineWidth(const std::string& utf8, float size) const { return Advance(DecodeUtf8(utf8), size); }

std::vector<std::vector<uint32_t>> FontAtlas::WrapLines(const std::vector<uint32_t>& text, float size,
                                                        float width) const {
    std::vector<std::vector<uint32_t>> lines(1);
    float lineW = 0;
    size_t i = 0;
    while (i < text.size()) {
        uint32_t cp = text[i];
        if (cp == '\n') {
            lines.emplace_back();
            lineW = 0;
            ++i;
            continue;
        }
        if (cp == '\r') {
            ++i;
            continue;
        }
        // Take the next word with the spaces before it.
        size_t j = i;
        while (j < text.size() && text[j] == ' ') ++j;
        while (j < text.size() && text[j] != ' ' && text[j] != '\n') ++j;
        std::vector<uint32_t> word(text.begin() + (long)i, text.begin() + (long)j);
        float w = Advance(word, size);
        // A width of zero or less turns wrapping off, and lineW > 0 keeps an overlong word from
        // breaking an empty line, so it overflows instead. With width 100, a line at 70 and a word
        // of 35, 105 exceeds 100.01 and the word moves down. The 0.01 absorbs rounding when text
        // fits exactly.
        if (width > 0 && lineW > 0 && lineW + w > width + 0.01f) {
            // Break before the word and drop its leading spaces.
            size_t s = 0;
            while (s < word.size() && word[s] == ' ') ++s;
            word.erase(word.begin(), word.begin() + (long)s);
            lines.emplace_back();
            lineW = 0;
            // Measured again without the dropped spaces, so the new line's width counts only what
            // is placed on it.
            w = Advance(word, size);
        }
        lines.back().insert(lines.back().end(), word.begin(), word.end());
        lineW += w;
        i = j;
    }
    return lines;
}

std::vector<GlyphQuad> FontAtlas::Layout(const std::string& utf8, float size, float width, float height, HAlign h,
                                         VAlign v) const {
    std::vector<GlyphQuad> out;
    if (!loaded() || size <= 0) return out;
    const float k = size / bake_;
    auto lines = WrapLines(DecodeUtf8(utf8), size, width);
    const float lh = lineHeight_ * k;
    const float total = lh * (float)lines.size();
    float top;  // y of the first line's top, y up from the box bottom
    // For a box 100 high and two lines of 20, the first line's top is at 100 for Top, 70 for
    // Middle and 40 for Bottom. Text taller than the box is not clipped.
    switch (v) {
        case VAlign::Top: top = height; break;
        case VAlign::Middle: top = height * 0.5f + total * 0.5f; break;
        default: top = total; break;
    }
    for (size_t li = 0; li < lines.size(); ++li) {
        const auto& line = lines[li];
        float lw = Advance(line, size);
        float x = h == HAlign::Left ? 0.0f : h == HAlign::Center ? (width - lw) * 0.5f : width - lw;
        float baseline = top - (float)li * lh - ascent_ * k;
        for (uint32_t cp : line) {
            const Glyph* g = Find(cp);
            if (!g) continue;
            // Glyphs without pixels, such as the space, produce no quad but still move the pen
            // below.
            if (g->x1 > g->x0 && g->y1 > g->y0) {
                GlyphQuad q;
                q.x0 = x + g->xoff * k;
                q.x1 = q.x0 + (g->x1 - g->x0) * k;
                // Baked offsets run downwards from the baseline while the layout runs upwards,
                // hence the minus.
                q.y1 = baseline - g->yoff * k;  // glyph top
                q.y0 = q.y1 - (g->y1 - g->y0) * k;
                q.u0 = g->x0 / (float)atlasW_;
                q.u1 = g->x1 / (float)atlasW_;
                // The atlas stores its top row first, so the larger v belongs to the lower edge of
                // the quad.
                q.v0 = g->y1 / (float)atlasH_;  // bottom of the glyph in the atlas
                q.v1 = g->y0 / (float)atlasH_;
                out.push_back(q);
            }
            x += g->advance * k;
        }
    }
    return out;
}

}  // namespace app
