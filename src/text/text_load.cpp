#include "text/text_load.h"

#include <deque>
#include <string>

#include "archive/resource.h"
#include "engine/byte_io.h"
#include "engine/main_loop.h"
#include "graphics/image_load.h"
#include "text/backlog.h"
#include "text/display.h"
#include "text/text_window.h"
#include "text/waits.h"

namespace {

void WriteList(ByteWriter& out, const std::deque<std::string>& list) {
    out.I32(int32_t(list.size()));
    for (const std::string& s : list) out.String(s);
}

// Each string takes at least its NUL, so a count beyond the bytes left is not a list.
bool ReadList(ByteReader& in, std::deque<std::string>& list) {
    int32_t count;
    if (!in.I32(&count) || count < 0 || size_t(count) > in.Remaining()) return false;
    std::string s;
    for (int32_t i = 0; i < count; ++i) {
        if (!in.String(&s)) return false;
        list.push_back(s);
    }
    return true;
}

// The cursors the save names, or the defaults when it names none; a picture that is not
// there leaves no cursor rather than stopping the load.
void ReloadWaitCursors() {
    static const char* const kDefaults[2] = {":l/3,160,2;cursor0.bmp", ":l/3,160,2;cursor1.bmp"};
    static const char* const kFiles[2] = {"cursor0.bmp", "cursor1.bmp"};
    bool named = !waitCursors[0].name.empty();
    for (int n = 0; n < 2; ++n) {
        WaitCursor& cursor = waitCursors[n];
        if (named && !cursor.name.empty()) LoadImageOptional(cursor.image, cursor.name);
        else if (ResourceExists(kFiles[n])) LoadImageOptional(cursor.image, kDefaults[n]);
        else FreeImage(cursor.image);
    }
    waitState.request = WaitRequest{};
    displaySettings.textButtons.clear();
}

// The page starts empty in a window that is not shown; the next text shows it.
void ReloadTextWindow() {
    ReloadTextWindowPicture();
    ClearTextLayer();
    textCursor.column = textCursor.line = 0;
    textWindow.windowShown = 0;
    textWindow.windowInComposition = 0;
}

const ResetStep kLoadSteps[] = {
    {30, ResetBacklogForGame},   // both lists and the page emptied
    {50, ReloadWaitCursors},     // and the wait request and the text buttons cleared
    {60, ReloadTextWindow},
    // The text buttons once more, and the mark that ends a wait or a statement the load
    // happened in.
    {121,
     [] {
         displaySettings.textButtons.clear();
         waitState.stateReplaced = true;
     }},
};

}  // namespace

std::span<const ResetStep> TextLoadSteps() { return kLoadSteps; }

void WriteBacklogLists(ByteWriter& out) {
    WriteList(out, backlog.pages);
    WriteList(out, backlog.tags);
}

bool ReadBacklogLists(ByteReader& in) {
    backlog.pages.clear();
    backlog.tags.clear();
    if (ReadList(in, backlog.pages) && ReadList(in, backlog.tags)) return true;
    backlog.pages.clear();
    backlog.tags.clear();
    return false;
}
