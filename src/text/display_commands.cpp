// The commands that tune display statements: clickstr, kinsoku, textgosub, the cursor,
// the text speed and puttext.
#include <string>

#include "engine/dispatcher.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/game_reset.h"
#include "engine/main_loop.h"
#include "engine/readers.h"
#include "engine/variables.h"
#include "graphics/composition.h"
#include "text/backlog.h"
#include "text/display.h"
#include "text/text_window.h"
#include "text/waits.h"

namespace {

// Whole two-byte characters only, so that a cut never splits one.
void Limit(std::string& s, size_t bytes) {
    // An odd limit is rounded down to even: 255 cuts to 254 bytes, 511 to 510. A string within the
    // limit is left as it is.
    if (s.size() > bytes) s.resize(bytes & ~size_t(1));
}

// A numeric-variable operand: `%` and a number.
int32_t ReadVariableNumber(const char* message) {
    SkipBlanks();
    if (PeekByte() != '%') ReportError("構文エラー", Utf8ToCp932(message));
    ++engine.scriptPos;
    int32_t n = ReadNumber();
    NumVar(n);
    return n;
}

// clickstr characters, lines
void CmdClickstr() {
    ReadStringExpr(&displaySettings.clickStr);
    Limit(displaySettings.clickStr, kMaxClickStr);
    ExpectComma();
    // linepage2 sets this same field, so the later command wins. Unlike linepage2, clickstr leaves
    // the mode flag alone.
    lineReading.linepage2Margin = ReadExpression();
}

// linepage
void CmdLinepage() { lineReading.linepage = true; }

// linepage2 lines
void CmdLinepage2() {
    lineReading.linepage2 = true;
    lineReading.linepage2Margin = ReadExpression();
}

// kinsoku on|off
void CmdKinsoku() {
    SkipBlanks();
    std::string word;
    ReadToken(&word);
    if (word == "on") displaySettings.kinsokuOff = false;
    else if (word == "off") displaySettings.kinsokuOff = true;
    else ReportError("エラー", Utf8ToCp932("kinsoku命令にはonかoffを指定してください。"));
}

void ReadKinsokuPair(std::string* noStart, std::string* noEnd) {
    ReadStringExpr(noStart);
    ExpectComma();
    ReadStringExpr(noEnd);
}

// setkinsoku no-line-start, no-line-end
void CmdSetkinsoku() {
    DisplaySettings& d = displaySettings;
    ReadKinsokuPair(&d.noLineStart, &d.noLineEnd);
    Limit(d.noLineStart, kMaxKinsokuSet);
    Limit(d.noLineEnd, kMaxKinsokuSet);
}

// addkinsoku no-line-start, no-line-end
void CmdAddkinsoku() {
    DisplaySettings& d = displaySettings;
    std::string start, end;
    ReadKinsokuPair(&start, &end);
    // Appending comes before the cut, so a nearly full set keeps its old characters and loses the
    // tail of the new ones. With 508 bytes stored, three more characters make 514, the cut leaves
    // 510, and just the first of the three stays.
    d.noLineStart += start;
    d.noLineEnd += end;
    Limit(d.noLineStart, kMaxKinsokuSet);
    Limit(d.noLineEnd, kMaxKinsokuSet);
}

// zenkakko
void CmdZenkakko() { lineReading.zenkakko = true; }

// textgosub *label
void CmdTextgosub() {
    SkipBlanks();
    ReadLabel(&lineReading.textgosubLabel);
    lineReading.textgosub = true;
}

// pretextgosub *label
void CmdPretextgosub() {
    SkipBlanks();
    ReadLabel(&lineReading.pretextgosubLabel);
    lineReading.pretextgosub = true;
}

// texec
void CmdTexec() {
    DisplaySettings& d = displaySettings;
    // A request is served once: the flag drops before the work, so a second texec without a new
    // request does nothing. A page end takes precedence over a line end, and a line end at column
    // 0 adds no line feed, which would leave an empty line.
    if (!d.textExecPending) return;
    d.textExecPending = false;
    if (d.textExecPage) {
        textCursor.column = textCursor.line = 0;
        BacklogCommitPage();
        StartNewPage();
    } else if (d.textExecLineEnd && textCursor.column != 0) {
        HardNewline();
    }
}

// br
void CmdBr() { HardNewline(); }

// locate column, line
void CmdLocate() {
    int32_t column = ReadExpression();
    ExpectComma();
    int32_t line = ReadExpression();
    textCursor.column = column;
    textCursor.line = line;
}

// indent n
void CmdIndent() { textWindow.indent = ReadExpression(); }

// tateyoko n
void CmdTateyoko() {
    int32_t n = ReadExpression();
    textWindow.verticalRequested = n;
    // This command switches the direction in use only while the cursor is home, since a page
    // already begun would otherwise mix two directions. Elsewhere just the request is kept.
    if (textCursor.column == 0 && textCursor.line == 0) textWindow.vertical = n;
}

// puttext string
void CmdPuttext() {
    std::string text;
    ReadStringExpr(&text);
    ShowDisplayStatement(text.c_str(), 0);
    if (engine.resetAtNextCommand) GameStartReset();
}

// textclear
void CmdTextclear() { TextClear(); }

}  // namespace

