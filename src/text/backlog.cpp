/*
 * Gathers shown text in a current page until a commit moves it, with its tag, to the end of two
 * lists, from which the oldest entries fall away. Readers count back from the newest entry through
 * one shared lookup. The script commands work on the same global object: some copy pages or tags
 * into script variables, others set the colour, pictures and voice that the viewer uses. The two
 * lists can differ in length, because an empty page commits a tag and no text.
 */
#include "text/backlog.h"

#include <algorithm>

#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/readers.h"
#include "engine/variables.h"
#include "graphics/image_load.h"

Backlog backlog;

void BacklogAddBytes(std::string_view bytes) {
    if (!backlog.lookbackOn) return;
    backlog.committed = false;
    // The inner min keeps the subtraction from wrapping below zero. A page of 4990 bytes takes 9
    // more, and what does not fit is dropped without an error.
    size_t room = kMaxPageBytes - std::min(kMaxPageBytes, backlog.currentPage.size());
    backlog.currentPage.append(bytes.substr(0, room));
}

void BacklogLineFeed() { BacklogAddBytes("\n"); }

void BacklogCommitPage() {
    Backlog& b = backlog;
    // A second commit with nothing added in between does nothing, so it cannot push a further
    // empty tag.
    if (!b.lookbackOn || b.committed) return;
    b.committed = true;
    if (!b.currentPage.empty()) b.pages.push_back(b.currentPage);
    b.tags.push_back(b.currentTag);   // for an empty page too
    b.currentTag.clear();
    b.currentPage.clear();
    b.tagSet = false;
    // One page at most leaves per commit, so lowering maxPages does not shorten a long list at
    // once. A negative limit counts as 0, and a page then leaves in the commit that added it.
    if (b.pages.size() > size_t(std::max(b.maxPages, 0))) {
        b.pages.pop_front();
        if (!b.tags.empty()) b.tags.pop_front();
    }
}

void BacklogSetTag(std::string_view tag) {
    backlog.currentTag.assign(tag.substr(0, kMaxTagBytes));
    backlog.tagSet = true;
}

void FlushBacklog() {
    Backlog& b = backlog;
    b.pages.clear();
    b.tags.clear();
    b.currentPage.clear();
    // Clearing the flag lets the commit below run even if the last page was already committed.
    // With lookback on, that leaves no pages and one tag, the current one.
    b.committed = false;
    BacklogCommitPage();
}

void ResetBacklogForGame() {
    FlushBacklog();
    // With lookback off the commit inside FlushBacklog returns early and leaves the tag, so it is
    // emptied here.
    backlog.currentTag.clear();
}

namespace {

// Returns a reference into the live lists, so a caller that keeps the text copies it before the
// next commit can drop the entry. The static empty string gives the empty case something to refer
// to.
const std::string& NthBack(const std::deque<std::string>& list, const std::string& current, int32_t n) {
    static const std::string empty;
    if (n <= 0) return current;
    if (list.empty()) return empty;
    // With 3 entries, n = 1 gives index 2, and n = 3 or n = 10 gives index 0.
    return list[list.size() - size_t(std::min<int64_t>(n, int64_t(list.size())))];
}

}  // namespace

const std::string& GetPage(int32_t n) { return NthBack(backlog.pages, backlog.currentPage, n); }
const std::string& GetTag(int32_t n) { return NthBack(backlog.tags, backlog.currentTag, n); }

void LoadDefaultScrollPictures() {
    if (backlog.scrollPicturesSet) return;
    // The order is the one MarkPicture counts on: two pictures for up, then two for down, "on"
    // before "off".
    const char* names[4] = {"uoncur.bmp", "uoffcur.bmp", "doncur.bmp", "doffcur.bmp"};
    for (int i = 0; i < 4; ++i) LoadImageOptional(backlog.scrollPicture[i], names[i]);
}

void ResetBacklogDefaults() {
    Backlog& b = backlog;
    b.maxPages = 16;
    b.lookbackColour = 0xFFFF40;
    b.scrollPicturesSet = false;
    b.scrollSprite[0] = b.scrollSprite[1] = -1;
    b.lookbackVoice.clear();
}

