#include "text/glyphs.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "engine/dispatcher.h"
#include "engine/engine_state.h"
#include "engine/readers.h"
#include "graphics/composition.h"
#include "platform/font_raster.h"
#include "text/display.h"
#include "text/kinsoku.h"
#include "text/text_window.h"

GlyphScratch glyphScratch;
GlyphScratch rubyScratch;
RubySettings rubySettings;
MenuTextMode menuTextMode;
bool glyphCacheOn = true;

namespace {

// A glyph cell as bytes of rows one pixel wider than the glyph (the one-pixel shadow's
// column): the factor of the left neighbour's shadow, the factor that keeps the picture
// under the glyph, and T(c, a), blue, green, red. Blending a row is then one loop over bytes.
struct GlyphBytes {
    int32_t colour = -1;
    bool shadow = false;
    std::vector<uint8_t> shade, keep, add;
};

struct CachedGlyph {
    std::vector<uint8_t> coverage;
    GlyphBytes bytes;   // for the colour and shadow last drawn with
};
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
    if (s.width < 3 * w || s.height < 3 * h) MakeScratch(s, 3 * w, 3 * h);
}

std::string CacheKey(const GlyphFont& font, std::string_view ch) {
    std::string key;
    key.reserve(font.face.size() + 24);
    char head[20];
    std::memcpy(head, &font.width, 4);
    std::memcpy(head + 4, &font.height, 4);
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
    for (; b < n; ++b) one(b);
}

inline uint8_t* PixelAt(Surface& s, int32_t x, int32_t y) { return RowAt(s, y) + size_t(x) * 3; }
inline bool Inside(const Surface& s, int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < s.width && y < s.height;
}
inline void Darken(uint8_t* p, uint8_t a) {
    p[0] = T(p[0], 255 - a);
    p[1] = T(p[1], 255 - a);
    p[2] = T(p[2], 255 - a);
}
// colour is 0xRRGGBB, pixels blue, green, red.
inline void BlendPixel(uint8_t* p, uint8_t a, const uint8_t bgr[3]) {
    for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::min(255, T(p[k], 255 - a) + T(bgr[k], a)));
}
inline void ColourBytes(int32_t colour, uint8_t bgr[3]) {
    bgr[0] = uint8_t(colour & 0xFF);
    bgr[1] = uint8_t(colour >> 8 & 0xFF);
    bgr[2] = uint8_t(colour >> 16 & 0xFF);
}
inline int32_t WindowColour() {
    return (textWindow.textRed & 0xFF) << 16 | (textWindow.textGreen & 0xFF) << 8 | (textWindow.textBlue & 0xFF);
}

int32_t CharBytes(std::string_view text, size_t i) { return i + 1 < text.size() ? 2 : 1; }

}  // namespace

// How many characters after the current one must stay on its line: the look-ahead of
// display statements over at most 128 bytes.
static int32_t KeepTogetherCount(std::string_view rest) {
    std::vector<const char*> collected;
    for (size_t i = 0; i < rest.size() && i < 128 && rest[i] != '\0';) {
        if (IsLeadByte(static_cast<unsigned char>(rest[i])) && i + 1 < rest.size()) {
            collected.push_back(rest.data() + i);
            i += 2;
        } else {
            ++i;
        }
    }
    const DisplaySettings& d = displaySettings;
    int32_t k = 0;
    auto at = [&](size_t n) { return reinterpret_cast<const unsigned char*>(collected[n]); };
    while (!d.kinsokuOff && size_t(k) + 2 <= collected.size() &&
           (InKinsokuSet(d.noLineEnd, at(size_t(k))) || InKinsokuSet(d.noLineStart, at(size_t(k) + 1))))
        ++k;
    return k;
}