void TextClear() {
    TextWindow& tw = textWindow;
    BacklogCommitPage();
    textCursor.column = textCursor.line = 0;
    ClearTextLayer();
    // DrawPlainChar takes pageFontName, so storing a new textFontName does not by itself alter the
    // plain characters of the current page; the copy made here brings it into use.
    tw.pageFontName = tw.textFontName;
    if (tw.windowShown) {
        ClipRect r = ClampedWindowRect();
        // Plain characters may be painted up to 2 pixels beyond the window's right and bottom, so
        // the redraw covers them too. The edges are inclusive: on a screen 640 wide, a right edge
        // of 638 becomes 640 and is brought back to 639.
        r.right += 2;
        r.bottom += 2;
        if (r.right > engine.screenWidth - 1) r.right = engine.screenWidth - 1;
        if (r.bottom > engine.screenHeight - 1) r.bottom = engine.screenHeight - 1;
        Compose(&r);
        ShowWithEffect(r, false);
        tw.windowShown = tw.windowInComposition = 1;
    }
}

namespace {

// textspeed ms
void CmdTextspeed() { textWindow.textSpeed = ReadExpression(); }

// textspeeddefault
void CmdTextspeeddefault() {
    // Entry 0 is the slow speed, 40 unless defaultspeed has replaced it. Outside dialog mode the
    // field gets -1 rather than a delay.
    textWindow.textSpeed = displaySettings.textSpeedDialogMode ? displaySettings.textSpeeds[0] : -1;
}

// defaultspeed slow, normal, fast
void CmdDefaultspeed() {
    for (int k = 0; k < 3; ++k) {
        if (k > 0) ExpectComma();
        displaySettings.textSpeeds[k] = ReadExpression();
    }
}

// settextspeed min, max
void CmdSettextspeed() {
    displaySettings.speedDialogMin = ReadExpression();
    ExpectComma();
    displaySettings.speedDialogMax = ReadExpression();
}

// getcursorpos %x, %y
void CmdGetcursorpos() {
    const char* message = "getcurposの第１，２引数は数字変数です。";
    // Both variable numbers are read before either result is written; if the script names one
    // variable twice, y is what remains.
    int32_t vx = ReadVariableNumber(message);
    ExpectComma();
    int32_t vy = ReadVariableNumber(message);
    const TextWindow& tw = textWindow;
    if (tw.vertical) {
        NumVar(vx) = tw.textLeft + (tw.columns - textCursor.line - 1) * tw.pitchX;
        NumVar(vy) = tw.textTop + textCursor.column * tw.pitchY;
    } else {
        NumVar(vx) = tw.textLeft + textCursor.column * tw.pitchX;
        NumVar(vy) = tw.textTop + textCursor.line * tw.pitchY;
    }
}

// getnextline %x, %y
void CmdGetnextline() {
    const char* message = "getnextlineの第１，２引数は数字変数です。";
    int32_t vx = ReadVariableNumber(message);
    ExpectComma();
    int32_t vy = ReadVariableNumber(message);
    NumVar(vx) = textWindow.textLeft;
    NumVar(vy) = textWindow.textTop + (textCursor.line + 1) * textWindow.pitchY;
}

}  // namespace

void ResetPageButtons() {
    displaySettings.textButtons.clear();
    displaySettings.nextButtonNumber = displaySettings.textButtonStart;
    waitState.pageSkipLatch = false;
}

// The handlers sit in unnamed namespaces, so other files reach them through these rows.
const CommandEntry kDisplayCommandList[] = {
    {"clickstr", CmdClickstr},
    {"linepage", CmdLinepage},
    {"linepage2", CmdLinepage2},
    {"kinsoku", CmdKinsoku},
    {"setkinsoku", CmdSetkinsoku},
    {"addkinsoku", CmdAddkinsoku},
    {"zenkakko", CmdZenkakko},
    {"textgosub", CmdTextgosub},
    {"pretextgosub", CmdPretextgosub},
    {"texec", CmdTexec},
    {"br", CmdBr},
    {"locate", CmdLocate},
    {"indent", CmdIndent},
    {"tateyoko", CmdTateyoko},
    {"puttext", CmdPuttext},
    {"textclear", CmdTextclear},
    {"textspeed", CmdTextspeed},
    {"textspeeddefault", CmdTextspeeddefault},
    {"defaultspeed", CmdDefaultspeed},
    {"settextspeed", CmdSettextspeed},
    {"getcursorpos", CmdGetcursorpos},
    {"getnextline", CmdGetnextline},
};
const CommandTable displayCommands{kDisplayCommandList};