namespace {

// Without the line feeds (and, for gettext, the `\` marks); double-byte characters stay whole.
std::string WithoutBytes(const std::string& page, bool backslashes) {
    std::string out;
    out.reserve(page.size());
    for (size_t i = 0; i < page.size(); ++i) {
        unsigned char c = uint8_t(page[i]);
        // The second byte of a CP932 character can equal a backslash, as in 95 5C, so a pair is
        // copied without testing that byte.
        if (IsLeadByte(c) && i + 1 < page.size()) {
            out += page[i];
            out += page[++i];
        } else if (c != '\n' && !(backslashes && c == '\\')) {
            out += page[i];
        }
    }
    return out;
}

// lookbackon
void CmdLookbackon() { backlog.lookbackOn = true; }

// lookbackoff
void CmdLookbackoff() { backlog.lookbackOn = false; }

// lookbackflush
void CmdLookbackflush() { FlushBacklog(); }

// maxkaisoupage n
void CmdMaxkaisoupage() { backlog.maxPages = ReadExpression(); }

// textcommit
void CmdTextcommit() { BacklogCommitPage(); }

// lookbackcolor #rrggbb
void CmdLookbackcolor() {
    SkipBlanks();
    if (PeekByte() != '#')
        ReportError("エラー", Utf8ToCp932("lookbackcolorのパラメータは#rrggbbの色指定です。"));
    backlog.lookbackColour = ReadColor();
}

// lookbackbutton up on, up off, down on, down off
void CmdLookbackbutton() {
    // From here LoadDefaultScrollPictures returns at once and leaves the script's pictures in
    // place.
    backlog.scrollPicturesSet = true;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) ExpectComma();
        std::string name;
        ReadStringExpr(&name);
        LoadImage(backlog.scrollPicture[i], name);
    }
}

// lookbacksp up sprite, down sprite
void CmdLookbacksp() {
    backlog.scrollSprite[0] = ReadExpression();
    ExpectComma();
    backlog.scrollSprite[1] = ReadExpression();
}

// lookbackvoice file
void CmdLookbackvoice() { ReadStringExpr(&backlog.lookbackVoice); }

// gettext $v
void CmdGettext() {
    QueryStrTarget("gettextの引数は文字変数です。") = WithoutBytes(backlog.currentPage, true);
}

// getlog $v, n
void CmdGetlog() {
    std::string& target = QueryStrTarget("getlogの引数は文字変数です。");
    ExpectComma();
    target = GetPage(ReadExpression());
}

// getlogtext $v, n
void CmdGetlogtext() {
    std::string& target = QueryStrTarget("getlogtextの引数は文字変数です。");
    ExpectComma();
    target = WithoutBytes(GetPage(ReadNumber()), false);
}

// gettaglog $v, n
void CmdGettaglog() {
    std::string& target = QueryStrTarget("gettaglogの引数は文字変数です。");
    ExpectComma();
    target = GetTag(ReadExpression());
}

// checkpage %v, n
void CmdCheckpage() {
    int32_t& target = QueryNumTarget("構文エラー", "checkpageの第一引数は数字変数です。");
    ExpectComma();
    int32_t n = ReadExpression();
    // With 3 pages, n = 3 gives 1 and n = 4 gives 0; zero or a negative n gives 1.
    target = int64_t(backlog.pages.size()) >= int64_t(n) ? 1 : 0;
}

}  // namespace

const CommandEntry kBacklogCommandList[] = {
    {"lookbackon", CmdLookbackon},       {"lookbackoff", CmdLookbackoff}, {"lookbackflush", CmdLookbackflush},
    {"maxkaisoupage", CmdMaxkaisoupage}, {"textcommit", CmdTextcommit},   {"lookbackcolor", CmdLookbackcolor},
    {"lookbackbutton", CmdLookbackbutton}, {"lookbacksp", CmdLookbacksp}, {"lookbackvoice", CmdLookbackvoice},
    {"gettext", CmdGettext},             {"getlog", CmdGetlog},           {"getlogtext", CmdGetlogtext},
    {"gettaglog", CmdGettaglog},         {"checkpage", CmdCheckpage},
};
const CommandTable backlogCommands{kBacklogCommandList};
