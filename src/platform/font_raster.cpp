// FreeType draws the outlines, fontconfig finds the faces. Outlines are taken unscaled and
// transformed here, so one matrix gives the cell height, the average width (a horizontal
// scale) and the quarter turn of vertical text alike.
#include "platform/font_raster.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <unordered_map>

#include "platform/text_conv.h"

namespace {

struct LoadedFace {
    FT_Face face = nullptr;
    std::string family;   // UTF-8
    std::string file;
    int32_t ascent = 0, descent = 0;   // font units, both positive: the cell is their sum
    int32_t fullAdvance = 0;           // font units of one full-width character
    std::unordered_map<uint32_t, uint32_t> verticalGlyphs;   // the font's own vertical forms
};

FT_Library library = nullptr;
bool fontconfigReady = false;
// Faces live as long as the process; a name that found nothing maps to null.
std::map<std::string, LoadedFace*> facesByName;   // CP932 name without "@"
std::map<std::string, LoadedFace*> facesByFile;

// Freed when the process ends, so that a leak checker reports only real leaks. Fontconfig
// itself stays: the window toolkit holds its caches to the end.
struct FontsAtExit {
    ~FontsAtExit() {
        for (auto& [file, face] : facesByFile) {
            FT_Done_Face(face->face);
            delete face;
        }
        facesByFile.clear();
        facesByName.clear();
        if (library) FT_Done_FreeType(library);
        library = nullptr;
    }
} fontsAtExit;

bool StartLibraries() {
    if (!library && FT_Init_FreeType(&library) != 0) return false;
    if (!fontconfigReady) {
        if (!FcInit()) return false;
        fontconfigReady = true;
        // Fonts shipped in the game folder count as installed.
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(".", ec)) {
            std::string ext = entry.path().extension().string();
            for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
            if (ext == ".ttf" || ext == ".otf" || ext == ".ttc")
                FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(entry.path().c_str()));
        }
    }
    return true;
}

// The table from two-byte codes (and single bytes) to Unicode, built once by iconv.
const std::vector<char32_t>& Cp932Table() {
    static std::vector<char32_t> table = [] {
        std::vector<char32_t> t(65536, 0);
        for (int b = 0x20; b < 0x7F; ++b) t[size_t(b)] = char32_t(b);
        for (int b = 0xA1; b <= 0xDF; ++b) t[size_t(b)] = char32_t(0xFF61 + b - 0xA1);
        iconv_t cd = iconv_open("UTF-32LE", "CP932");
        if (cd == iconv_t(-1)) return t;
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (lead > 0x9F && lead < 0xE0) continue;
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                char in[2] = {char(lead), char(trail)};
                uint8_t out[8] = {};
                char* src = in;
                char* dst = reinterpret_cast<char*>(out);
                size_t srcLeft = 2, dstLeft = sizeof out;
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == size_t(-1) || dstLeft != 4) continue;
                t[size_t(lead << 8 | trail)] =
                    char32_t(out[0] | out[1] << 8 | out[2] << 16 | uint32_t(out[3]) << 24);
            }
        }
        iconv_close(cd);
        return t;
    }();
    return table;
}

bool ContainsFolded(std::string_view text, std::string_view word) {
    auto it = std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
    return it != text.end();
}

// The installed face for a name that is not installed: the desktop's Japanese faces by
// their kind (mincho or gothic, proportional or not), anything else as fontconfig sees it.
std::string FallbackFamily(const std::string& utf8) {
    bool proportional = ContainsFolded(utf8, "Ｐ") || ContainsFolded(utf8, "PGothic") ||
                        ContainsFolded(utf8, "PMincho") ||
                        ContainsFolded(utf8, "Pゴシック") || ContainsFolded(utf8, "P明朝");
    if (ContainsFolded(utf8, "明朝") || ContainsFolded(utf8, "mincho"))
        return proportional ? "IPAPMincho" : "IPAMincho";
    if (ContainsFolded(utf8, "ゴシック") || ContainsFolded(utf8, "gothic") || utf8.empty())
        return proportional ? "IPAPGothic" : "IPAGothic";
    return "";
}

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && ContainsFolded(a, b);
}

