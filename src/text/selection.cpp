#include "text/selection.h"

#include <algorithm>

#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/game_reset.h"
#include "engine/input.h"
#include "engine/labels.h"
#include "engine/main_loop.h"
#include "engine/modal_loop.h"
#include "engine/readers.h"
#include "engine/save_data.h"
#include "engine/variables.h"
#include "graphics/buttons.h"
#include "graphics/composition.h"
#include "sound/sound.h"
#include "text/backlog.h"
#include "text/backlog_viewer.h"
#include "text/clean_redraw.h"
#include "text/draw_string.h"
#include "text/glyphs.h"
#include "text/text_window.h"
#include "text/waits.h"

SelectionSettings selectionSettings;
Selections selections;

namespace {

constexpr uint32_t kKeyRepeatMs = 125;

void PlayIfSet(const std::string& voice) {
    if (!voice.empty()) PlayInterfaceSound(voice, false);
}

bool Reached(uint32_t deadline) { return int32_t(host->NowMs() - deadline) >= 0; }

bool IsClickOrChar(const Message& m) { return m.type == MsgType::LButtonUp || m.type == MsgType::Char; }

// The pointer moved as the player would move it: the move reaches the loop as a message,
// on every host.
void MovePointer(int32_t x, int32_t y) {
    host->WarpPointer(x, y);
    PostToWindow({MsgType::MouseMove, 0, x, y});
}

void NudgePointer() {
    if (pointerNudgeOff) return;
    int x = 0, y = 0;
    host->PointerPos(&x, &y);
    PostToWindow({MsgType::MouseMove, 0, x, y});
}

// Where the entries stand and how they are drawn: in the text window's cells, or in the
// menu's centred lines.
struct Layout {
    explicit Layout(const std::vector<std::string>& entryTexts) : texts(entryTexts) {}
    const std::vector<std::string>& texts;
    bool menu = false;
    int32_t colourOn = 0, colourOff = 0;
    const std::string* moveVoice = nullptr;
    // The text window: the entries' first column, each entry's first line and the line
    // after the last, the widest entry in characters.
    int32_t column = 0;
    std::vector<int32_t> lines;
    int32_t widest = 0;
    // The menu: the hit area's left and right (exclusive) edges and the line pitch.
    int32_t left = 0, right = 0, pitchY = 0;

    int32_t Count() const { return int32_t(texts.size()); }

    int32_t Top(int32_t i) const {
        if (menu) return engine.screenHeight / 2 - (Count() / 2 - i) * pitchY;
        return textWindow.textTop + lines[size_t(i)] * textWindow.pitchY;
    }

    int32_t Under(int32_t x, int32_t y) const {
        const TextWindow& tw = textWindow;
        for (int32_t i = 0; i < Count(); ++i) {
            if (menu) {
                if (x >= left && x < right && y >= Top(i) && y < Top(i) + pitchY) return i;
                continue;
            }
            // The column counts as pixels on the left edge, as the pointer moves by keys do.
            bool acrossX = x > tw.textLeft + column && x <= tw.textLeft + (widest + column) * tw.pitchX;
            bool acrossY = y >= Top(i) && y < tw.textTop + lines[size_t(i) + 1] * tw.pitchY;
            if (acrossX && acrossY) return i;
        }
        return -1;
    }

    void PointAt(int32_t i) const {
        MovePointer(menu ? left + 1 : textWindow.textLeft + column + 1, Top(i));
    }

