/*
 * Turns a picture specification into an ImageSpec in one forward pass, with a Cursor that the
 * parsing functions share and advance. ParseImageSpec picks the route from the first character,
 * reads the optional filter prefix, then the optional tag, and takes what is left as the file
 * name. Tag hands over to CellPart for "/" and to StringPart for "s". Each function starts with
 * the cursor on its own opening character. On an error the output keeps what was read up to that
 * point, so callers must check the returned SpecError first.
 */
#include "graphics/image_spec.h"

#include <climits>

#include "graphics/surface.h"

namespace {

struct Cursor {
    std::string_view s;
    size_t pos = 0;
    // Past the end this answers NUL, so the parsing functions can look ahead without bounds
    // checks, and AtEnd treats an embedded NUL as the end.
    char Peek(size_t ahead = 0) const {
        size_t i = pos + ahead;
        return i < s.size() ? s[i] : '\0';
    }
    bool AtEnd() const { return Peek() == '\0'; }
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

// [blanks] [+-] digits; no digits reads as 0, as the engine's number reader does.
int32_t Number(Cursor& c) {
    while (c.Peek() == ' ' || c.Peek() == '\t') ++c.pos;
    bool negative = false;
    if (c.Peek() == '+' || c.Peek() == '-') {
        negative = c.Peek() == '-';
        ++c.pos;
    }
    int64_t v = 0;
    while (c.Peek() >= '0' && c.Peek() <= '9') {
        // Once v has reached INT_MAX further digits are stepped over but not added, so v cannot
        // overflow and the cursor still ends after the number: 99999999999 reads as 2147483647.
        if (v < INT_MAX) v = v * 10 + (c.Peek() - '0');
        ++c.pos;
    }
    if (v > INT_MAX) v = INT_MAX;
    return int32_t(negative ? -v : v);
}

bool Expect(Cursor& c, char ch) {
    if (c.Peek() != ch) return false;
    ++c.pos;
    return true;
}

// "#rrggbb" at the cursor.
bool HexColour(Cursor& c, int32_t* out) {
    int32_t v = 0;
    // Starts at 1 because the cursor is still on "#". It moves only on success, and a short text
    // fails on the NUL from Peek. "#ff8000" gives 0xFF8000.
    for (int i = 1; i <= 6; ++i) {
        char h = c.Peek(size_t(i));
        int digit;
        if (h >= '0' && h <= '9') digit = h - '0';
        else if (h >= 'a' && h <= 'f') digit = h - 'a' + 10;
        else if (h >= 'A' && h <= 'F') digit = h - 'A' + 10;
        else return false;
        v = v * 16 + digit;
    }
    c.pos += 7;
    *out = v;
    return true;
}

// "<" items ">", items "b" n or "rgb" r "," g "," b, apart by blanks or commas.
bool FilterPrefix(Cursor& c, ImageSpec* out) {
    // The caller has already seen "<". For "<b20 rgb100,50,0>" brightness becomes 20 and the
    // factors 100, 50 and 0; a repeated item overwrites the earlier one.
    ++c.pos;
    for (;;) {
        while (c.Peek() == ' ' || c.Peek() == '\t' || c.Peek() == ',') ++c.pos;
        char ch = Lower(c.Peek());
        if (ch == '>') {
            ++c.pos;
            return true;
        }
        if (ch == 'b') {
            ++c.pos;
            out->hasBrightness = true;
            out->brightness = Number(c);
        } else if (ch == 'r' && Lower(c.Peek(1)) == 'g' && Lower(c.Peek(2)) == 'b') {
            c.pos += 3;
            out->hasColourFactors = true;
            out->red = Number(c);
            if (!Expect(c, ',')) return false;
            out->green = Number(c);
            if (!Expect(c, ',')) return false;
            out->blue = Number(c);
        } else {
            return false;   // another letter, or the end before ">"
        }
    }
}

// "/" count "," (interval | "<" t1 sep t2 ... ">") "," loop
bool CellPart(Cursor& c, ImageSpec* out) {
    ++c.pos;
    out->hasCells = true;
    out->cellCount = Number(c);
    if (out->cellCount < 1) return false;
    if (!Expect(c, ',')) return false;
    out->cellIntervals.clear();
    if (c.Peek() == '<') {
        ++c.pos;
        out->cellInterval = -1;
        // "/3,<100,200,300>,0" stores three intervals and leaves cellInterval at -1. The last one
        // must be closed by ">", and the end check keeps a huge count from growing the list beyond
        // the input.
        for (int32_t i = 0; i < out->cellCount; ++i) {
            out->cellIntervals.push_back(Number(c));
            if (i == out->cellCount - 1) {
                if (!Expect(c, '>')) return false;
            } else {
                if (c.AtEnd()) return false;
                ++c.pos;   // any one separator
            }
        }
    } else {
        out->cellInterval = Number(c);
    }
    if (!Expect(c, ',')) return false;
    out->loopMode = Number(c);
    // Loop mode 3 overrides whatever interval was read, but a list in cellIntervals stays filled.
    if (out->loopMode == 3) out->cellInterval = kNoAnimation;
    return true;
}

// ":s" ["/" w "," h "," pitch ["," type] ";"] colours (text | "$" n)
SpecError StringPart(Cursor& c, ImageSpec* out) {
    out->stringImage = true;
    ++c.pos;
    if (c.Peek() == '/') {
        ++c.pos;
        out->stringSized = true;
        out->fontWidth = Number(c);
        if (!Expect(c, ',')) return SpecError::Tag;
        out->fontHeight = Number(c);
        if (!Expect(c, ',')) return SpecError::Tag;
        out->pitch = Number(c);
        if (Expect(c, ',')) out->textType = Number(c);
        if (!Expect(c, ';')) return SpecError::Tag;
    } else {
        Expect(c, ';');   // ":s;#ffffff…" is read as ":s#ffffff…"
    }
    // At most eleven colours are taken; a twelfth "#rrggbb" becomes part of the text.
    while (c.Peek() == '#' && out->colours.size() < 11) {
        int32_t colour;
        if (!HexColour(c, &colour)) return SpecError::BadColour;
        out->colours.push_back(colour);
    }
    if (out->colours.empty()) return SpecError::NoColour;
    if (c.Peek() == '$') {
        ++c.pos;
        out->textVariable = Number(c);
    } else {
        std::string_view rest = c.s.substr(c.pos);
        out->text.assign(rest.substr(0, rest.find('\0')));
    }
    return SpecError::None;
}

// The mode letters are matched in lower case only; another character leaves mode at -1, the
// default transparency. ":a/2,100,0;x.bmp" gives Alpha, two cells, interval 100 and loop mode 0,
// with the cursor left on "x.bmp".
SpecError Tag(Cursor& c, ImageSpec* out) {
    ++c.pos;
    out->hasTag = true;
    while (c.Peek() == ' ' || c.Peek() == '\t') ++c.pos;
    switch (c.Peek()) {
    case 'a': out->mode = int32_t(TransMode::Alpha); ++c.pos; break;
    case 'c': out->mode = int32_t(TransMode::Copy); ++c.pos; break;
    case 'l': out->mode = int32_t(TransMode::LeftUp); ++c.pos; break;
    case 'r': out->mode = int32_t(TransMode::RightUp); ++c.pos; break;
    case '#':
        out->mode = int32_t(TransMode::KeyColour);
        out->keyFromColour = true;
        if (!HexColour(c, &out->keyColour)) return SpecError::BadColour;
        break;
    case '!':
        out->mode = int32_t(TransMode::KeyColour);
        out->keyFromIndex = true;
        ++c.pos;
        out->keyIndex = Number(c);
        break;
    case 'm': {
        out->mode = int32_t(TransMode::Copy);
        ++c.pos;
        // The mask name ends at "/" as well as ";", so a slash in it would be read as the start of
        // the cell part.
        size_t start = c.pos;
        while (!c.AtEnd() && c.Peek() != '/' && c.Peek() != ';') ++c.pos;
        out->maskFile.assign(c.s.substr(start, c.pos - start));
        break;
    }
    case 's': return StringPart(c, out);
    default: break;
    }
    for (;;) {
        char ch = c.Peek();
        if (ch == '\0') return SpecError::Tag;   // no ";": no file name
        if (ch == ';') {
            ++c.pos;
            return SpecError::None;
        }
        if (ch == '/') {
            if (!CellPart(c, out)) return SpecError::Tag;
            continue;
        }
        // Other characters before ";" are skipped without an error.
        ++c.pos;
    }
}

}  // namespace

SpecError ParseImageSpec(std::string_view spec, ImageSpec* out) {
    *out = ImageSpec();
    spec = spec.substr(0, spec.find('\0'));
    Cursor c{spec};
    if (c.Peek() == '*') {
        out->layer = true;
        return SpecError::None;
    }
    if (c.Peek() == '<' && !FilterPrefix(c, out)) return SpecError::Tag;
    // The tag must follow the prefix directly: with a blank after ">" the whole rest, colon
    // included, becomes the file name.
    if (c.Peek() == ':') {
        SpecError e = Tag(c, out);
        // A string image has no file name, so parsing stops here even on success.
        if (e != SpecError::None || out->stringImage) return e;
    }
    out->fileName.assign(spec.substr(c.pos));
    return SpecError::None;
}