// Matches with the Japanese language asked for; `exact` is set when the family found
// carries the name asked for.
FcPattern* MatchFamily(const std::string& family, bool* exact) {
    FcPattern* pattern = FcPatternCreate();
    if (!family.empty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    *exact = false;
    if (!match) return nullptr;
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        if (SameName(reinterpret_cast<const char*>(name), family)) *exact = true;
    return match;
}

// Big-endian reads that give 0 past the end, so a damaged table yields nothing.
struct TableReader {
    std::vector<uint8_t> bytes;
    uint32_t U16(size_t at) const { return at + 2 <= bytes.size() ? uint32_t(bytes[at] << 8 | bytes[at + 1]) : 0; }
    uint32_t U32(size_t at) const { return U16(at) << 16 | U16(at + 2); }
};

// Glyphs a coverage table lists, in coverage order.
std::vector<uint32_t> CoveredGlyphs(const TableReader& t, size_t at) {
    std::vector<uint32_t> glyphs;
    uint32_t format = t.U16(at), count = t.U16(at + 2);
    for (uint32_t i = 0; i < count && glyphs.size() < 65536; ++i) {
        if (format == 1) {
            glyphs.push_back(t.U16(at + 4 + 2 * i));
        } else if (format == 2) {
            size_t r = at + 4 + 6 * size_t(i);
            for (uint32_t g = t.U16(r); g <= t.U16(r + 2) && glyphs.size() < 65536; ++g) glyphs.push_back(g);
        }
    }
    return glyphs;
}

// The single substitutions of the "vrt2" feature (or "vert" without it) from GSUB: the
// forms a vertical layout uses for punctuation, brackets and the long vowel mark.
void ReadVerticalForms(LoadedFace& f) {
    // Real fonts use a handful; the bound keeps a damaged table from taking minutes.
    constexpr size_t kMaxLookups = 256;
    size_t work = 0;
    FT_ULong length = 0;
    const FT_ULong tag = FT_MAKE_TAG('G', 'S', 'U', 'B');
    if (FT_Load_Sfnt_Table(f.face, tag, 0, nullptr, &length) != 0 || length < 10) return;
    TableReader t;
    t.bytes.resize(length);
    if (FT_Load_Sfnt_Table(f.face, tag, 0, t.bytes.data(), &length) != 0) return;
    size_t features = t.U16(6), lookups = t.U16(8);
    std::vector<uint32_t> chosen;
    for (const char* want : {"vrt2", "vert"}) {
        uint32_t wanted = uint32_t(want[0]) << 24 | uint32_t(want[1]) << 16 | uint32_t(want[2]) << 8 | uint32_t(want[3]);
        for (uint32_t i = 0, n = t.U16(features); i < n; ++i) {
            size_t record = features + 2 + 6 * size_t(i);
            if (t.U32(record) != wanted) continue;
            size_t feature = features + t.U16(record + 4);
            for (uint32_t k = 0, m = t.U16(feature + 2); k < m && chosen.size() < kMaxLookups; ++k)
                chosen.push_back(t.U16(feature + 4 + 2 * k));
        }
        if (!chosen.empty()) break;
    }
    for (uint32_t index : chosen) {
        if (index >= t.U16(lookups)) continue;
        size_t lookup = lookups + t.U16(lookups + 2 + 2 * size_t(index));
        uint32_t type = t.U16(lookup);
        for (uint32_t k = 0, m = std::min<uint32_t>(t.U16(lookup + 4), kMaxLookups); k < m; ++k) {
            size_t sub = lookup + t.U16(lookup + 6 + 2 * size_t(k));
            if (type == 7) {   // extension: the real subtable is further on
                if (t.U16(sub + 2) != 1) continue;
                sub += t.U32(sub + 4);
            } else if (type != 1) {
                continue;
            }
            uint32_t format = t.U16(sub);
            std::vector<uint32_t> covered = CoveredGlyphs(t, sub + t.U16(sub + 2));
            work += covered.size();
            if (work > (size_t(1) << 22)) return;
            for (size_t c = 0; c < covered.size(); ++c) {
                uint32_t to = format == 1 ? (covered[c] + t.U16(sub + 4)) & 0xFFFF
                            : format == 2 && c < t.U16(sub + 4) ? t.U16(sub + 6 + 2 * c) : 0;
                if (to) f.verticalGlyphs.emplace(covered[c], to);
            }
        }
    }
}

LoadedFace* OpenFile(const std::string& file, int index, const std::string& family) {
    std::string key = file + "#" + std::to_string(index);
    auto found = facesByFile.find(key);
    if (found != facesByFile.end()) return found->second;
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), index, &face) != 0) return nullptr;
    auto* loaded = new LoadedFace;
    loaded->face = face;
    loaded->family = family;
    loaded->file = file;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // The Windows cell metrics where the font has them: the desktop sizes cells by these.
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        loaded->ascent = os2->usWinAscent;
        loaded->descent = os2->usWinDescent;
    } else {
        loaded->ascent = face->ascender;
        loaded->descent = -face->descender;
    }
    if (loaded->ascent + loaded->descent <= 0) {
        loaded->ascent = face->units_per_EM * 7 / 8;
        loaded->descent = face->units_per_EM - loaded->ascent;
    }
    loaded->fullAdvance = face->units_per_EM;
    for (char32_t probe : {U'水', U'あ'}) {
        FT_UInt gid = FT_Get_Char_Index(face, probe);
        if (gid && FT_Load_Glyph(face, gid, FT_LOAD_NO_SCALE) == 0 && face->glyph->metrics.horiAdvance > 0) {
            loaded->fullAdvance = int32_t(face->glyph->metrics.horiAdvance);
            break;
        }
    }
    if (loaded->fullAdvance <= 0) loaded->fullAdvance = loaded->ascent + loaded->descent;
    ReadVerticalForms(*loaded);
    facesByFile[key] = loaded;
    return loaded;
}

