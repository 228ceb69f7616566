/*
 * Turns a character into a coverage map, one alpha byte per pixel, and blends it in the text
 * colour into the display and the text layer. SmoothGlyph draws the character at three times its
 * size, filters it down and keeps the result in a cache; DrawTextGlyphInto then builds, beside the
 * cached coverage, the row bytes for the current colour and shadow. The two are linked by
 * lastGlyph, so it must be read straight after the SmoothGlyph call it belongs to. Scratch
 * pictures, cache and static work buffers are shared without locks, so drawings must not overlap
 * in time.
 */
#include "text/glyphs.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "graphics/composition.h"
#include "platform/font_raster.h"
#include "text/glyph_pixels.h"
#include "text/text_window.h"

GlyphScratch glyphScratch;
GlyphScratch rubyScratch;
bool glyphCacheOn = true;

namespace {

// A glyph cell as bytes of rows one pixel wider than the glyph (the one-pixel shadow's
// column): the factor of the left neighbour's shadow, the factor that keeps the picture
// under the glyph, and T(c, a), blue, green, red. Blending a row is then one loop over bytes.
struct GlyphBytes {
    // WindowColour gives 0 to 0xFFFFFF, so -1 matches no colour and forces the first build.
    int32_t colour = -1;
    bool shadow = false;
    std::vector<uint8_t> shade, keep, add;
};

// Coverage does not depend on the colour and stays valid for the entry's life. The row bytes hold
// one colour and shadow only, so a glyph drawn in alternating colours has them rebuilt at each
// change.
struct CachedGlyph {
    std::vector<uint8_t> coverage;
    GlyphBytes bytes;   // for the colour and shadow last drawn with
};
// Points into glyphCache. An unordered_map keeps its elements in place when it grows, so only
// emptying the cache ends the pointer's life, and ClearGlyphCache nulls it.
CachedGlyph* lastGlyph = nullptr;   // the entry SmoothGlyph last read or made
std::unordered_map<std::string, CachedGlyph> glyphCache;
// The cache is emptied when its glyphs would pass this many bytes (coverage and the row
// bytes of GlyphBytes, about 7 KB for a 26 × 26 glyph): a page uses a few hundred glyphs.
constexpr size_t kMaxCacheBytes = size_t(32) << 20;
size_t cacheBytes = 0;

void MakeScratch(GlyphScratch& s, int32_t w, int32_t h) {
    s.width = w;
    s.height = h;
    s.pixels.assign(size_t(w) * size_t(h), 0);
}

// Big enough for 3w × 3h, else a new one of exactly that size.
void EnsureScratch(GlyphScratch& s, int32_t w, int32_t h) {
    // A replacement can be smaller in one direction: after 150 × 150, a glyph of 60 × 20 gives 180
    // × 60.
    if (s.width < 3 * w || s.height < 3 * h) MakeScratch(s, 3 * w, 3 * h);
}

// Eleven bytes of fixed layout come first and the face last, so two different fonts cannot run
// together into one key. A missing second byte is stored as 0, which matches SmoothGlyph dropping
// a trailing zero byte before it draws. Anything new that changes a glyph's shape must go into the
// key, or the cache returns the wrong picture.
std::string CacheKey(const GlyphFont& font, std::string_view ch) {
    std::string key;
    key.reserve(font.face.size() + 24);
    char head[20];
    std::memcpy(head, &font.width, 4);
    std::memcpy(head + 4, &font.height, 4);
    // One bit per flag: bold and vertical together give 1 + 2 = 3.
    head[8] = char(font.bold | font.vertical << 1 | font.heavy << 2);
    head[9] = ch.empty() ? 0 : ch[0];
    head[10] = ch.size() < 2 ? 0 : ch[1];
    key.append(head, 11);
    key.append(font.face);
    return key;
}

// T(a, b) from the product a × b: equal to the table for all 65536 pairs, and used by the
// glyph loops where reads of the 64 KB table would miss the cache.
inline uint32_t MulDiv255(uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }

// row[x] = max(row[x], left[x]) for n bytes, in blocks the compiler turns into vector code.
void WidenRow(uint8_t* __restrict row, const uint8_t* __restrict left, int32_t n) {
    int32_t x = 0;
    for (; x + 16 <= n; x += 16)
        for (int t = 0; t < 16; ++t) row[x + t] = std::max(row[x + t], left[x + t]);
    for (; x < n; ++x) row[x] = std::max(row[x], left[x]);
}

// d = T(T(d, shade), keep) + add for n bytes, in blocks the compiler turns into vector code.
void BlendRow(uint8_t* __restrict d, const uint8_t* __restrict shade, const uint8_t* __restrict keep,
              const uint8_t* __restrict add, int32_t n) {
    // The sum needs no clamp as long as keep is 255 - a and add is T(c, a): the two parts share
    // one alpha and stay within 255 together. With d = 200, shade = 127, keep = 191 and add = 64,
    // the steps give 99, then 74, then 138.
    auto one = [&](int32_t b) {
        uint32_t v = MulDiv255(uint32_t(d[b]) * shade[b]);
        d[b] = uint8_t(MulDiv255(v * keep[b]) + add[b]);
    };
    int32_t b = 0;
    for (; b + 16 <= n; b += 16) {
        uint16_t v[16];
        for (int t = 0; t < 16; ++t) {
            uint16_t x = uint16_t(d[b + t] * shade[b + t]);
            x = uint16_t((x + 1 + (x >> 8)) >> 8);
            uint16_t y = uint16_t(x * keep[b + t]);
            v[t] = uint16_t(((y + 1 + (y >> 8)) >> 8) + add[b + t]);
        }
        for (int t = 0; t < 16; ++t) d[b + t] = uint8_t(v[t]);
    }
    // The last n % 16 bytes, with the same arithmetic as the blocks.
    for (; b < n; ++b) one(b);
}

// Blends towards black: a = 255 leaves 0, a = 0 leaves the pixel as it was.
inline void Darken(uint8_t* p, uint8_t a) {
    p[0] = T(p[0], 255 - a);
    p[1] = T(p[1], 255 - a);
    p[2] = T(p[2], 255 - a);
}
inline int32_t WindowColour() {
    return (textWindow.textRed & 0xFF) << 16 | (textWindow.textGreen & 0xFF) << 8 | (textWindow.textBlue & 0xFF);
}

}  // namespace