    void Draw(int32_t i, bool highlighted) const {
        const TextWindow& tw = textWindow;
        const std::string& text = texts[size_t(i)];
        int32_t colour = highlighted ? colourOn : colourOff;
        if (menu) {
            // The shaded screen without the menu's text is still in CompositionSurface.
            int32_t top = Top(i);
            CopyComposed(left, top, right + GlyphReachX(menuTextMode.pitchX, menuTextMode.glyphWidth), top + pitchY - 1);
            int32_t c = PixelOperand(left), l = PixelOperand(top);
            DrawStringAt(text, &c, &l, colour);
            return;
        }
        // The entry's lines across the window; vertical text is drawn as it comes.
        int32_t top = Top(i);
        int32_t bottom = tw.textTop + (lines[size_t(i) + 1] - 1) * tw.pitchY + GlyphReachY(tw.pitchY, tw.glyphHeight) - 1;
        ClipRect area{0, top, engine.screenWidth - 1, tw.vertical ? top - 1 : bottom};
        DrawOverCleanArea(area, [&] {
            int32_t c = column, l = lines[size_t(i)];
            DrawStringAt(text, &c, &l, colour);
        });
    }
};


// The loop both forms share, from the entries drawn on.
int32_t RunLoop(Layout& lay, const std::string& chooseVoice, const std::string* cancelVoice) {
    DiscardPendingMessages(IsClickOrChar);
    input.leftClicked = input.rightClicked = false;
    NudgePointer();
    if (engine.resetPending) return 0;

    int32_t highlighted = -1;
    uint32_t repeatAt = host->NowMs();
    auto moveHighlight = [&](int32_t to) {
        if (to == highlighted) return;
        if (to >= 0) PlayIfSet(*lay.moveVoice);
        if (highlighted >= 0) lay.Draw(highlighted, false);
        highlighted = to;
        if (to >= 0) lay.Draw(to, true);
    };
    const int32_t count = lay.Count();
    ModalLoop loop(true);
    while (loop.Turn(5)) {
        if (loop.handled) {
            // A tap may be over before its message is handled: the press counts as held.
            const Message& m = loop.seen;
            bool up = KeyDown(Key::Up) || (m.type == MsgType::KeyDown && m.param == Key::Up);
            bool down = KeyDown(Key::Down) || (m.type == MsgType::KeyDown && m.param == Key::Down);
            // A key pressed again after a release moves at once: only a held key waits
            // for the repeat.
            if (!up && !down) repeatAt = host->NowMs();
            if (up && Reached(repeatAt)) {
                repeatAt = host->NowMs() + kKeyRepeatMs;
                lay.PointAt(highlighted <= 0 ? count - 1 : highlighted - 1);
            }
            if (down && Reached(repeatAt)) {
                repeatAt = host->NowMs() + kKeyRepeatMs;
                lay.PointAt(highlighted + 1 >= count ? 0 : highlighted + 1);
            }
            if (loop.seen.type == MsgType::MouseMove) moveHighlight(lay.Under(loop.seen.x, loop.seen.y));
        }
        if (input.leftClicked) {
            input.leftClicked = false;
            if (highlighted >= 0) {
                PlayIfSet(chooseVoice);
                lay.Draw(highlighted, false);
                return highlighted;
            }
        }
        // Only the message of this turn: a wheel turn opens the backlog once.
        if (!lay.menu && loop.handled && loop.seen.type == MsgType::Wheel && loop.seen.param > 0) {
            waitState.request.waitIsPage = 2;
            RunBacklogViewer();
        }
        if (input.rightClicked || KeyDown(Key::Escape)) {
            while (KeyDown(Key::Escape) && loop.Turn(0)) {}
            input.rightClicked = false;
            if (lay.menu) {
                PlayIfSet(*cancelVoice);
                if (highlighted >= 0) lay.Draw(highlighted, false);
                return -1;
            }
            int32_t was = highlighted;
            highlighted = -1;
            if (was >= 0) lay.Draw(was, false);
            waitState.request.waitIsPage = 2;
            waitState.request.resumePosition = -1;
            runSystemMenu(-1);
            if (control.rightClickGosub || engine.resetAtNextCommand || waitState.stateReplaced) return -1;
            // The entry under the pointer comes back highlighted.
            NudgePointer();
        }
        if (!lay.menu) loop.Animate();
    }
    return 0;
}

void StartSelection() {
    waitState.waitInterrupted = false;
    input.skipMode = false;
}

}  // namespace