LoadedFace* FaceFor(std::string_view cp932Face) {
    if (!cp932Face.empty() && cp932Face[0] == '@') cp932Face.remove_prefix(1);
    std::string key(cp932Face);
    auto found = facesByName.find(key);
    if (found != facesByName.end()) return found->second;
    if (!StartLibraries()) return nullptr;

    std::string utf8 = Cp932ToUtf8(cp932Face);
    bool exact = false;
    FcPattern* match = MatchFamily(utf8, &exact);
    if (!exact) {
        std::string fallback = FallbackFamily(utf8);
        if (!fallback.empty()) {
            bool fallbackExact = false;
            FcPattern* second = MatchFamily(fallback, &fallbackExact);
            if (second && fallbackExact) {
                if (match) FcPatternDestroy(match);
                match = second;
            } else if (second) {
                FcPatternDestroy(second);
            }
        }
    }
    LoadedFace* face = nullptr;
    if (match) {
        FcChar8* file = nullptr;
        FcChar8* family = nullptr;
        int index = 0;
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FcPatternGetString(match, FC_FAMILY, 0, &family);
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
            face = OpenFile(reinterpret_cast<const char*>(file), index,
                            family ? reinterpret_cast<const char*>(family) : "");
        FcPatternDestroy(match);
    }
    // Remembered also when nothing was found, so a missing font is looked up once.
    facesByName[key] = face;
    return face;
}