void ResetGlyphScratch() {
    MakeScratch(glyphScratch, 128, 128);
    MakeScratch(rubyScratch, 128, 128);
}

// Reads the top left 3w × 3h of the scratch, which must be at least that large. The weights add up
// to 16, so nine pixels of 255 give 4080 >> 4 = 255 and full white stays full.
void FilterScratch(const GlyphScratch& scratch, int32_t w, int32_t h, uint8_t* coverage) {
    const int32_t stride = scratch.width;
    for (int32_t j = 0; j < h; ++j) {
        const uint8_t* r0 = scratch.pixels.data() + size_t(3 * j) * size_t(stride);
        const uint8_t* r1 = r0 + stride;
        const uint8_t* r2 = r1 + stride;
        uint8_t* out = coverage + size_t(j) * size_t(w);
        for (int32_t i = 0; i < w; ++i) {
            int32_t c = 3 * i;
            int32_t sum = r0[c] + 2 * r0[c + 1] + r0[c + 2] + 2 * r1[c] + 4 * r1[c + 1] + 2 * r1[c + 2] +
                          r2[c] + 2 * r2[c + 1] + r2[c + 2];
            out[i] = uint8_t(sum >> 4);
        }
    }
}

void SmoothGlyph(GlyphScratch& scratch, const GlyphFont& font, std::string_view ch, uint8_t* coverage) {
    const int32_t w = font.width, h = font.height;
    // Cleared before the early returns, so that a refused glyph cannot leave the previous glyph's
    // entry for the caller to use.
    lastGlyph = nullptr;
    if (w <= 0 || h <= 0) return;
    if (w > kMaxGlyphSide || h > kMaxGlyphSide) {
        // The caller's buffer is still filled, as empty coverage, so blending it changes nothing.
        std::memset(coverage, 0, size_t(w) * size_t(h));
        return;
    }
    std::string key;
    if (glyphCacheOn) {
        key = CacheKey(font, ch);
        auto found = glyphCache.find(key);
        if (found != glyphCache.end()) {
            std::memcpy(coverage, found->second.coverage.data(), size_t(w) * size_t(h));
            // The caller gets its own copy of the coverage, and lastGlyph gives it the entry with
            // the row bytes of an earlier drawing.
            lastGlyph = &found->second;
            return;
        }
    }
    lastGlyph = nullptr;
    EnsureScratch(scratch, w, h);
    // Only the corner that FilterScratch will read is blackened. What an earlier, larger glyph
    // left outside it does no harm, as each glyph clears its own area first.
    for (int32_t y = 0; y < 3 * h; ++y)
        std::memset(scratch.pixels.data() + size_t(y) * size_t(scratch.width), 0, size_t(3 * w));

    FontSpec spec;
    spec.weight = font.bold || font.heavy ? 700 : 400;
    int32_t x0 = 0;
    // Vertical text uses the "@" face turned by -900 tenths of a degree, a quarter turn clockwise.
    // The font's height then runs across the cell, so it comes from w and the width from h, and
    // drawing starts at the right edge, x0 = 3w.
    if (font.vertical) {
        spec.face = "@" + font.face;
        spec.height = 3 * w;
        spec.width = (3 * h) / 2;
        spec.escapement = -900;
        x0 = 3 * w;
    } else {
        spec.face = font.face;
        spec.height = 3 * h;
        // The font width is that of a half-width character, half the cell: for w = 26 it is 78 / 2
        // = 39.
        spec.width = (3 * w) / 2;
    }
    CoverageBuffer buffer{scratch.pixels.data(), scratch.width, scratch.height, scratch.width};
    std::string_view two = ch.substr(0, std::min<size_t>(2, ch.size()));
    // A single-byte character may come with a zero byte behind it, which must not be drawn as a
    // character.
    if (!two.empty() && two.back() == '\0') two.remove_suffix(1);
    DrawFontText(spec, two, buffer, x0, 0);
    // The second drawing one pixel to the right: a whole-pixel move gives the same
    // coverage shifted, so the first drawing is widened in place instead.
    if (font.bold) {
        // WidenRow needs an untouched copy of the row. Reading the row while writing it would
        // carry a pixel on to the right edge: 0 9 0 0 must become 0 9 9 0, not 0 9 9 9.
        static std::vector<uint8_t> before;
        before.resize(size_t(3 * w));
        for (int32_t y = 0; y < 3 * h; ++y) {
            uint8_t* row = scratch.pixels.data() + size_t(y) * size_t(scratch.width);
            std::memcpy(before.data(), row, size_t(3 * w));
            WidenRow(row + 1, before.data(), 3 * w - 1);
        }
    }
    FilterScratch(scratch, w, h, coverage);

    if (glyphCacheOn) {
        // Charges the row bytes now, though DrawTextGlyphInto builds them later: three arrays of
        // 3(w + 1)h bytes. For 26 × 26 this is 676 + 6318 + 64 = 7058.
        size_t cost = size_t(w) * size_t(h) + 9 * size_t(w + 1) * size_t(h) + 64;
        // Must come before the new entry is made: emptying the cache afterwards would destroy it
        // and leave lastGlyph null.
        if (cacheBytes + cost > kMaxCacheBytes) ClearGlyphCache();
        cacheBytes += cost;
        lastGlyph = &glyphCache[key];
        lastGlyph->coverage.assign(coverage, coverage + size_t(w) * size_t(h));
    }
}