void ResetGlyphScratch() {
    MakeScratch(glyphScratch, 128, 128);
    MakeScratch(rubyScratch, 128, 128);
}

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
    lastGlyph = nullptr;
    if (w <= 0 || h <= 0) return;
    if (w > kMaxGlyphSide || h > kMaxGlyphSide) {
        std::memset(coverage, 0, size_t(w) * size_t(h));
        return;
    }
    std::string key;
    if (glyphCacheOn) {
        key = CacheKey(font, ch);
        auto found = glyphCache.find(key);
        if (found != glyphCache.end()) {
            std::memcpy(coverage, found->second.coverage.data(), size_t(w) * size_t(h));
            lastGlyph = &found->second;
            return;
        }
    }
    lastGlyph = nullptr;
    EnsureScratch(scratch, w, h);
    for (int32_t y = 0; y < 3 * h; ++y)
        std::memset(scratch.pixels.data() + size_t(y) * size_t(scratch.width), 0, size_t(3 * w));

    FontSpec spec;
    spec.weight = font.bold || font.heavy ? 700 : 400;
    int32_t x0 = 0;
    if (font.vertical) {
        spec.face = "@" + font.face;
        spec.height = 3 * w;
        spec.width = (3 * h) / 2;
        spec.escapement = -900;
        x0 = 3 * w;
    } else {
        spec.face = font.face;
        spec.height = 3 * h;
        spec.width = (3 * w) / 2;
    }
    CoverageBuffer buffer{scratch.pixels.data(), scratch.width, scratch.height, scratch.width};
    std::string_view two = ch.substr(0, std::min<size_t>(2, ch.size()));
    if (!two.empty() && two.back() == '\0') two.remove_suffix(1);
    DrawFontText(spec, two, buffer, x0, 0);
    // The second drawing one pixel to the right: a whole-pixel move gives the same
    // coverage shifted, so the first drawing is widened in place instead.
    if (font.bold) {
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
        size_t cost = size_t(w) * size_t(h) + 9 * size_t(w + 1) * size_t(h) + 64;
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
        for (int32_t j = 0; j < h && i0 < i1; ++j) {
            if (y + j < 0 || y + j >= display.height) continue;
            size_t at = stride * size_t(j) + size_t(3 * i0);
            BlendRow(RowAt(display, y + j) + size_t(x + i0) * 3, g.shade.data() + at, g.keep.data() + at,
                     g.add.data() + at, 3 * (i1 - i0));
        }
    }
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

int32_t RubyWidth() { return rubySettings.rubyWidth == -1 ? textWindow.glyphWidth / 2 : rubySettings.rubyWidth; }
int32_t RubyHeight() {
    return rubySettings.rubyWidth == -1 ? textWindow.glyphHeight / 2 : rubySettings.rubyHeight;
}

void DrawRuby(int32_t x, int32_t y, std::string_view rubyText, int32_t span, bool toLayer, int32_t r,
              int32_t g, int32_t b) {
    const TextWindow& tw = textWindow;
    GlyphFont font;
    font.width = RubyWidth();
    font.height = RubyHeight();
    font.heavy = true;
    font.vertical = tw.vertical != 0;
    font.face = rubySettings.rubyFace.empty() ? tw.pageFontName : rubySettings.rubyFace;
    const int32_t rw = font.width, rh = font.height;
    if (rw <= 0 || rh <= 0 || rw > kMaxGlyphSide || rh > kMaxGlyphSide || rubyText.empty()) return;

    const int32_t n = int32_t(rubyText.size());
    int32_t ox = x, oy = y - rh, step = 0, offset = 0;
    if (font.vertical) {
        ox = x + tw.glyphWidth;
        oy = y;
        step = n / 2 > 0 ? (span / (n / 2)) / 2 : rh;
        if (step < rh) step = rh;
        if (step > rh) offset = (step - rh) / 2;
    } else {
        step = (2 * span) / (n + 1);
        if (step > rw) offset = (step - rw) / 2;
    }
    uint8_t bgr[3];
    ColourBytes((r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF), bgr);
    Surface& display = DisplaySurface();
    std::vector<uint8_t> coverage(size_t(rw) * size_t(rh));
    int32_t k = 0;
    for (size_t i = 0; i < rubyText.size(); i += 2, ++k) {
        SmoothGlyph(rubyScratch, font, rubyText.substr(i, 2), coverage.data());
        int32_t gx = font.vertical ? ox : ox + offset + k * step;
        int32_t gy = font.vertical ? oy + offset + k * step : oy;
        for (int32_t j = 0; j < rh; ++j)
            for (int32_t ii = 0; ii < rw; ++ii) {
                uint8_t a = coverage[size_t(j) * size_t(rw) + size_t(ii)];
                int32_t px = gx + ii, py = gy + j;
                if (Inside(display, px, py)) {
                    BlendPixel(PixelAt(display, px, py), a, bgr);
                    if (tw.shadow && a > 64 && Inside(display, px + 1, py)) {
                        uint8_t* q = PixelAt(display, px + 1, py);
                        q[0] /= 4;
                        q[1] /= 4;
                        q[2] /= 4;
                    }
                }
                if (toLayer && a && Inside(textLayer.surface, px, py)) {
                    uint8_t* p = PixelAt(textLayer.surface, px, py);
                    p[0] = T(bgr[0], a);
                    p[1] = T(bgr[1], a);
                    p[2] = T(bgr[2], a);
                    MaskRowAt(py)[px] = a;
                }
            }
    }
    PresentDisplay();
}