// Vertical presentation forms of the punctuation that the "@" faces turn for vertical text.
char32_t VerticalForm(char32_t c) {
    switch (c) {
    case U'、': return U'︑';
    case U'。': return U'︒';
    case U'，': return U'︐';
    case U'：': return U'︓';
    case U'；': return U'︔';
    case U'！': return U'︕';
    case U'？': return U'︖';
    case U'…': return U'︙';
    case U'‥': return U'︰';
    case U'（': return U'︵';
    case U'）': return U'︶';
    case U'｛': return U'︷';
    case U'｝': return U'︸';
    case U'〔': return U'︹';
    case U'〕': return U'︺';
    case U'【': return U'︻';
    case U'】': return U'︼';
    case U'《': return U'︽';
    case U'》': return U'︾';
    case U'〈': return U'︿';
    case U'〉': return U'﹀';
    case U'「': return U'﹁';
    case U'」': return U'﹂';
    case U'『': return U'﹃';
    case U'』': return U'﹄';
    case U'［': return U'﹇';
    case U'］': return U'﹈';
    default: return 0;
    }
}

// Full-width characters that lie on their side in vertical text.
bool TurnsInVertical(char32_t c) {
    switch (c) {
    case U'ー': case U'～': case U'〜': case U'－': case U'＝': case U'―': case U'─':
    case U'→': case U'←': case U'＜': case U'＞': case U'（': case U'）': case U'「':
    case U'」': case U'『': case U'』': case U'［': case U'］': case U'｛': case U'｝':
    case U'【': case U'】': case U'〈': case U'〉': case U'《': case U'》': case U'〔':
    case U'〕': case U'…': case U'‥':
        return true;
    default: return false;
    }
}

struct SpanTarget {
    const CoverageBuffer* buffer;
    bool smooth;
};

void WriteSpans(int y, int count, const FT_Span* spans, void* user) {
    const auto* t = static_cast<const SpanTarget*>(user);
    int row = -y - 1;
    if (row < 0 || row >= t->buffer->height) return;
    uint8_t* line = t->buffer->pixels + size_t(t->buffer->stride) * size_t(row);
    for (int i = 0; i < count; ++i) {
        uint8_t a = spans[i].coverage;
        if (!t->smooth) a = a >= 128 ? 255 : 0;
        int x0 = std::max(0, int(spans[i].x));
        int x1 = std::min(t->buffer->width, int(spans[i].x) + int(spans[i].len));
        if (x0 >= x1) continue;
        if (a == 255) std::memset(line + x0, 255, size_t(x1 - x0));   // the inside of a stroke
        else
            for (int x = x0; x < x1; ++x) line[x] = std::max(line[x], a);
    }
}