void ClearGlyphCache() {
    glyphCache.clear();
    cacheBytes = 0;
    lastGlyph = nullptr;
}

void BlendCoverage(Surface& target, const ClipRect* clip, int32_t x, int32_t y, const uint8_t* coverage,
                   int32_t w, int32_t h, int32_t colour) {
    if (target.bitsPerPixel != 24 || !HasPicture(target)) return;
    uint8_t bgr[3];
    ColourBytes(colour, bgr);
    int32_t left = 0, top = 0, right = target.width - 1, bottom = target.height - 1;
    if (clip) {
        left = std::max(left, clip->left);
        top = std::max(top, clip->top);
        right = std::min(right, clip->right);
        bottom = std::min(bottom, clip->bottom);
    }
    // Starting at top - y skips the rows above the clip: with y = -5 and top = 0 the first row
    // drawn is j = 5. The clip's edges are inclusive, hence the <= tests.
    for (int32_t j = std::max(0, top - y); j < h && y + j <= bottom; ++j) {
        uint8_t* row = RowAt(target, y + j);
        for (int32_t i = std::max(0, left - x); i < w && x + i <= right; ++i)
            BlendPixel(row + size_t(x + i) * 3, coverage[size_t(j) * size_t(w) + size_t(i)], bgr);
    }
}

