// The commands that move control: goto, gosub, return, for, next, break,
// noreturn, jumpf, jumpb, skip, tablegoto, defsub, getparam, rgosub, end, reset,
// definereset and game. (if and notif are in conditions.cpp.)
#include <cstring>

#include "engine/dispatcher.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/game_reset.h"
#include "engine/labels.h"
#include "engine/readers.h"
#include "engine/roles.h"
#include "engine/variables.h"

namespace {

inline char Byte() { return engine.scriptText[engine.scriptPos]; }

// Reused label buffer of the jump commands.
std::string label;

const char kReturnMismatch[] = "returnとgosub文が正しく対応していません。";
const char kBreakMismatch[] = "break文とfor文が正しく対応していません。";
const char kForSyntax[] = "for文の書式が違います。for %変数番号=数字 to 数字 (step 数字)です。";

[[noreturn]] void StackError(const char* message) { ReportError("スタックエラー", Utf8ToCp932(message)); }

// A loop frame is on top: four entries, the last one negative.
bool LoopFrameOnTop() { return control.callDepth >= 4 && control.callStack[control.callDepth - 1] < 0; }

// Continues right after the first statement that is `next`; the search does not count
// nested for statements. Stops at the end of the script.
void SkipPastNext() {
    static std::string token;
    const char* s = engine.scriptText.data();
    for (;;) {
        ReadToken(&token);
        if (token == "next") return;
        int32_t pos = engine.scriptPos;
        while (s[pos] != '\0' && s[pos] != ':' && s[pos] != '\n') ++pos;
        if (s[pos] == '\0') {
            engine.scriptPos = pos;
            return;
        }
        engine.scriptPos = pos + 1;
    }
}

// goto label
void CmdGoto() {
    SkipBlanks();
    if (const DecodedJump* d = FindDecodedJump()) {
        TakeDecodedJump(d);
        return;
    }
    int32_t start = engine.scriptPos;
    bool star = Byte() == '*';
    ReadLabel(&label);
    int32_t end = engine.scriptPos;
    JumpToLabel(label);
    if (star) RememberJump(start, end);
}

// gosub label
void CmdGosub() {
    if (control.callDepth >= kCallStackSize) StackError("gosub文のせいでスタックが溢れました。");
    SkipBlanks();
    if (const DecodedJump* d = FindDecodedJump()) {
        PushReturn(DecodedJumpEnd(d));
        TakeDecodedJump(d);
        return;
    }
    int32_t start = engine.scriptPos;
    bool star = Byte() == '*';
    ReadLabel(&label);
    int32_t end = engine.scriptPos;
    PushReturn(end);
    JumpToLabel(label);
    if (star) RememberJump(start, end);
}

// return [label]
void CmdReturn() {
    if (control.callDepth == 0) StackError(kReturnMismatch);
    SkipBlanks();
    char c = Byte();
    if (c != '\n' && c != ':' && c != ';' && c != '\0') {
        ReadLabel(&label);
        --control.callDepth;
        JumpToLabel(label);
        return;
    }
    int32_t top = control.callStack[--control.callDepth];
    if (top < 0)
        StackError("おそらくfor文中からreturnしています。for文中からreturnでループの外に出ないようにしてください。");
    engine.scriptPos = StackPosition(top, kReturnMismatch);
    // Display statements: a pending textgosub click wait is resumed here (its character
    // is handed to ShowDisplayStatement with flag 0).
}

// for %n = expr to expr [step expr]
void CmdFor() {
    if (control.callDepth > kCallStackSize - 4) StackError("for文のせいでスタックが溢れました。");
    SkipBlanks();
    if (Byte() != '%') ReportError("構文エラー", Utf8ToCp932(kForSyntax));
    ++engine.scriptPos;
    int32_t n = ReadNumber();
    int32_t& variable = NumVar(n);
    SkipBlanks();
    if (Byte() != '=') ReportError("構文エラー", Utf8ToCp932(kForSyntax));
    ++engine.scriptPos;
    variable = ReadExpression();
    ApplyIntLimits();
    int32_t* frame = control.callStack + control.callDepth;
    frame[0] = n;
    control.callDepth += 1;
    static std::string word;
    ReadToken(&word);
    if (word != "to") ReportError("構文エラー", Utf8ToCp932(kForSyntax));
    frame[1] = ReadExpression();
    control.callDepth += 1;
    SkipBlanks();
    int32_t step = 1;
    if (Byte() == 's') {
        ReadToken(&word);
        if (word != "step") ReportError("構文エラー", Utf8ToCp932(kForSyntax));
        step = ReadExpression();
    }
    frame[2] = step;
    frame[3] = -engine.scriptPos;
    control.callDepth += 2;
    if (LoopEnds(variable, frame[1], step)) {
        control.callDepth -= 4;
        SkipPastNext();
    }
}

// next
void CmdNext() { NextIteration(); }

// break [*label]
void CmdBreak() {
    if (!LoopFrameOnTop()) StackError(kBreakMismatch);
    SkipBlanks();
    if (Byte() == '*') {
        ReadLabel(&label);
        control.callDepth -= 4;
        JumpToLabel(label);
        return;
    }
    SkipPastNext();
    control.callDepth -= 4;
}

// noreturn
void CmdNoreturn() {
    if (control.callDepth == 0) StackError("noreturnとgosub文が正しく対応していません。");
    --control.callDepth;
}

// jumpf: continues after the next `~`.
void CmdJumpf() {
    const char* s = engine.scriptText.data();
    const void* tilde = std::memchr(s + engine.scriptPos, '~', size_t(engine.scriptLength - engine.scriptPos));
    if (!tilde) ReportError("エラー", Utf8ToCp932("jumpf命令が~を見つけられませんでした。"));
    engine.scriptPos = int32_t(static_cast<const char*>(tilde) - s) + 1;
}

// jumpb: continues after the previous `~` (the byte at scriptPos included).
void CmdJumpb() {
    const char* s = engine.scriptText.data();
    int32_t pos = engine.scriptPos;
    while (pos >= 0 && s[pos] != '~') --pos;
    if (pos < 0) ReportError("エラー", Utf8ToCp932("jumpb命令が~を見つけられませんでした。"));
    engine.scriptPos = pos + 1;
}

// skip expr: n lines forward or back, to the start of that line.
void CmdSkip() {
    int32_t n = ReadExpression();
    const char* s = engine.scriptText.data();
    int32_t pos = engine.scriptPos;
    auto outside = [] { ReportError("構文エラー", Utf8ToCp932("SKIPがスクリプトの範囲を飛び出しました。")); };
    if (n > 0) {
        for (int32_t i = 0; i < n; ++i) {
            const void* lf = std::memchr(s + pos, '\n', size_t(engine.scriptLength - pos));
            if (!lf) outside();
            pos = int32_t(static_cast<const char*>(lf) - s) + 1;
        }
    } else if (n < 0) {
        if (s[pos] == '\n') --pos;
        bool atStart = false;
        for (int64_t i = 0; i < 1 - int64_t(n); ++i) {
            if (atStart) outside();
            while (pos >= 0 && s[pos] != '\n') --pos;
            if (pos >= 0) --pos;   // from the line feed to the end of the line before it
            else atStart = true;   // the first line of the script
        }
        ++pos;
    }
    engine.scriptPos = pos;
}

// tablegoto expr, label0, label1, ...
void CmdTablegoto() {
    int32_t n = ReadExpression();
    ExpectComma();
    for (int32_t i = 0; i < n; ++i) {
        ReadLabel(&label);
        ExpectComma();
    }
    ReadLabel(&label);
    JumpToLabel(label);
}

// defsub name
void CmdDefsub() {
    std::string name;
    ReadToken(&name);
    if (!name.empty() && name[0] == '_') ReportError("エラー", Utf8ToCp932("defsubサブルーチンの一文字目に_は使えません。"));
    AddUserCommand(name);
}

// getparam target, target, ...  where target := $n | %n | i%n | s%n
void CmdGetparam() {
    if (control.callDepth == 0 || control.callStack[control.callDepth - 1] < 0)
        StackError("getparamとgosub文が正しく対応していません。");
    int32_t argument = StackPosition(control.callStack[control.callDepth - 1], kReturnMismatch);
    static std::string text;
    auto badTarget = [] { ReportError("エラー", Utf8ToCp932("getparam指定が間違っています。")); };
    // Runs `read` at the caller's argument position and moves that position on.
    auto atCaller = [&argument](auto read) {
        int32_t own = engine.scriptPos;
        engine.scriptPos = argument;
        read();
        argument = engine.scriptPos;
        engine.scriptPos = own;
    };
    for (;;) {
        SkipBlanks();
        const char* s = engine.scriptText.data();
        char c = Byte();
        if (c == '$') {
            ++engine.scriptPos;
            std::string& target = StrVar(ReadNumber());
            atCaller([&] {
                SkipBlanks();
                if (Byte() == '*') {
                    ReadLabel(&label);
                    text = "*" + label;
                } else {
                    ReadStringExpr(&text);
                }
            });
            target = text;
        } else if (c == '%') {
            ++engine.scriptPos;
            int32_t& target = NumVar(ReadNumber());
            int32_t value = 0;
            atCaller([&] { value = ReadExpression(); });
            target = value;
        } else if (c == 'i' || c == 's') {
            if (s[engine.scriptPos + 1] != '%') badTarget();
            engine.scriptPos += 2;
            int32_t& target = NumVar(ReadNumber());
            int32_t number = 0;
            atCaller([&] {
                SkipBlanks();
                if (c == 'i' && Byte() != '%')
                    ReportError("エラー", Utf8ToCp932("数字変数があるべきところで数字変数がありません"));
                if (c == 's' && Byte() != '$')
                    ReportError("エラー", Utf8ToCp932("文字列変数があるべきところで文字列変数がありません"));
                ++engine.scriptPos;
                number = ReadNumber();
            });
            target = number;
        } else {
            badTarget();
        }
        SkipBlanks();
        if (Byte() != ',') break;
        ExpectComma();
        atCaller([] { ExpectComma(); });
    }
    control.callStack[control.callDepth - 1] = argument;
}

// rgosub label
void CmdRgosub() {
    ReadLabel(&control.rightClickLabel);
    control.rightClickGosub = true;
}

// end
void CmdEnd() {
    pluginsFinishing();
    EndRun(0);
}

// reset
void CmdReset() { GameStartReset(); }

// definereset
void CmdDefinereset() {
    stopAllSound();
    engine.restartRequested = true;
}

// game
void CmdGame() {
    finishWindowForGame();   // menu bar: the one removed by deletemenu leaves the window
    // Text window: defaultFontName is copied into textFontName and pageFontName.
    engine.gameStarted = true;
    // Menu bar: a menu replaced by resetmenu is attached and its check marks updated.
    // Plug-ins: each loaded plug-in is told that the game starts.
}

}  // namespace

const CommandEntry kControlCommandList[] = {
    {"goto", CmdGoto},
    {"gosub", CmdGosub},
    {"return", CmdReturn},
    {"for", CmdFor},
    {"next", CmdNext},
    {"break", CmdBreak},
    {"noreturn", CmdNoreturn},
    {"jumpf", CmdJumpf},
    {"jumpb", CmdJumpb},
    {"skip", CmdSkip},
    {"tablegoto", CmdTablegoto},
    {"defsub", CmdDefsub},
    {"getparam", CmdGetparam},
    {"rgosub", CmdRgosub},
    {"end", CmdEnd},
    {"reset", CmdReset},
    {"definereset", CmdDefinereset},
    {"game", CmdGame},
};
const CommandTable controlCommands{kControlCommandList};
