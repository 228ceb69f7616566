/*
 * Describes which text state goes into a save, as a table of group, place, name and address. The
 * addresses point straight at the live globals, so there is no intermediate copy to keep in step.
 * The page length is the exception and goes through its own write and read functions. Pictures are
 * saved by name only; the load steps in text_load.cpp fetch the images again from the restored
 * names.
 */
#include "text/text_save.h"

#include "engine/byte_io.h"
#include "text/backlog.h"
#include "text/glyphs.h"
#include "text/ruby.h"
#include "text/text_window.h"
#include "text/waits.h"

namespace {

// The page's text is not saved, only its length: a load cuts what was added to the page
// after the save point, and cannot bring back what is no longer there.
void WritePageLength(ByteWriter& out) { out.I32(int32_t(backlog.currentPage.size())); }
// Can only shorten the page: with 120 in the page, a saved 80 cuts it to 80, while a saved 200 or
// a negative length leaves it alone.
void ReadPageLength(ByteReader& in) {
    int32_t length;
    in.I32(&length);
    if (length >= 0 && size_t(length) < backlog.currentPage.size()) backlog.currentPage.resize(size_t(length));
}

// The two cursors are whole structs in an array, so stepping by the struct's size from a field of
// waitCursors[0] lands on the same field of waitCursors[1].
constexpr size_t kCursorStride = sizeof(WaitCursor);

using G = SaveGroup;
// A reference, so the addresses below are those of the global itself. InitTextWindow assigns into
// that same object, which keeps them valid.
TextWindow& tw = textWindow;
// Group and place identify a value, so the numbers matter more than the order of the lines. The
// colour places run red, blue, green. HiddenAndLookback and EffectSpeed begin at place 1 here, and
// Tags has no place 1. Tags binds tagSet twice, at 0 and 3, so both places carry the same flag.
// Entries with a count of 2 and a stride cover both cursors at once.
const SaveField kFields[] = {
    SaveInt(G::TextStyle, 0, "bold", &tw.bold),
    SaveInt(G::TextStyle, 1, "shadow", &tw.shadow),
    SaveCustom(G::TextStyle, 2, "backlogPageLength", WritePageLength, ReadPageLength),
    // Place 3, rmode, is the shell's: the right-click menu's.
    SaveInt(G::TextStyle, 4, "textRed", &tw.textRed),
    SaveInt(G::TextStyle, 5, "textBlue", &tw.textBlue),
    SaveInt(G::TextStyle, 6, "textGreen", &tw.textGreen),

    SaveString(G::CursorNames, 0, "cursor.name", &waitCursors[0].name, 2, kCursorStride),

    SaveInt(G::WindowGeometry, 0, "textLeft", &tw.textLeft),
    SaveInt(G::WindowGeometry, 1, "textTop", &tw.textTop),
    SaveInt(G::WindowGeometry, 2, "columns", &tw.columns),
    SaveInt(G::WindowGeometry, 3, "rows", &tw.rows),
    SaveInt(G::WindowGeometry, 4, "glyphWidth", &tw.glyphWidth),
    SaveInt(G::WindowGeometry, 5, "glyphHeight", &tw.glyphHeight),
    SaveInt(G::WindowGeometry, 6, "pitchX", &tw.pitchX),
    SaveInt(G::WindowGeometry, 7, "pitchY", &tw.pitchY),
    SaveInt(G::WindowGeometry, 8, "windowColour", &tw.windowColour),
    SaveInt(G::WindowGeometry, 9, "textSpeed", &tw.textSpeed),
    SaveInt(G::WindowGeometry, 10, "windowLeft", &tw.windowLeft),
    SaveInt(G::WindowGeometry, 11, "windowTop", &tw.windowTop),
    SaveInt(G::WindowGeometry, 12, "windowRight", &tw.windowRight),
    SaveInt(G::WindowGeometry, 13, "windowBottom", &tw.windowBottom),

    SaveString(G::WindowPicture, 0, "windowImageName", &tw.windowImageName),

    SaveBool(G::CursorOffsets, 0, "cursor.relative", &waitCursors[0].relative, 2, kCursorStride),
    SaveInt(G::CursorOffsets, 1, "cursor.offsetX", &waitCursors[0].offsetX, 2, kCursorStride),
    SaveInt(G::CursorOffsets, 2, "cursor.offsetY", &waitCursors[0].offsetY, 2, kCursorStride),

    SaveInt(G::WindowModes, 0, "eraseMode", &tw.eraseMode),
    SaveInt(G::WindowModes, 1, "textMode", &tw.textMode),

    SaveBool(G::HiddenAndLookback, 1, "lookbackOn", &backlog.lookbackOn),

    SaveInt(G::EffectSpeed, 1, "keepOnStandingChange", &tw.keepOnStandingChange),

    // rubyon's flag and operands, then rubyon2's flag.
    SaveInt(G::Ruby, 0, "rubyOn", &rubySettings.rubyOn),
    SaveInt(G::Ruby, 1, "rubyWidth", &rubySettings.rubyWidth),
    SaveInt(G::Ruby, 2, "rubyHeight", &rubySettings.rubyHeight),
    SaveString(G::Ruby, 3, "rubyFace", &rubySettings.rubyFace),
    SaveInt(G::Ruby, 4, "rubyPerLine", &rubySettings.rubyPerLine),

    SaveBool(G::Tags, 0, "tagSet", &backlog.tagSet),
    SaveBool(G::Tags, 2, "committed", &backlog.committed),
    SaveBool(G::Tags, 3, "tagSet", &backlog.tagSet),
};

}  // namespace

// Returns a view of the static table, not a copy.
std::span<const SaveField> TextSaveFields() { return kFields; }