void DrawTextGlyphInto(Surface& display, bool toLayer, std::string_view ch, int32_t x, int32_t y) {
    TextWindow& tw = textWindow;
    const int32_t w = tw.glyphWidth, h = tw.glyphHeight;
    if (w <= 0 || h <= 0 || w > kMaxGlyphSide || h > kMaxGlyphSide) return;
    static GlyphFont font;
    font.face.assign(tw.pageFontName);
    font.width = w;
    font.height = h;
    font.bold = tw.bold > 0;
    font.vertical = tw.vertical != 0;
    static std::vector<uint8_t> coverage;
    coverage.resize(size_t(w) * size_t(h));
    SmoothGlyph(glyphScratch, font, ch, coverage.data());

    // T(c, a) for every a, per channel, kept while the colour stays.
    static int32_t tableColour = -1;
    static uint8_t premultiplied[3][256];
    if (WindowColour() != tableColour) {
        tableColour = WindowColour();
        uint8_t c[3];
        ColourBytes(tableColour, c);
        for (int k = 0; k < 3; ++k)
            for (int a = 0; a < 256; ++a) premultiplied[k][a] = T(c[k], a);
    }
    const bool drawDisplay = display.bitsPerPixel == 24 && HasPicture(display);
    const bool offsetShadow = tw.shadowOffsetSet && tw.shadow;
    const bool rightShadow = tw.shadow && !tw.shadowOffsetSet;

    static GlyphBytes uncached;
    // Without a cache entry the bytes go to the shared static buffer, which is rebuilt for each
    // glyph because nothing records whose bytes it holds.
    CachedGlyph* cached = glyphCacheOn ? lastGlyph : nullptr;
    GlyphBytes& g = cached ? cached->bytes : uncached;
    if (!cached || g.colour != tableColour || g.shadow != rightShadow) {
        g.colour = tableColour;
        g.shadow = rightShadow;
        const size_t stride = size_t(3 * (w + 1));
        g.shade.resize(stride * size_t(h));
        g.keep.resize(stride * size_t(h));
        g.add.resize(stride * size_t(h));
        for (int32_t j = 0; j < h; ++j) {
            const uint8_t* cov = coverage.data() + size_t(j) * size_t(w);
            uint8_t* sh = g.shade.data() + stride * size_t(j);
            uint8_t* kp = g.keep.data() + stride * size_t(j);
            uint8_t* ad = g.add.data() + stride * size_t(j);
            // Runs one column past the glyph, where the own coverage is 0 and only the shadow of
            // the last column remains.
            for (int32_t i = 0; i <= w; ++i) {
                uint8_t a = i < w ? cov[i] : 0;
                uint8_t left = rightShadow && i > 0 ? cov[i - 1] : 0;
                for (int k = 0; k < 3; ++k) {
                    sh[3 * i + k] = uint8_t(255 - left);
                    kp[3 * i + k] = uint8_t(255 - a);
                    ad[3 * i + k] = premultiplied[k][a];
                }
            }
        }
    }
    const size_t stride = size_t(3 * (w + 1));

    // The offset shadow goes down as a whole before the body, so the glyph covers its own shadow.
    // The row bytes then carry no shadow, since rightShadow is off.
    if (drawDisplay && offsetShadow) {
        for (int32_t j = 0; j < h; ++j) {
            int32_t sy = y + j + tw.shadowDy;
            if (sy < 0 || sy >= display.height) continue;
            uint8_t* row = RowAt(display, sy);
            const uint8_t* cov = coverage.data() + size_t(j) * size_t(w);
            for (int32_t i = 0; i < w; ++i) {
                int32_t sx = x + i + tw.shadowDx;
                if (cov[i] && sx >= 0 && sx < display.width) Darken(row + size_t(sx) * 3, cov[i]);
            }
        }
    }
    if (drawDisplay) {
        // Each pixel takes the one-pixel shadow of its left neighbour, then its own blend:
        // the order of the rule. Factors of 255 and a colour of 0 leave a byte as it is.
        const int32_t i0 = std::max(0, -x), i1 = std::min(w + 1, display.width - x);
        // i0 and i1 cut the row to the display: x = -3 starts at column 3, and x = 630 on a width
        // of 640 stops before column 10.
        for (int32_t j = 0; j < h && i0 < i1; ++j) {
            if (y + j < 0 || y + j >= display.height) continue;
            size_t at = stride * size_t(j) + size_t(3 * i0);
            BlendRow(RowAt(display, y + j) + size_t(x + i0) * 3, g.shade.data() + at, g.keep.data() + at,
                     g.add.data() + at, 3 * (i1 - i0));
        }
    }
    // The layer takes the colour already multiplied by coverage, with the coverage as its mask,
    // and no shadow. The whole cell is copied, not blended, so its empty pixels also replace what
    // the layer held there.
    if (toLayer && HasPicture(textLayer.surface)) {
        Surface& layer = textLayer.surface;
        const int32_t i0 = std::max(0, -x), i1 = std::min(w, layer.width - x);
        for (int32_t j = 0; j < h && i0 < i1; ++j) {
            if (y + j < 0 || y + j >= layer.height) continue;
            const uint8_t* cov = coverage.data() + size_t(j) * size_t(w);
            std::memcpy(MaskRowAt(y + j) + x + i0, cov + i0, size_t(i1 - i0));
            std::memcpy(RowAt(layer, y + j) + size_t(x + i0) * 3, g.add.data() + stride * size_t(j) + size_t(3 * i0),
                        size_t(3 * (i1 - i0)));
        }
    }
}