void ShadeScreen(int32_t colour) {
    TextWindow& tw = textWindow;
    int32_t kept = tw.windowInComposition;
    tw.windowInComposition = 0;
    Compose(nullptr);
    tw.windowInComposition = kept;
    Surface& s = CompositionSurface();
    const uint8_t k[3] = {uint8_t(colour & 0xFF), uint8_t(colour >> 8 & 0xFF), uint8_t(colour >> 16 & 0xFF)};
    for (int32_t y = 0; y < s.height; ++y) {
        uint8_t* p = RowAt(s, y);
        for (int32_t x = 0; x < s.width; ++x, p += 3) {
            p[0] = T(p[0], k[0]);
            p[1] = T(p[1], k[1]);
            p[2] = T(p[2], k[2]);
        }
    }
    ShowWithEffect(WholeScreen(), false);
}

int32_t SelectionLoop(const std::vector<std::string>& texts, int32_t column, int32_t line) {
    const SelectionSettings& s = selectionSettings;
    TextWindow& tw = textWindow;
    PlayIfSet(s.voice[0]);
    StartSelection();
    bool shown = tw.windowShown != 0;
    tw.windowInComposition = 1;
    Compose(nullptr);
    ShowWithEffect(WholeScreen(), !shown);

    Layout lay{texts};
    lay.colourOn = s.colourOn;
    lay.colourOff = s.colourOff;
    lay.moveVoice = &s.voice[1];
    lay.column = column;
    for (const std::string& text : texts) {
        lay.lines.push_back(line);
        int32_t c = column;
        lay.widest = std::max(lay.widest, DrawStringAt(text, &c, &line, s.colourOff));
    }
    lay.lines.push_back(line);
    return RunLoop(lay, s.voice[2], nullptr);
}

int32_t MenuSelectionLoop(const std::vector<std::string>& texts, const MenuSelectionLook& look) {
    PlayIfSet(look.openVoice);
    StartSelection();
    const MenuTextMode kept = menuTextMode;
    MenuTextMode& m = menuTextMode;
    m.on = true;
    m.glyphWidth = look.glyphWidth, m.glyphHeight = look.glyphHeight;
    m.pitchX = look.pitchX, m.pitchY = look.pitchY;
    m.bold = look.bold, m.shadow = look.shadow;
    m.firstLineDone = true;   // the screen is shaded here, before the first line
    ShadeScreen(look.shadeColour);

    Layout lay{texts};
    lay.menu = true;
    lay.colourOn = look.colourOn;
    lay.colourOff = look.colourOff;
    lay.moveVoice = &look.moveVoice;
    lay.pitchY = look.pitchY;
    size_t widestBytes = 0;
    for (const std::string& text : texts) widestBytes = std::max(widestBytes, text.size());
    int32_t half = int32_t(int64_t(look.pitchX) * int64_t(widestBytes) / 4);
    lay.left = engine.screenWidth / 2 - half;
    lay.right = engine.screenWidth / 2 + half;
    for (int32_t i = 0; i < lay.Count(); ++i) lay.Draw(i, false);
    int32_t result = RunLoop(lay, look.chooseVoice, &look.cancelVoice);
    menuTextMode = kept;
    return result;
}

void ResetSelectionDefaults() {
    selectionSettings = SelectionSettings{};
    selections = Selections{};
}

void ClearSelectionExitMarks() {
    waitState.waitInterrupted = false;
    waitState.stateReplaced = false;
}

namespace {

// Blanks, line ends and comment lines before an entry: a selection may go on over
// several lines of the script.
void PassLinesBetweenEntries() {
    const char* s = engine.scriptText.data();
    int32_t& pos = engine.scriptPos;
    for (;;) {
        char c = s[pos];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++pos;
        } else if (c == ';') {
            while (pos < engine.scriptLength && s[pos] != '\n') ++pos;
        } else {
            return;
        }
    }
}

