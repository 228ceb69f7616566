// The text engine: one display statement at a time, character by character, with the
// in-text controls, the automatic line break and the waits.
#include "text/display.h"

#include <algorithm>
#include <cstring>

#include "engine/engine_state.h"
#include "engine/environment_settings.h"
#include "engine/error.h"
#include "engine/labels.h"
#include "engine/main_loop.h"
#include "engine/modal_loop.h"
#include "engine/save_data.h"
#include "engine/variables.h"
#include "graphics/sprites.h"
#include "platform/host.h"
#include "platform/text_conv.h"
#include "text/backlog.h"
#include "text/glyphs.h"
#include "text/kinsoku.h"
#include "text/ruby.h"
#include "text/text_window.h"
#include "text/waits.h"

namespace {
DisplaySettings DefaultSettings() {
    DisplaySettings d;
    d.noLineStart = kDefaultNoLineStart;
    d.noLineEnd = kDefaultNoLineEnd;
    return d;
}
}  // namespace

DisplaySettings displaySettings = DefaultSettings();

// The whole structure is replaced, so the collected text buttons, the next button number and the
// click characters go back to their defaults too.
void ResetDisplayDefaults() { displaySettings = DefaultSettings(); }

namespace {

inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// A group goes from None to Base at `(`, to RubyText at `/` and back to None at `)`.
enum class RubyState { None, Base, RubyText };

// Everything that lives for one statement.
struct Statement {
    // Borrowed from the caller and ended by a zero byte; it must stay valid until the statement
    // ends.
    const unsigned char* s = nullptr;
    size_t i = 0;
    // Nonzero passes over waits, timings and delays, though their characters are still consumed.
    int flag = 0;
    int32_t x = 0, y = 0;
    bool rubyActive = false;
    // Ruby cell size; both stay 0 unless ruby is active for this statement.
    int32_t rw = 0, rh = 0;
    // Set by a click during a delay and cleared at the next wait that is carried out.
    bool restAtOnce = false;
    // Set by `_`: the next character causes no wait of its own through clickStr.
    bool underscore = false;
    // True while nothing has been drawn since a page wait; it keeps the end of the statement from
    // adding a line feed.
    bool pageCleared = false;
    // Fixed when the statement starts: glyphs are drawn without delay and presented together.
    bool instant = false;
    bool drewAny = false;
    bool toLayer = true;   // false: the backlog viewer draws only on the screen
    // The open ruby group.
    RubyState ruby = RubyState::None;
    // The pixel position where the group began, from which the ruby is drawn.
    int32_t gx = 0, gy = 0;
    size_t groupStart = 0;
    // Pixels by which the ruby is wider than its base; half goes before the base and half after
    // it.
    int32_t extra = 0;
    int32_t rubySpan = 0;
    size_t rubyTextStart = 0;
    // The open text button.
    bool buttonOpen = false;
    TextButton button;
    // The text colour from before the button, put back at `>`.
    int32_t savedRed = 0, savedGreen = 0, savedBlue = 0;
};

int32_t SpeedInForce() {
    int32_t speed = textWindow.textSpeed;
    // -1 leaves the choice to the player's setting; an index outside 0 to 2 falls back to the
    // entry at 1.
    if (speed == -1) {
        int32_t index = env.textSpeedIndex;
        speed = displaySettings.textSpeeds[index >= 0 && index <= 2 ? index : 1];
    }
    return speed;
}

// The pixel position of the cursor's cell; `afterBreak` is the placement after an
// automatic break, which differs with per-line ruby.
void PlaceCell(Statement& st, bool afterBreak) {
    const TextWindow& tw = textWindow;
    if (tw.vertical) {
        st.x = tw.textLeft + (tw.columns - textCursor.line - 1) * tw.pitchX;
        st.y = tw.textTop + textCursor.column * tw.pitchY;
        if (st.rubyActive) st.x += tw.glyphWidth - tw.pitchX;
        return;
    }
    st.x = tw.textLeft + textCursor.column * tw.pitchX;
    if (afterBreak && st.rubyActive && rubySettings.rubyPerLine) {
        st.y = tw.textTop + (tw.pitchY + st.rh) * textCursor.line + st.rh;
        return;
    }
    st.y = tw.textTop + textCursor.line * tw.pitchY;
    if (st.rubyActive) {
        st.y += tw.pitchY - tw.glyphHeight;
        if (rubySettings.rubyPerLine) st.y += st.rh;
    }
}

void RepaintWindow() {
    ClipRect r = ClampedWindowRect();
    if (r.left <= r.right && r.top <= r.bottom) PresentDisplay();
}

bool WaitWasInterrupted() {
    // Only stateReplaced is cleared here; the other two flags stay set for the code that acts on
    // them.
    if (!waitState.waitInterrupted && !engine.resetAtNextCommand && !waitState.stateReplaced) return false;
    waitState.stateReplaced = false;
    return true;
}

// A wait point of textgosub: the subroutine runs instead of the wait, and the rest of
// the statement is read again from the script after it returns.
void EnterTextGosub(bool page) {
    DisplaySettings& d = displaySettings;
    d.textExecPending = true;
    d.textExecPage = page;
    // Tested before the push, so that a full stack is reported and not written past.
    if (control.callDepth >= kCallStackSize - 1)
        ReportError("スタックエラー", Utf8ToCp932("textgosub処理のせいでスタックが溢れました。"));
    // The subroutine returns to engine.scriptPos, which must therefore already stand at the text
    // still to be shown. ShowCharacter moves it back for that reason before a wait caused by
    // clickStr.
    PushReturn(engine.scriptPos);
    d.textExecLineEnd = engine.scriptText[engine.scriptPos] == '\n';
    savePoint.on = false;
    JumpToLabel(lineReading.textgosubLabel);
}

// The script position of the wait just met (st.i is past it) when the statement is the
// main loop's copy of the line from there on; -1 when it cannot be found there (text
// put in from a variable, a statement not from the script).
int32_t WaitCharPosition(const Statement& st) {
    if (st.i == 0) return -1;
    const char* rest = reinterpret_cast<const char*>(st.s + st.i);
    // The main loop adds the waits of linepage and linepage2 after the line's own text.
    int32_t added = (lineReading.linepage ? 1 : 0) + (lineReading.linepage2 ? 1 : 0);
    // With 4 bytes left, none added and scriptPos at 20, the wait stands at 20 - 4 - 1 = 15. At a
    // wait that linepage itself added, the count becomes -1 and the answer is -1.
    int32_t fromScript = int32_t(std::strlen(rest)) - added;
    int32_t at = engine.scriptPos - fromScript - 1;
    if (fromScript < 0 || at < 0 || at >= engine.scriptLength) return -1;
    const char* script = engine.scriptText.data();
    // The position is only an estimate until the wait character and all the text after it match
    // the script.
    if (script[at] != char(st.s[st.i - 1]) || std::memcmp(script + at + 1, rest, size_t(fromScript)) != 0) return -1;
    return at;
}

// Runs the click wait with wait cursor n placed for the next cell.
void RunCursorWait(Statement& st, int n) {
    PlaceWaitCursor(n, st.x, st.y);
    // The resume position has to be in the request before ClickWait starts.
    waitState.request.resumePosition = WaitCharPosition(st);
    ClickWait();
}

// `@`; true when the statement ends here.
bool ClickWaitPoint(Statement& st) {
    // A latched page skip passes click waits until the next page wait clears it.
    if (st.flag != 0 || waitState.pageSkipLatch) return false;
    // Instant text has not been presented yet, so it is shown now, before the player is asked to
    // wait.
    if (st.instant) RepaintWindow();
    if (env.clickPageMode || textWindow.textMode == 0) return false;
    // A click during a delay hurries the text only as far as this wait; after it the delays apply
    // again.
    st.restAtOnce = false;
    if (lineReading.textgosub) {
        EnterTextGosub(false);
        return true;
    }
    RunCursorWait(st, 0);
    return WaitWasInterrupted();
}

// `\`; true when the statement ends here.
bool PageWaitPoint(Statement& st) {
    // The latch ends here and a requested change of writing direction takes effect, even when the
    // wait itself is passed over.
    waitState.pageSkipLatch = false;
    textWindow.vertical = textWindow.verticalRequested;
    if (st.flag != 0 || textWindow.textMode == 0) return false;
    if (st.instant) RepaintWindow();
    st.restAtOnce = false;
    if (lineReading.textgosub) {
        EnterTextGosub(true);
        return true;
    }
    RunCursorWait(st, 1);
    // An interrupted wait returns before the commit, so the page stays current and the cursor
    // keeps its place.
    if (WaitWasInterrupted()) return true;
    BacklogCommitPage();
    StartNewPage();
    // The pixel position is derived from the text cursor, so it has to be worked out again once
    // the new page has begun.
    PlaceCell(st, false);
    st.pageCleared = true;
    return false;
}

// The decimal digits at i (none: 0); i moves past them.
int32_t ReadDigits(Statement& st) {
    int64_t v = 0;
    while (IsDigit(st.s[st.i])) {
        // Digits met after the value has reached 1000000000 are not added but are still consumed,
        // so i ends past the whole number.
        if (v < 1000000000) v = v * 10 + (st.s[st.i] - '0');
        ++st.i;
    }
    return int32_t(v);
}

// Anything that is not a hex digit counts as 0, so a malformed colour gives some colour and no
// error.
int HexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

void SetTextColour(int32_t rgb) {
    textWindow.textRed = (rgb >> 16) & 0xFF;
    textWindow.textGreen = (rgb >> 8) & 0xFF;
    textWindow.textBlue = rgb & 0xFF;
}

// `!w`, `!d`, `!s`.
void InTextTiming(Statement& st) {
    unsigned char kind = st.s[st.i + 1];
    if (kind != 'w' && kind != 'd' && kind != 's') {
        ++st.i;   // the `!` alone is dropped
        return;
    }
    st.i += 2;
    if (kind == 's' && st.s[st.i] == 'd') {
        ++st.i;
        // -1 hands the speed back to the player's setting through SpeedInForce.
        if (st.flag == 0) textWindow.textSpeed = displaySettings.textSpeedDialogMode ? displaySettings.textSpeeds[0] : -1;
        return;
    }
    int32_t n = ReadDigits(st);
    // The number has been read by now, so its digits are not taken for text when the timing is
    // ignored.
    if (st.flag != 0) return;
    // st.instant does not change here: `!s0` in a delayed statement makes each delay end at once,
    // while a slower speed in an instant statement first shows in the next one.
    if (kind == 's') textWindow.textSpeed = n;
    else TimedWait(n, kind == 'd');
}

[[noreturn]] void BraceError() { ReportError("エラー", Utf8ToCp932("表示文中の{}の指定が間違っています。")); }

// `{` entries `}`: variable assignments, nothing drawn.
void VariableAssignments(Statement& st) {
    // For `{$3,abc,%4,-12}` string variable 3 becomes abc and numeric variable 4 becomes -12. The
    // assignments are made whatever st.flag is.
    const unsigned char* s = st.s;
    size_t& i = st.i;
    ++i;
    for (;;) {
        while (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r') ++i;
        unsigned char c = s[i];
        if (c == '}') {
            ++i;
            return;
        }
        // The end of the text fails this test too, so a brace that is never closed is reported.
        if (c != '$' && c != '%') BraceError();
        ++i;
        if (!IsDigit(s[i])) BraceError();
        int32_t n = ReadDigits(st);
        while (s[i] == ' ' || s[i] == '\t') ++i;
        if (s[i] != ',') BraceError();
        ++i;
        if (c == '$') {
            std::string text;
            while (s[i] != ',' && s[i] != '}' && s[i] != '\0') {
                // The second byte of a double-byte character can equal `}`, so the pair is taken
                // together.
                if (IsLeadByte(s[i]) && s[i + 1] != '\0') text += char(s[i++]);
                text += char(s[i++]);
            }
            StrVar(n) = text;
        } else {
            while (s[i] == ' ' || s[i] == '\t') ++i;
            bool negative = s[i] == '-';
            if (s[i] == '-' || s[i] == '+') ++i;
            int32_t value = ReadDigits(st);
            NumVar(n) = negative ? -value : value;
            while (s[i] != ',' && s[i] != '}' && s[i] != '\0') ++i;
        }
        if (s[i] == ',') ++i;
        else if (s[i] != '}') BraceError();
    }
}

// `<` [number] text `>`: the start of a text button.
void ButtonStart(Statement& st) {
    DisplaySettings& d = displaySettings;
    ++st.i;
    int32_t number;
    if (IsDigit(st.s[st.i])) {
        number = ReadDigits(st);
        d.nextButtonNumber = number;
    } else {
        // With textButtonStart 1 and a negative nextButtonNumber, buttons without a number get 1,
        // 2, 3 and so on.
        number = d.nextButtonNumber < 0 ? d.textButtonStart : d.nextButtonNumber;
        d.nextButtonNumber = number + 1;
    }
    st.button = TextButton{};
    st.button.number = number;
    st.button.left = st.x;
    st.button.top = st.y;
    // Copies the label without moving st.i, so the main loop still draws the same characters, now
    // in the link colour.
    for (size_t p = st.i; st.s[p] != '>' && st.s[p] != '\0' && st.button.text.size() + 2 <= kMaxButtonText; p += 2) {
        st.button.text += char(st.s[p]);
        if (st.s[p + 1] == '\0' || st.s[p + 1] == '>') break;
        st.button.text += char(st.s[p + 1]);
    }
    // A second `<` before `>` must not save the link colour as the colour to go back to.
    if (!st.buttonOpen) {
        st.savedRed = textWindow.textRed;
        st.savedGreen = textWindow.textGreen;
        st.savedBlue = textWindow.textBlue;
    }
    st.buttonOpen = true;
    SetTextColour(d.linkColour);
}

void ButtonEnd(Statement& st) {
    ++st.i;
    if (!st.buttonOpen) return;
    const TextWindow& tw = textWindow;
    st.buttonOpen = false;
    st.button.right = st.x - 1;
    // When the label filled its line, the automatic break has put x back at the left edge, so the
    // button is extended to the end of the line.
    if (st.button.right < tw.textLeft) st.button.right = tw.textLeft + tw.columns * tw.pitchX - 1;
    textWindow.textRed = st.savedRed;
    textWindow.textGreen = st.savedGreen;
    textWindow.textBlue = st.savedBlue;
    // Beyond the limit the label stays on the screen as text but is no button.
    if (displaySettings.textButtons.size() < kMaxTextButtons) displaySettings.textButtons.push_back(st.button);
}

// `(`: the group's start, and room for a ruby wider than its base.
void RubyOpen(Statement& st) {
    const TextWindow& tw = textWindow;
    const unsigned char* s = st.s;
    size_t p = st.i;
    size_t slash = p + 1;
    while (s[slash] != '/' && s[slash] != '\0') slash += (IsLeadByte(s[slash]) && s[slash + 1] != '\0') ? 2 : 1;
    size_t close = slash;
    if (s[close] == '/') {
        ++close;
        while (s[close] != ')' && s[close] != '\0') close += (IsLeadByte(s[close]) && s[close + 1] != '\0') ? 2 : 1;
    }
    // Two bytes make a character: two base characters span 4 bytes and give nb = 2, three ruby
    // characters span 6 and give nr = 3.
    int32_t nb = int32_t((slash - p - 1) / 2);
    int32_t nr = s[slash] == '/' ? int32_t((close - slash - 1) / 2) : 0;
    st.ruby = RubyState::Base;
    st.groupStart = p;
    st.gx = st.x;
    st.gy = st.y;
    // The ruby marks are recorded along with the text, so the viewer can draw the ruby again from
    // the page.
    BacklogAddBytes("(");
    if (tw.vertical) {
        int32_t e = nr * st.rh - nb * tw.glyphHeight;
        st.extra = e > 0 ? e : 0;
        st.y += st.extra / 2;
    } else {
        int32_t extent = nr * st.rw;
        int32_t lineEnd = tw.textLeft + tw.columns * tw.pitchX;
        // The ruby fits over its base, so no room is added. The group moves to a new line if the
        // base and one more cell would reach the line's end.
        if (extent <= nb * tw.pitchX) {
            if (st.x + (nb + 1) * tw.pitchX >= lineEnd) {
                AutoNewline();
                PlaceCell(st, true);
                st.gx = st.x;
                st.gy = st.y;
            }
            st.extra = 0;
        } else if (st.x + tw.pitchX + extent < lineEnd) {
            // Five ruby characters of width 12 over two glyphs of 24 give 60 - 48 = 12 extra
            // pixels, and the base starts 6 further in.
            st.extra = extent - nb * tw.glyphWidth;
            st.x += st.extra / 2;
        } else {
            AutoNewline();
            PlaceCell(st, true);
            // The break moved the cell, so the group's start is taken again; otherwise the ruby
            // would be drawn on the line above.
            st.gx = st.x;
            st.gy = st.y;
            st.extra = extent - nb * tw.glyphWidth;
            st.x = st.gx + st.extra / 2;
        }
    }
    ++st.i;
}

void RubyClose(Statement& st) {
    TextWindow& tw = textWindow;
    std::string rubyText(reinterpret_cast<const char*>(st.s + st.rubyTextStart), st.i - st.rubyTextStart);
    if (rubyText.size() > kMaxRubyText) rubyText.resize(kMaxRubyText);
    BacklogAddBytes(")");
    // The cursor advances by whole cells of the added room; less than one pitch leaves the column
    // unchanged.
    if (tw.pitchX != 0) textCursor.column += st.extra / tw.pitchX;
    // The second half of the room goes after the base, so that the following text clears the ruby.
    if (tw.vertical) st.y += st.extra / 2;
    else st.x += st.extra / 2;
    if (st.rubyActive)
        DrawRuby(st.gx, st.gy, rubyText, st.rubySpan, st.toLayer, tw.textRed, tw.textGreen, tw.textBlue);
    st.extra = 0;
    st.ruby = RubyState::None;
    ++st.i;
}

// The player clicked during the character delay.
bool ClickedDuringDelay(bool handled) {
    // leftClicked counts only with a message handled in this turn; a held skip key counts without
    // one.
    if (handled && input.leftClicked) return true;
    if (SkipKeyHeld()) return true;
    // A character message leaves its code in pointerX.
    return handled && input.lastMessage == MsgType::Char && input.pointerX == Key::Enter;
}

void CharacterDelay(Statement& st, uint32_t t0) {
    if (st.flag != 0 || st.instant || waitState.pageSkipLatch) return;
    uint32_t deadline = t0 + uint32_t(SpeedInForce());
    ModalLoop loop;
    // The signed difference stays right when the millisecond counter wraps.
    while (int32_t(host->NowMs() - deadline) < 0) {
        if (st.restAtOnce || input.skipMode || !loop.Turn(5)) return;
        if (ClickedDuringDelay(loop.handled)) {
            // With clickSkipPage the click also passes the click waits up to the next page wait.
            if (waitState.clickSkipPage) waitState.pageSkipLatch = true;
            st.restAtOnce = true;
            return;
        }
        loop.Animate();
    }
}

// What follows the character at i: the next two-byte characters (at most 128 bytes
// are examined) and whether a wait stands before the first of them.
struct LookAhead {
    // Points into the statement's own bytes, so it is good only while they are.
    const unsigned char* chars[64];
    int count = 0;
    bool waitFollows = false;
};

void ScanAhead(const unsigned char* s, size_t from, LookAhead* la) {
    size_t end = from + 128;
    for (size_t p = from; p < end && s[p] != '\0' && la->count < 64;) {
        if (IsLeadByte(s[p])) {
            if (s[p + 1] == '\0') break;
            la->chars[la->count++] = s + p;
            p += 2;
            continue;
        }
        // A wait counts only before the first character found. Other single bytes, such as those
        // of in-text controls, are stepped over one at a time.
        if ((s[p] == '@' || s[p] == '\\') && la->count == 0) la->waitFollows = true;
        ++p;
    }
}

// One character (two bytes); true when the statement ends here.
bool ShowCharacter(Statement& st) {
    TextWindow& tw = textWindow;
    DisplaySettings& d = displaySettings;
    const unsigned char* c = st.s + st.i;
    if (st.ruby == RubyState::RubyText) {
        size_t n = (IsLeadByte(c[0]) && c[1] != '\0') ? 2 : 1;
        // Ruby text is recorded and stepped over here; RubyClose draws it in one piece.
        BacklogAddBytes(std::string_view(reinterpret_cast<const char*>(c), n));
        st.i += n;
        return false;
    }
    if (tw.textMode == 0) ReportError("エラー！", Utf8ToCp932("textmodeが非表示設定なのに文字を書こうとしました。"));
    // The whole glyph must lie inside both the screen and the window, or the script stops with an
    // error.
    if (st.x < 0 || st.y < 0 || st.x + tw.glyphWidth >= engine.screenWidth ||
        st.y + tw.glyphHeight >= engine.screenHeight || st.x < tw.windowLeft || st.y < tw.windowTop ||
        st.x + tw.glyphWidth >= tw.windowRight || st.y + tw.glyphHeight >= tw.windowBottom)
        ReportError("エラー！", Utf8ToCp932("文字がウィンドウからはみ出ました"));
    // Half a character at the end finishes the statement, with no line feed added.
    if (c[0] == '\0' || c[1] == '\0') return true;
    std::string_view ch(reinterpret_cast<const char*>(c), 2);
    BacklogAddBytes(ch);
    uint32_t t0 = 0;
    // Read before the drawing, so the time that takes is part of the delay and does not add to it.
    if (!st.instant && !input.skipMode) t0 = host->NowMs();
    if (st.instant) {
        DrawTextGlyphInto(DisplaySurface(), st.toLayer, ch, st.x, st.y);
    } else {
        DrawTextGlyph(ch, st.x, st.y);
    }
    st.drewAny = true;
    CharacterDelay(st, t0);

    LookAhead la;
    ScanAhead(st.s, st.i + 2, &la);
    if (tw.vertical) st.y += tw.pitchY;
    else st.x += tw.pitchX;
    ++textCursor.column;

    int k = 0;
    while (!d.kinsokuOff && la.count >= k + 2) {
        // k counts the coming characters that must stay joined to the one after them, because it
        // may not start a line or they may not end one.
        if (InKinsokuSet(d.noLineEnd, la.chars[k]) || InKinsokuSet(d.noLineStart, la.chars[k + 1])) ++k;
        else break;
    }
    // Tests the cell k places ahead against the last one. With 20 columns, the next cell at column
    // 19 and k = 1, 19 + 1 exceeds 19, so both characters move down together.
    bool breakLine = tw.vertical ? st.y + k * tw.pitchY > tw.textTop + (tw.rows - 1) * tw.pitchY
                                 : st.x + k * tw.pitchX > tw.textLeft + (tw.columns - 1) * tw.pitchX;
    if (breakLine) {
        AutoNewline();
        PlaceCell(st, true);
    }
    // The wait points below expect i to be past the character, as WaitCharPosition looks at the
    // byte before it.
    st.i += 2;

    if (!d.clickStr.empty()) {
        // In a run of such characters only the last one waits, and an explicit `@` or `\` right
        // after it takes the place of this wait.
        bool runContinues = la.count > 0 && InKinsokuSet(d.clickStr, la.chars[0]);
        if (!runContinues && !la.waitFollows && !st.underscore && InKinsokuSet(d.clickStr, c)) {
            st.underscore = false;
            bool page = textCursor.line >= tw.rows - lineReading.linepage2Margin;
            if (lineReading.textgosub) {
                // The main loop has passed the rest; it is read again after the subroutine.
                engine.scriptPos -= int32_t(std::strlen(reinterpret_cast<const char*>(st.s + st.i)));
                if (engine.scriptPos < 0) engine.scriptPos = 0;
            }
            // Returning here skips the reset below, so pageCleared stays true after a page wait.
            return page ? PageWaitPoint(st) : ClickWaitPoint(st);
        }
    }
    st.pageCleared = false;
    st.underscore = false;
    return false;
}

}  // namespace

void HardNewline() {
    TextWindow& tw = textWindow;
    // Recorded because the script made this line end; without an indent, automatic breaks are not
    // recorded and arise again when the viewer lays out the page.
    BacklogLineFeed();
    ++textCursor.line;
    textCursor.column = 0;
    if (textCursor.line == tw.rows) ReportError("エラー", Utf8ToCp932("文字が枠をはみ出してしまいました。"));
}

void AutoNewline() {
    TextWindow& tw = textWindow;
    ++textCursor.line;
    textCursor.column = 0;
    if (textCursor.line == tw.rows) ReportError("エラー", Utf8ToCp932("文字が枠をはみ出してしまいました。"));
    if (tw.indent > 0) {
        BacklogLineFeed();
        // The indent is recorded as full-width spaces after a line feed, so the viewer shows the
        // same shape; on the screen the cursor just skips those cells.
        for (int32_t n = 0; n < tw.indent; ++n) BacklogAddBytes("\x81\x40");
        textCursor.column = tw.indent;
    }
}

namespace {

void ShowStatement(const char* text, int flag, bool viewer) {
    TextWindow& tw = textWindow;
    Statement st;
    st.s = reinterpret_cast<const unsigned char*>(text);
    st.flag = flag;
    st.toLayer = !viewer;
    // With ruby per line alone, a line without `(` leaves no room for ruby.
    st.rubyActive = rubySettings.rubyOn || (rubySettings.rubyPerLine && std::strchr(text, '(') != nullptr);
    if (st.rubyActive) {
        st.rw = RubyWidth();
        st.rh = RubyHeight();
    }
    // The direction changes only at the top of a page, so one page does not mix both.
    if (textCursor.column == 0 && textCursor.line == 0) tw.vertical = tw.verticalRequested;
    waitState.stateReplaced = false;
    displaySettings.textExecLineEnd = false;
    waitState.autoStatementLength = int32_t(std::strlen(text) / 2);
    PlaceCell(st, false);
    ClipRect r = ClampedWindowRect();
    // A window that lies wholly off the screen shows nothing, and the text is not recorded either.
    if (r.left > r.right || r.top > r.bottom) return;
    if (!tw.windowShown && !viewer) ShowTextWindow();
    st.instant = viewer || tw.textSpeed == 0 || (tw.textSpeed == -1 && SpeedInForce() == 0);

    for (;;) {
        // Each branch must move st.i on or return, or the loop would never end.
        unsigned char c = st.s[st.i];
        if (c == '\0') break;
        // Inside ruby text the control characters have no meaning; only `)` ends it.
        if (st.ruby == RubyState::RubyText && c != ')') {
            ShowCharacter(st);
            continue;
        }
        switch (c) {
        case '\t':
        case ' ': ++st.i; continue;
        case '@':
            ++st.i;
            if (ClickWaitPoint(st)) return;
            continue;
        case '\\':
            ++st.i;
            if (PageWaitPoint(st)) return;
            continue;
        case '!': InTextTiming(st); continue;
        case '#': {
            int32_t rgb = 0;
            size_t n = 1;
            // Takes up to six digits and stops at the end of the text, so `#F` there gives
            // 0x00000F.
            for (; n <= 6 && st.s[st.i + n] != '\0'; ++n) rgb = rgb << 4 | HexValue(st.s[st.i + n]);
            SetTextColour(rgb);
            st.i += n;
            continue;
        }
        case '&': {
            ++st.i;
            int32_t n = ReadDigits(st);
            if (n >= 0 && n < 256) SetTextColour(tw.colourTable[n]);
            continue;
        }
        case '_':
            st.underscore = true;
            ++st.i;
            // An explicit wait right after `_` is dropped with it, and the flag still holds for
            // the next character.
            if (st.s[st.i] == '@' || st.s[st.i] == '\\') ++st.i;
            continue;
        case '{': VariableAssignments(st); continue;
        case '<': ButtonStart(st); continue;
        case '>': ButtonEnd(st); continue;
        case '(': RubyOpen(st); continue;
        case '/':
            if (st.ruby == RubyState::Base) {
                BacklogAddBytes("/");
                // The distance includes the `(`: two base characters at pitch 24 give 5 * 24 / 2 =
                // 60 pixels, plus the extra room.
                st.rubySpan = int32_t(((st.i - st.groupStart) * size_t(tw.pitchX)) / 2) + st.extra;
                st.ruby = RubyState::RubyText;
                st.rubyTextStart = ++st.i;
                continue;
            }
            if (st.s[st.i + 1] != '\0')
                ReportError("エラー", Utf8ToCp932("表示文中の、/の次は改行文字でなければなりません。"));
            if (st.instant && st.drewAny) RepaintWindow();
            // A closing `/` ends the statement without a line feed, so the next statement goes on
            // in the same line.
            return;
        case ')':
            if (st.ruby == RubyState::RubyText) RubyClose(st);
            else ++st.i;   // closes no group: dropped
            continue;
        default:
            if (ShowCharacter(st)) return;
            continue;
        }
    }
    // At column 0 an automatic break has just begun a new line, and a second feed would leave it
    // blank.
    if (!st.pageCleared && textCursor.column != 0) HardNewline();
    if (st.instant && st.drewAny) RepaintWindow();
}

}  // namespace

void ShowDisplayStatement(const char* text, int flag) { ShowStatement(text, flag, false); }

void ShowBacklogPage(std::string_view page, int32_t colour) {
    TextWindow& tw = textWindow;
    const TextCursor cursor = textCursor;
    const int32_t red = tw.textRed, green = tw.textGreen, blue = tw.textBlue;
    const bool recording = backlog.lookbackOn;
    // Must come before the first line is drawn, as ShowStatement records what it shows.
    backlog.lookbackOn = false;   // what the viewer shows is not a page of its own
    tw.textRed = colour >> 16 & 0xFF;
    tw.textGreen = colour >> 8 & 0xFF;
    tw.textBlue = colour & 0xFF;
    textCursor = TextCursor{};
    std::string line;
    // For "A", an empty line and "B", each text line ends its own line in ShowStatement and the
    // empty one gets a feed here. Nothing is added for the empty rest after a final line feed.
    for (size_t start = 0; start <= page.size();) {
        size_t end = std::min(page.find('\n', start), page.size());
        line.assign(page.substr(start, end - start));
        if (line.empty() && end < page.size()) HardNewline();
        else if (!line.empty()) ShowStatement(line.c_str(), 1, true);
        start = end + 1;
    }
    // The cursor, colour and recording go back as they were, so the script's own page continues
    // where it stopped.
    textCursor = cursor;
    tw.textRed = red;
    tw.textGreen = green;
    tw.textBlue = blue;
    backlog.lookbackOn = recording;
}

void SetCurrentTag(std::string_view tag) { BacklogSetTag(tag); }

// The character sets a script has chosen are kept; only the switch goes back.
void ResetKinsokuForGame() { displaySettings.kinsokuOff = false; }

void ResetDisplayForGame() {
    // The cursor has to be at the origin for the next statement to take up a requested writing
    // direction.
    textCursor.column = textCursor.line = 0;
    displaySettings.textButtons.clear();
    waitState.request = WaitRequest{};
}