void DrawTextGlyph(std::string_view ch, int32_t x, int32_t y) {
    DrawTextGlyphInto(DisplaySurface(), true, ch, x, y);
    PresentDisplay();
}

std::vector<uint8_t> PlainCoverage(const std::string& face, bool vertical, int32_t w, int32_t h,
                                   std::string_view ch, bool outline, int32_t* cw, int32_t* cellH) {
    // Sizes are clamped, not refused, so the returned cell is at least 2 × 2.
    w = std::clamp(w, 0, kMaxGlyphSide);
    h = std::clamp(h, 0, kMaxGlyphSide);
    *cw = w + 2;
    *cellH = h + 2;
    std::vector<uint8_t> cov(size_t(*cw) * size_t(*cellH), 0);
    CoverageBuffer buffer{cov.data(), *cw, *cellH, *cw};
    FontSpec spec;
    spec.smooth = false;
    if (vertical) {
        spec.face = "@" + face;
        spec.height = w;
        spec.width = h / 2;
        spec.escapement = -900;
    } else {
        spec.face = face;
        spec.height = h;
        spec.width = w / 2;
    }
    std::string_view two = ch.substr(0, std::min<size_t>(2, ch.size()));
    int32_t x0 = vertical ? w : 0;
    // The four drawings surround the position (1, 1), while the body is drawn at (0, 0) of its own
    // cell. To sit in the middle of its outline, the body's cell has to be placed one pixel
    // further right and down.
    if (outline) {
        DrawFontText(spec, two, buffer, x0 + 1, 0);
        DrawFontText(spec, two, buffer, x0, 1);
        DrawFontText(spec, two, buffer, x0 + 2, 1);
        DrawFontText(spec, two, buffer, x0 + 1, 2);
    } else {
        DrawFontText(spec, two, buffer, x0, 0);
    }
    return cov;
}

// A scratch that has grown keeps its size and is only blackened; the glyph cache is left alone.
void ResetGlyphsForGame() {
    for (GlyphScratch* s : {&glyphScratch, &rubyScratch})
        if (s->pixels.empty()) MakeScratch(*s, 128, 128);
        else std::fill(s->pixels.begin(), s->pixels.end(), 0);
}