// text, label, text, label, ...: an entry with an empty text is left out. Without
// labels (selnum), texts only.
std::vector<SelectionEntry> ReadEntries(bool withLabels) {
    std::vector<SelectionEntry> entries;
    for (;;) {
        PassLinesBetweenEntries();
        SelectionEntry e;
        ReadStringExpr(&e.text);
        if (withLabels) {
            ExpectComma();
            ReadLabel(&e.label);
        }
        if (!e.text.empty()) entries.push_back(std::move(e));
        if (!NextIsComma()) break;
        ExpectComma();
    }
    return entries;
}

std::vector<std::string> Texts(const std::vector<SelectionEntry>& entries) {
    std::vector<std::string> texts;
    for (const SelectionEntry& e : entries) texts.push_back(e.text);
    return texts;
}

// The page of the selection is over: the next text starts on a new page.
void FinishPage() {
    StartNewPage();
    BacklogCommitPage();
}

// The checks after the loop of select and selgosub: true when the command ends without
// a choice. A reset asked for from the menu runs now; like one that is due, it leaves
// the script where the reset put it.
bool LeftWithoutChoice(int32_t result) {
    if (waitState.waitInterrupted || ModalLoopMustEnd()) return true;
    if (engine.resetAtNextCommand) {
        GameStartReset();
        return true;
    }
    if (waitState.stateReplaced) {
        waitState.stateReplaced = false;
        return true;
    }
    return result < 0;
}

// Runs the selection of select or selgosub; the chosen entry, or null.
const SelectionEntry* Choose() {
    selections.entries = ReadEntries(true);
    // Nothing to choose: the selection could never end.
    if (selections.entries.empty()) return nullptr;
    int32_t result = SelectionLoop(Texts(selections.entries), textCursor.column, textCursor.line);
    if (LeftWithoutChoice(result)) return nullptr;
    return &selections.entries[size_t(result)];
}

// select text, label, ...
void CmdSelect() {
    const SelectionEntry* chosen = Choose();
    if (!chosen) return;
    FinishPage();
    JumpToLabel(chosen->label);
}

// selgosub text, label, ...
void CmdSelgosub() {
    const SelectionEntry* chosen = Choose();
    if (!chosen) return;
    PushReturn(engine.scriptPos);
    FinishPage();
    JumpToLabel(chosen->label);
}

// selnum %v, text, ...
void CmdSelnum() {
    SkipBlanks();
    if (PeekByte() != '%') ReportError("構文エラー", Utf8ToCp932("selnumの第一引数は数値変数です。"));
    ++engine.scriptPos;
    int32_t v = ReadNumber();
    NumVar(v);
    ExpectComma();
    selections.entries = ReadEntries(false);
    if (selections.entries.empty()) return;
    int32_t result = SelectionLoop(Texts(selections.entries), textCursor.column, textCursor.line);
    if (waitState.waitInterrupted || ModalLoopMustEnd()) return;
    FinishPage();
    if (LeftWithoutChoice(result)) return;
    NumVar(v) = result;
}

// selectcolor #on, #off
void CmdSelectcolor() {
    auto colour = [] {
        SkipBlanks();
        if (PeekByte() != '#') ReportError("エラー", Utf8ToCp932("selectcolorのパラメータが違います。"));
        int32_t c = ReadColor();
        engine.scriptPos += 7;
        return c;
    };
    selectionSettings.colourOn = colour();
    ExpectComma();
    selectionSettings.colourOff = colour();
}

// selectvoice opening, moving, choosing
void CmdSelectvoice() {
    for (int i = 0; i < 3; ++i) {
        if (i > 0) ExpectComma();
        ReadStringExpr(&selectionSettings.voice[i]);
    }
}

// csel text, label, ...
void CmdCsel() {
    selections.csel = ReadEntries(true);
    savePoint.on = false;
    textWindow.windowInComposition = 1;
    Compose(nullptr);
    ShowWithEffect(WholeScreen(), false);
    JumpToLabel("customsel");
}