namespace {

// A character drawn directly by the platform, one-bit, into a coverage cell of the
// glyph's size plus a margin of 2 (the outline's reach).
std::vector<uint8_t> PlainCoverage(const std::string& face, bool vertical, int32_t w, int32_t h,
                                   std::string_view ch, bool outline, int32_t* cw, int32_t* cellH) {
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

// Plain (mode 1) or outlined (mode 2) character into the display at (x, y).
void DrawPlainChar(Surface& display, const ClipRect& clip, std::string_view ch, int32_t x, int32_t y,
                   int32_t colour, bool outlined) {
    const TextWindow& tw = textWindow;
    int32_t cw = 0, chh = 0;
    uint8_t bgr[3], black[3] = {0, 0, 0};
    ColourBytes(colour, bgr);
    auto paint = [&](const std::vector<uint8_t>& cov, int32_t ox, int32_t oy, const uint8_t* c) {
        for (int32_t j = 0; j < chh; ++j)
            for (int32_t i = 0; i < cw; ++i) {
                int32_t px = ox + i, py = oy + j;
                if (!cov[size_t(j) * size_t(cw) + size_t(i)] || !Inside(display, px, py)) continue;
                if (px < clip.left || px > clip.right + 2 || py < clip.top || py > clip.bottom + 2) continue;
                uint8_t* p = PixelAt(display, px, py);
                p[0] = c[0];
                p[1] = c[1];
                p[2] = c[2];
            }
    };
    if (outlined) {
        std::vector<uint8_t> ring =
            PlainCoverage(tw.pageFontName, tw.vertical != 0, tw.glyphWidth, tw.glyphHeight, ch, true, &cw, &chh);
        paint(ring, x, y, black);
        std::vector<uint8_t> body =
            PlainCoverage(tw.pageFontName, tw.vertical != 0, tw.glyphWidth, tw.glyphHeight, ch, false, &cw, &chh);
        paint(body, x + 1, y + 1, bgr);
    } else {
        std::vector<uint8_t> body =
            PlainCoverage(tw.pageFontName, tw.vertical != 0, tw.glyphWidth, tw.glyphHeight, ch, false, &cw, &chh);
        paint(body, x, y, bgr);
    }
}

}  // namespace

int32_t DrawStringAt(std::string_view text, int32_t* column, int32_t* line, int32_t colour) {
    TextWindow& tw = textWindow;
    MenuTextMode& menu = menuTextMode;
    ClipRect clip = menu.on ? ClipRect{0, 0, engine.screenWidth - 1, engine.screenHeight - 1} : ClampedWindowRect();
    if (clip.left > clip.right || clip.top > clip.bottom) return 0;
    if (menu.on && !menu.firstLineDone) {
        menu.firstLineDone = true;
        if (menu.firstLine) menu.firstLine();
    }
    // The string's colour (and in the menu its font) for this call; the window's own
    // fields are put back afterwards.
    struct Fields { int32_t red, green, blue, gw, gh, px, py, bold, shadow; };
    const Fields saved{tw.textRed, tw.textGreen, tw.textBlue, tw.glyphWidth, tw.glyphHeight,
                       tw.pitchX, tw.pitchY, tw.bold, tw.shadow};
    tw.textRed = colour >> 16 & 0xFF;
    tw.textGreen = colour >> 8 & 0xFF;
    tw.textBlue = colour & 0xFF;
    if (menu.on) {
        tw.glyphWidth = menu.glyphWidth, tw.glyphHeight = menu.glyphHeight;
        tw.pitchX = menu.pitchX, tw.pitchY = menu.pitchY;
        tw.bold = menu.bold, tw.shadow = menu.shadow;
    }
    const bool pixels = *column < 0 || *line < 0;
    int32_t x = *column < 0 ? -*column : tw.textLeft + *column * tw.pitchX;
    int32_t y = *line < 0 ? -*line : tw.textTop + *line * tw.pitchY;
    Surface& display = DisplaySurface();

    int32_t drawn = 0;
    for (size_t i = 0; i < text.size() && text[i] != '\0';) {
        if (IsBlank(text[i])) {
            ++i;
            continue;
        }
        std::string_view ch = text.substr(i, size_t(CharBytes(text, i)));
        i += ch.size();
        bool inside = x >= clip.left && y >= clip.top && x + tw.pitchX <= clip.right && y + tw.pitchY <= clip.bottom;
        if (inside) {
            if (tw.glyphMode == 0) {
                DrawTextGlyphInto(display, true, ch, x, y);
            } else {
                ClipRect cell{x, y, x + tw.pitchX + 1, y + tw.pitchY + 1};
                Compose(&cell);
                CopyRect(display, x, y, tw.pitchX + 2, tw.pitchY + 2, CompositionSurface(), x, y);
                DrawPlainChar(display, clip, ch, x, y, colour, tw.glyphMode == 2);
            }
            PresentDisplay();
            ++drawn;
        }
        if (tw.vertical) y += tw.pitchY;
        else x += tw.pitchX;
        if (pixels) continue;
        *column += 1;
        if (menu.on) continue;
        int32_t ahead = 2 * KeepTogetherCount(text.substr(i));
        if (*column + ahead >= tw.columns) {
            *column = 0;
            *line += 1;
            x = tw.textLeft;
            y += tw.pitchY;
        }
    }
    tw.textRed = saved.red, tw.textGreen = saved.green, tw.textBlue = saved.blue;
    tw.glyphWidth = saved.gw, tw.glyphHeight = saved.gh;
    tw.pitchX = saved.px, tw.pitchY = saved.py;
    tw.bold = saved.bold, tw.shadow = saved.shadow;
    if (!pixels && *column != 0) {
        *column = 0;
        *line += 1;
    }
    return std::min(drawn, std::max(tw.columns, 0));
}

void TextCellSize(const TextSpriteLayout& l, int32_t* width, int32_t* height) {
    int64_t w = int64_t(l.pitchX) * l.columns, h = int64_t(l.pitchY) * l.rows;
    if (l.glyphWidth > l.pitchX) w += int64_t(l.glyphWidth) - l.pitchX;
    if (l.glyphHeight > l.pitchY) h += int64_t(l.glyphHeight) - l.pitchY;
    if (textWindow.shadowOffsetSet && l.shadow) {
        w += std::abs(int64_t(textWindow.shadowDx));
        h += std::abs(int64_t(textWindow.shadowDy));
    } else if (l.shadow) {
        w += 1;
    }
    // Sizes no picture can have are held at the limit; the picture is then refused.
    *width = int32_t(std::clamp<int64_t>(w + 2, 1, kMaxPictureSide + 1));
    *height = int32_t(std::clamp<int64_t>(h + 2, 1, kMaxPictureSide + 1));
}

namespace {

struct PlacedGlyph {
    int32_t x, y, w, h;
    std::vector<uint8_t> coverage;
    bool outline;   // mode 2's black ring: drawn black, before the body
};

// The glyphs of a text laid out in a cell: horizontal or vertical, automatic line breaks
// with the keep-together test, `\` and line feeds, ruby groups above (or beside) the base.
std::vector<PlacedGlyph> LayOut(std::string_view text, const TextSpriteLayout& l, int32_t mode, bool oneLine,
                                int32_t ox, int32_t oy) {
    std::vector<PlacedGlyph> glyphs;
    const bool vertical = textWindow.vertical != 0;
    GlyphFont font;
    font.face = l.face;
    font.width = l.glyphWidth;
    font.height = l.glyphHeight;
    font.bold = l.bold > 0;
    font.vertical = vertical;
    int32_t column = 0, line = 0;
    auto cellX = [&] { return vertical ? ox + (l.columns - line - 1) * l.pitchX : ox + column * l.pitchX; };
    auto cellY = [&] { return vertical ? oy + column * l.pitchY : oy + line * l.pitchY; };
    const int32_t perLine = vertical ? l.rows : l.columns;
    const int32_t lines = vertical ? l.columns : l.rows;

    auto place = [&](std::string_view ch, const GlyphFont& f, int32_t x, int32_t y) {
        if (f.width <= 0 || f.height <= 0 || f.width > kMaxGlyphSide || f.height > kMaxGlyphSide) return;
        if (mode == 0) {
            PlacedGlyph p{x, y, f.width, f.height, std::vector<uint8_t>(size_t(f.width) * size_t(f.height)), false};
            SmoothGlyph(glyphScratch, f, ch, p.coverage.data());
            glyphs.push_back(std::move(p));
            return;
        }
        int32_t cw = 0, chh = 0;
        if (mode == 2) {
            glyphs.push_back({x, y, 0, 0, PlainCoverage(f.face, f.vertical, f.width, f.height, ch, true, &cw, &chh), true});
            glyphs.back().w = cw;
            glyphs.back().h = chh;
        }
        glyphs.push_back({x + (mode == 2), y + (mode == 2), 0, 0,
                          PlainCoverage(f.face, f.vertical, f.width, f.height, ch, false, &cw, &chh), false});
        glyphs.back().w = cw;
        glyphs.back().h = chh;
    };
    auto newLine = [&] {
        column = 0;
        ++line;
    };

    int32_t rubyStartX = 0, rubyStartY = 0, rubyBaseCells = 0;
    bool inBase = false, inRuby = false;
    std::string rubyText;
    for (size_t i = 0; i < text.size() && text[i] != '\0';) {
        char c = text[i];
        if (IsBlank(c)) {
            ++i;
            continue;
        }
        if (!oneLine && (c == '\n' || c == '\\')) {
            ++i;
            newLine();
            continue;
        }
        if (c == '(' && !inBase && !inRuby) {
            inBase = true;
            rubyStartX = cellX();
            rubyStartY = cellY();
            rubyBaseCells = 0;
            ++i;
            continue;
        }
        if (c == '/' && inBase) {
            inBase = false;
            inRuby = true;
            rubyText.clear();
            ++i;
            continue;
        }
        if (c == ')' && inRuby) {
            inRuby = false;
            GlyphFont rf = font;
            rf.width = RubyWidth();
            rf.height = RubyHeight();
            rf.heavy = true;
            rf.bold = false;
            if (!rubySettings.rubyFace.empty()) rf.face = rubySettings.rubyFace;
            int32_t n = int32_t(rubyText.size());
            if (rf.width > 0 && rf.height > 0 && n > 0) {
                int32_t span = rubyBaseCells * (vertical ? l.pitchY : l.pitchX);
                int32_t step = vertical ? std::max(rf.height, n / 2 > 0 ? (span / (n / 2)) / 2 : 0) : (2 * span) / (n + 1);
                int32_t size = vertical ? rf.height : rf.width;
                int32_t offset = step > size ? (step - size) / 2 : 0;
                for (int32_t k = 0; 2 * k < n; ++k) {
                    std::string_view rc = std::string_view(rubyText).substr(size_t(2 * k), 2);
                    if (vertical) place(rc, rf, rubyStartX + l.glyphWidth, rubyStartY + offset + k * step);
                    else place(rc, rf, rubyStartX + offset + k * step, rubyStartY - rf.height);
                }
            }
            ++i;
            continue;
        }
        std::string_view ch = text.substr(i, size_t(CharBytes(text, i)));
        i += ch.size();
        if (inRuby) {
            rubyText.append(ch);
            continue;
        }
        if (line < lines || oneLine) place(ch, font, cellX(), cellY());
        if (inBase) ++rubyBaseCells;
        ++column;
        if (oneLine) continue;
        int32_t k = KeepTogetherCount(text.substr(i));
        if (column + k >= perLine) newLine();
    }
    return glyphs;
}

void RenderCells(ImageObject& object, std::string_view text, const TextSpriteLayout& l,
                 std::vector<int32_t> colours, int32_t mode, bool oneLine) {
    if (colours.empty()) colours.push_back(0xFFFFFF);
    int32_t cellW = 0, cellH = 0;
    TextCellSize(l, &cellW, &cellH);
    const int32_t n = int32_t(colours.size());
    const bool offsetShadow = textWindow.shadowOffsetSet && l.shadow;
    const int32_t sdx = offsetShadow ? textWindow.shadowDx : 1, sdy = offsetShadow ? textWindow.shadowDy : 0;
    const bool shadow = l.shadow && mode == 0;
    const int32_t ox = offsetShadow && sdx < 0 ? -sdx : 0, oy = offsetShadow && sdy < 0 ? -sdy : 0;

    std::string name = object.name;
    // A picture too large to hold (absurd sizes or pitches) stays empty.
    if (!PictureSizeAllowed(2 * int64_t(cellW) * n, cellH)) cellW = cellH = 0;
    CreateSurface(object, 2 * cellW * n, cellH, 24);
    object.name = name;
    object.cellCount = n;
    object.cellInterval = kNoAnimation;
    object.cellIntervals.clear();
    object.loopMode = 3;
    object.cell = 0;
    object.alpha = 255;
    object.transMode = TransMode::Alpha;
    object.isTextImage = 1;
    Surface& s = object.surface;
    if (!HasPicture(s)) return;
    std::vector<PlacedGlyph> glyphs = LayOut(text, l, mode, oneLine, ox, oy);

    for (int32_t cell = 0; cell < n; ++cell) {
        const int32_t base = 2 * cellW * cell;
        uint8_t bgr[3];
        ColourBytes(colours[size_t(cell)], bgr);
        for (int32_t y = 0; y < cellH; ++y) std::memset(RowAt(s, y) + size_t(base + cellW) * 3, 255, size_t(cellW) * 3);
        auto maskAt = [&](int32_t x, int32_t y) { return RowAt(s, y) + size_t(base + cellW + x) * 3; };
        auto colourAt = [&](int32_t x, int32_t y) { return RowAt(s, y) + size_t(base + x) * 3; };
        auto inCell = [&](int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < cellW && y < cellH; };
        for (const PlacedGlyph& g : glyphs) {
            for (int32_t j = 0; j < g.h; ++j)
                for (int32_t i = 0; i < g.w; ++i) {
                    uint8_t a = g.coverage[size_t(j) * size_t(g.w) + size_t(i)];
                    if (!a) continue;
                    int32_t x = g.x + i + sdx, y = g.y + j + sdy;
                    if (shadow && inCell(x, y)) {
                        uint8_t* m = maskAt(x, y);
                        uint8_t v = std::min<uint8_t>(m[0], uint8_t(255 - a));
                        m[0] = m[1] = m[2] = v;
                        uint8_t* c = colourAt(x, y);
                        c[0] = c[1] = c[2] = 0;
                    }
                }
            for (int32_t j = 0; j < g.h; ++j)
                for (int32_t i = 0; i < g.w; ++i) {
                    uint8_t a = g.coverage[size_t(j) * size_t(g.w) + size_t(i)];
                    int32_t x = g.x + i, y = g.y + j;
                    if (!a || !inCell(x, y)) continue;
                    uint8_t* m = maskAt(x, y);
                    uint8_t v = std::min<uint8_t>(m[0], uint8_t(255 - a));
                    m[0] = m[1] = m[2] = v;
                    uint8_t* c = colourAt(x, y);
                    if (g.outline) {
                        c[0] = c[1] = c[2] = 0;
                    } else if (mode != 0 || c[0] == 0 || c[1] == 0 || c[2] == 0) {
                        c[0] = T(bgr[0], a);
                        c[1] = T(bgr[1], a);
                        c[2] = T(bgr[2], a);
                    }
                }
        }
    }
}

}  // namespace

void RenderTextPicture(ImageObject& object, std::string_view text, const TextSpriteLayout& layout,
                       const std::vector<int32_t>& colours) {
    RenderCells(object, text, layout, colours, 0, false);
}

void RenderStringPicture(ImageObject& object, const StringPictureSpec& spec) {
    const TextWindow& tw = textWindow;
    const SpriteFont& sf = tw.spriteFont;
    TextSpriteLayout l;
    if (sf.glyphWidth != -1) {
        l = {0, 1, sf.glyphWidth, sf.glyphHeight, sf.pitchX, sf.pitchY, sf.bold, sf.shadow, sf.faceName};
    } else {
        l = {0, 1, tw.glyphWidth, tw.glyphHeight, tw.pitchX, tw.pitchY, tw.bold, tw.shadow, tw.pageFontName};
    }
    if (spec.sized) {
        l.glyphWidth = spec.fontWidth;
        l.glyphHeight = spec.fontHeight;
        l.pitchX = spec.fontWidth + spec.pitch;
        l.pitchY = spec.fontHeight;
    }
    if (l.glyphWidth <= 0 || l.glyphHeight <= 0 || l.glyphWidth > 1024 || l.glyphHeight > 1024) {
        l.glyphWidth = std::clamp(l.glyphWidth, 1, 1024);
        l.glyphHeight = std::clamp(l.glyphHeight, 1, 1024);
    }
    int32_t mode = spec.textType < 0 ? tw.glyphMode : spec.textType;
    if (mode < 0 || mode > 2) mode = 0;
    // One line: as many cells as characters, two bytes each.
    int32_t count = 0;
    for (size_t i = 0; i < spec.text.size() && spec.text[i] != '\0';) {
        if (IsBlank(spec.text[i])) {
            ++i;
            continue;
        }
        i += size_t(CharBytes(spec.text, i));
        ++count;
    }
    l.columns = std::max(count, 1);
    int32_t vertical = textWindow.vertical;
    textWindow.vertical = 0;
    RenderCells(object, spec.text, l, spec.colours, mode, true);
    textWindow.vertical = vertical;
}

namespace {

// rubyon [w, h [, face]] — ruby glyph size and face, or half the text glyph in the page face
void ReadRubyOperands() {
    // A statement separator or a comment ends the operands like the line end: skipping
    // them would read the next command as a size.
    SkipBlanks();
    char next = char(PeekByte());
    if (next == '\0' || next == '\n' || next == '\r' || next == ':' || next == ';') {
        rubySettings.rubyWidth = rubySettings.rubyHeight = -1;
        rubySettings.rubyFace.clear();
        return;
    }
    rubySettings.rubyWidth = ReadExpression();
    ExpectComma();
    rubySettings.rubyHeight = ReadExpression();
    SkipBlanks();
    if (NextIsComma()) {
        ExpectComma();
        ReadStringExpr(&rubySettings.rubyFace);
    } else {
        rubySettings.rubyFace.clear();
    }
}

// rubyon [w, h [, face]]
void CmdRubyon() {
    rubySettings.rubyOn = 1;
    ReadRubyOperands();
}

// rubyon2 [w, h [, face]]
void CmdRubyon2() {
    rubySettings.rubyPerLine = 1;
    ReadRubyOperands();
}

// rubyoff
void CmdRubyoff() {
    rubySettings.rubyOn = 0;
    rubySettings.rubyPerLine = 0;
}

}  // namespace

const CommandEntry kGlyphCommandList[] = {
    {"rubyon", CmdRubyon},
    {"rubyon2", CmdRubyon2},
    {"rubyoff", CmdRubyoff},
};
const CommandTable glyphCommands{kGlyphCommandList};

void ResetGlyphsForGame() {
    for (GlyphScratch* s : {&glyphScratch, &rubyScratch})
        if (s->pixels.empty()) MakeScratch(*s, 128, 128);
        else std::fill(s->pixels.begin(), s->pixels.end(), 0);
}
