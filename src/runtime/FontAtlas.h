// A TrueType font baked into one glyph atlas with stb_truetype, and text layout on it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/Math.h"

namespace app {

struct GlyphQuad {
    // Corners in layout units (y up, origin at the top-left of the layout box), and atlas UVs.
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

class FontAtlas {
public:
    // Bakes Latin-1 (32..255) at `bakePixels`; false with a reason naming the file.
    bool Load(const std::string& ttfPath, std::string& error, float bakePixels = 48.0f);

    bool loaded() const { return !bitmap_.empty(); }
    int atlasWidth() const { return atlasW_; }
    int atlasHeight() const { return atlasH_; }
    // One byte of coverage per texel, top row first.
    const std::vector<uint8_t>& bitmap() const { return bitmap_; }
    const std::string& path() const { return path_; }

    // Width of one line (no line breaks) at `size` pixels.
    float LineWidth(const std::string& utf8, float size) const;
    float LineHeight(float size) const { return lineHeight_ * size / bake_; }

    // Lays out `utf8` inside a box of `width` x `height` units: word-wrapped to the width,
    // line breaks kept, aligned. Quads have y up with the box's bottom-left at (0, 0).
    std::vector<GlyphQuad> Layout(const std::string& utf8, float size, float width, float height, HAlign h,
                                  VAlign v) const;

    // Codepoints from UTF-8; bad bytes become '?'.
    static std::vector<uint32_t> DecodeUtf8(const std::string& s);

private:
    struct Glyph {
        float x0, y0, x1, y1;  // atlas pixels
        float xoff, yoff, advance;
    };
    const Glyph* Find(uint32_t cp) const;
    std::vector<std::vector<uint32_t>> WrapLines(const std::vector<uint32_t>& text, float size, float width) const;
    float Advance(const std::vector<uint32_t>& line, float size) const;

    std::string path_;
    std::vector<uint8_t> bitmap_;
    int atlasW_ = 0, atlasH_ = 0;
    float bake_ = 48.0f;
    float ascent_ = 0, lineHeight_ = 0;
    std::vector<Glyph> glyphs_;  // codepoints 32..255
};

}  // namespace app