// An entry of the last csel; one it does not have is a fault of the script.
const SelectionEntry& CselEntry(int32_t n, const char* command) {
    if (n < 0 || size_t(n) >= selections.csel.size())
        ReportError("エラー", Utf8ToCp932(std::string(command) + "の選択肢番号が範囲外です。"));
    return selections.csel[size_t(n)];
}

// cselbtn entry, number, x, y
void CmdCselbtn() {
    int32_t entry = ReadExpression();
    int32_t number = NextExpression();
    int32_t x = NextExpression();
    int32_t y = NextExpression();
    const TextWindow& tw = textWindow;
    int64_t bytes = int64_t(CselEntry(entry, "cselbtn").text.size());
    Button b;
    b.kind = ButtonKind::SelectionText;
    b.value = number;
    b.x = x;
    b.y = y;
    b.w = tw.vertical ? tw.pitchX : int32_t(bytes * tw.pitchX / 2);
    b.h = tw.vertical ? int32_t(bytes * tw.pitchY / 2) : tw.pitchY;
    b.right = x + b.w - 1;
    b.bottom = y + b.h - 1;
    b.sourceX = -1 - entry;
    AppendButton(b);
}

// cselgoto entry
void CmdCselgoto() {
    const SelectionEntry& e = CselEntry(ReadExpression(), "cselgoto");
    std::string label = e.label;
    FinishPage();
    JumpToLabel(label);
}

// getcselnum %v
void CmdGetcselnum() {
    QueryNumTarget("構文エラー", "getcselnumの第一引数は数字変数です。") = int32_t(selections.csel.size());
    ApplyIntLimits();
}

// getcselstr $v, entry
void CmdGetcselstr() {
    std::string& target = QueryStrTarget("getcselstrの第一引数は文字変数です。");
    ExpectComma();
    target = CselEntry(ReadExpression(), "getcselstr").text;
}

// nextcsel %v
void CmdNextcsel() {
    int32_t& target = QueryNumTarget("エラー", "nextcsel命令の第一パラメータは数字変数です。");
    int32_t depth = control.callDepth;
    int32_t at = depth > 0 ? control.callStack[depth - 1] : -1;
    if (at < 0 || at > engine.scriptLength) {
        target = 0;
        return;
    }
    int32_t kept = engine.scriptPos;
    engine.scriptPos = PassSeparatorsAndComments(engine.scriptText.data(), at);
    std::string token;
    ReadToken(&token);
    engine.scriptPos = kept;
    target = token == "csel" ? 1 : 0;
}

}  // namespace

void DrawSelectionTextButton(const Button& button, bool hovered) {
    int32_t entry = SelectionTextEntry(button);
    if (entry < 0 || size_t(entry) >= selections.csel.size()) return;
    const SelectionSettings& s = selectionSettings;
    const TextWindow& tw = textWindow;
    ClipRect area{button.x, button.y, button.right + GlyphReachX(0, tw.glyphWidth - tw.pitchX),
                  button.y + GlyphReachY(button.h, tw.glyphHeight) - 1};
    DrawOverCleanArea(area, [&] {
        int32_t c = PixelOperand(button.x), l = PixelOperand(button.y);
        DrawStringAt(selections.csel[size_t(entry)].text, &c, &l, hovered ? s.colourOn : s.colourOff);
    });
}

void FinishSelectionByButtons() { FinishPage(); }

const CommandEntry kSelectionCommandList[] = {
    {"select", CmdSelect},         {"selgosub", CmdSelgosub},       {"selnum", CmdSelnum},
    {"selectcolor", CmdSelectcolor}, {"selectvoice", CmdSelectvoice}, {"csel", CmdCsel},
    {"cselbtn", CmdCselbtn},       {"cselgoto", CmdCselgoto},       {"getcselnum", CmdGetcselnum},
    {"getcselstr", CmdGetcselstr}, {"nextcsel", CmdNextcsel},
};
const CommandTable selectionCommands{kSelectionCommandList};