// One glyph through the matrix (font units to 26.6 pixels, y up) and the pen offset.
void RenderGlyph(LoadedFace& f, FT_UInt gid, FT_Matrix matrix, FT_Pos dx, FT_Pos dy,
                 const CoverageBuffer& target, bool smooth) {
    if (!gid) return;
    if (FT_Load_Glyph(f.face, gid, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0) return;
    if (f.face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return;
    FT_Outline* outline = &f.face->glyph->outline;
    FT_Outline_Transform(outline, &matrix);
    FT_Outline_Translate(outline, dx, dy);
    SpanTarget spanTarget{&target, smooth};
    FT_Raster_Params params{};
    params.source = outline;
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = WriteSpans;
    params.user = &spanTarget;
    params.clip_box = {0, -FT_Pos(target.height), FT_Pos(target.width), 0};
    FT_Outline_Render(library, outline, &params);
}

FT_Fixed ToFixed(double v) { return FT_Fixed(v * 65536.0 * 64.0); }
FT_Pos To26Dot6(double v) { return FT_Pos(v * 64.0 + (v < 0 ? -0.5 : 0.5)); }

}  // namespace

void DrawFontText(const FontSpec& font, std::string_view cp932, const CoverageBuffer& target,
                  int32_t x, int32_t y) {
    if (font.height <= 0 || !target.pixels || target.width <= 0 || target.height <= 0) return;
    LoadedFace* f = FaceFor(font.face);
    if (!f) return;
    const std::vector<char32_t>& table = Cp932Table();
    bool verticalForms = !font.face.empty() && font.face[0] == '@';
    bool turned = font.escapement == -900 || font.escapement == 2700;
    double cell = f->ascent + f->descent;
    double height = font.height;
    double advance = font.width > 0 ? 2.0 * font.width : height * f->fullAdvance / cell;
    double pen = turned ? y : x;

    for (size_t i = 0; i < cp932.size();) {
        auto c1 = static_cast<unsigned char>(cp932[i]);
        bool wide = IsLeadByte(c1) && i + 1 < cp932.size();
        size_t index = wide ? size_t(c1 << 8 | static_cast<unsigned char>(cp932[i + 1])) : c1;
        char32_t code = table[index];
        i += wide ? 2 : 1;
        double step = wide ? advance : advance / 2;
        if (code == 0 || code == U' ' || code == U'　') {
            pen += step;
            continue;
        }
        FT_UInt gid = FT_Get_Char_Index(f->face, code);
        bool upright = verticalForms && wide;
        if (upright) {
            auto form = f->verticalGlyphs.find(gid);
            FT_UInt presentation = VerticalForm(code) ? FT_Get_Char_Index(f->face, VerticalForm(code)) : 0;
            if (form != f->verticalGlyphs.end()) gid = form->second;
            else if (presentation) gid = presentation;
            else if (TurnsInVertical(code)) upright = false;
        }
        FT_Matrix m{};
        if (!turned) {
            double sx = advance / f->fullAdvance, sy = height / cell;
            m.xx = ToFixed(sx);
            m.yy = ToFixed(sy);
            RenderGlyph(*f, gid, m, To26Dot6(pen), -To26Dot6(y + f->ascent * sy), target, font.smooth);
        } else if (upright) {
            // Upright in its cell: across the column the font's height, along it the advance.
            double sx = height / f->fullAdvance, sy = advance / cell;
            m.xx = ToFixed(sx);
            m.yy = ToFixed(sy);
            RenderGlyph(*f, gid, m, To26Dot6(x - height), -To26Dot6(pen + f->ascent * sy), target,
                        font.smooth);
        } else {
            // A quarter turn clockwise: the glyph's baseline runs down the column, its
            // ascender towards the right edge at x.
            double across = height / cell, along = advance / f->fullAdvance;
            m.xy = ToFixed(across);
            m.yx = -ToFixed(along);
            RenderGlyph(*f, gid, m, To26Dot6(x - f->ascent * across), -To26Dot6(pen), target,
                        font.smooth);
        }
        pen += step;
    }
}

std::vector<std::string> FixedPitchJapaneseFamilies() {
    std::vector<std::string> names;
    if (!StartLibraries()) return names;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_SPACING, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (!set) return names;
    for (int i = 0; i < set->nfont; ++i) {
        int spacing = FC_PROPORTIONAL;
        if (FcPatternGetInteger(set->fonts[i], FC_SPACING, 0, &spacing) != FcResultMatch ||
            spacing < FC_DUAL)
            continue;
        // The Japanese name where the font has one, as the Japanese desktop lists it.
        FcChar8* chosen = nullptr;
        FcChar8* name = nullptr;
        for (int k = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, k, &name) == FcResultMatch; ++k) {
            FcChar8* lang = nullptr;
            if (!chosen) chosen = name;
            if (FcPatternGetString(set->fonts[i], FC_FAMILYLANG, k, &lang) == FcResultMatch &&
                std::strcmp(reinterpret_cast<const char*>(lang), "ja") == 0)
                chosen = name;
        }
        if (!chosen || chosen[0] == '@') continue;
        std::string cp932 = Utf8ToCp932(reinterpret_cast<const char*>(chosen));
        if (std::find(names.begin(), names.end(), cp932) == names.end()) names.push_back(cp932);
    }
    FcFontSetDestroy(set);
    std::sort(names.begin(), names.end());
    return names;
}

std::string MatchedFontFamily(std::string_view cp932Face) {
    LoadedFace* f = FaceFor(cp932Face);
    return f ? f->family : std::string();
}

std::string MatchedFontFile(std::string_view cp932Face) {
    LoadedFace* f = FaceFor(cp932Face);
    return f ? f->file : std::string();
}
