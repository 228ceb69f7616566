/*
 * Decides what a right click in a wait or a systemcall does and carries it out. RunSystemMenu
 * picks the course from the click mode; MenuAndActions then shows the script's menu and hands each
 * choice to PerformAction, which tells it whether to show the menu again. The script commands fill
 * the shared systemMenu record that all of this reads. The page's text is taken away while the
 * menu is up, so it is copied first and put back on leaving, except after a load, a reset or a
 * text clear. Resets and skip mode are requested here and take effect later.
 */
#include "shell/system_menu.h"

#include <algorithm>

#include "engine/byte_io.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/game_reset.h"
#include "engine/input.h"
#include "engine/labels.h"
#include "engine/modal_loop.h"
#include "engine/readers.h"
#include "engine/roles.h"
#include "engine/save_data.h"
#include "graphics/composition.h"
#include "graphics/sprites.h"
#include "platform/text_conv.h"
#include "shell/dialogs.h"
#include "shell/save_menu.h"
#include "sound/sound.h"
#include "text/backlog.h"
#include "text/backlog_viewer.h"
#include "text/display.h"
#include "text/selection.h"
#include "text/text_window.h"
#include "text/waits.h"

SystemMenu systemMenu;

namespace {

SystemMenu& m = systemMenu;

constexpr int32_t kMaxMenuMetric = 4096;

// Set while the menu or one of its actions runs, whichever way it is left. The wait
// that opened the menu waits no more while it runs: only the menu's own loops take the
// player's input, and drawing a menu (whose effects pump messages) takes none of it.
struct InSystemMenu {
    // The initialiser stores the wait depth before the body sets it to zero, so the destructor has
    // the outer value to put back.
    InSystemMenu() : outerWaits(playerWaitDepth) {
        m.inSystemMenu = true;
        playerWaitDepth = 0;
    }
    ~InSystemMenu() {
        m.inSystemMenu = false;
        playerWaitDepth = outerWaits;
    }
    int outerWaits;
};

// The page's text as the menu found it, put back when the menu is left.
struct TextLayerCopy {
    TextLayerCopy() : surface(textLayer.surface), mask(textLayer.mask) {}
    void PutBack() const {
        textLayer.surface = surface;
        textLayer.mask = mask;
    }
    Surface surface;
    std::vector<uint8_t> mask;
    bool dropped = false;   // the action cleared the page for good
};

void ShowComposedScreen() {
    Compose(nullptr);
    ShowWithEffect(WholeScreen(), false);
}

// Packs the three channels as 0xRRGGBB: red 255, green 128, blue 0 gives 0xFF8000.
int32_t TextColour() {
    const TextWindow& tw = textWindow;
    return tw.textRed << 16 | tw.textGreen << 8 | tw.textBlue;
}

bool IsButtonMessage(const Message& msg) {
    return msg.type == MsgType::LButtonDown || msg.type == MsgType::LButtonUp || msg.type == MsgType::RButtonDown ||
           msg.type == MsgType::RButtonUp;
}
bool IsLeftRelease(const Message& msg) { return msg.type == MsgType::LButtonUp; }

// The sprites windowchip registered go and come with the text window.
void ShowWindowChips(bool visible) {
    for (int32_t n : textWindow.windowChips) {
        // A registered number outside the sprite table is skipped, as SpriteAt would be asked for
        // a sprite that does not exist.
        if (n < 0 || n >= kSpriteCount) continue;
        Sprite& s = SpriteAt(n);
        s.visible = visible ? 1 : 0;
        AddSpriteDirty(s);
    }
}

// The picture without the text window until a click, Space or Esc.
void WindowEraseWait(const TextLayerCopy* kept) {
    TextWindow& tw = textWindow;
    m.windowErased = true;
    ShowWindowChips(false);
    // The old value is kept and put back later, not simply set to 1, so a window that was already
    // out of the composition stays out.
    int32_t inComposition = tw.windowInComposition;
    tw.windowInComposition = 0;
    Compose(nullptr);
    ShowWithEffect(WholeScreen(), true);
    // Button messages still queued belong to clicks made before the picture appeared; left in
    // place, they could end the wait at once.
    DiscardPendingMessages(IsButtonMessage);
    input.rightClicked = false;
    {
        ModalLoop loop(true);
        while (loop.Turn(5)) {
            if (input.leftClicked || input.rightClicked || KeyDown(Key::Space) || KeyDown(Key::Escape)) break;
            loop.Animate();
        }
        // Waits for the key to come up again. The keys are polled by state, so one still held
        // would also count for the next loop that looks at it. Turn ends this too when the loop
        // has to stop.
        while ((KeyDown(Key::Space) || KeyDown(Key::Escape)) && loop.Turn(0)) {}
    }
    // The click that ended the wait is used up here: the flags are cleared and queued left
    // releases dropped, so it does not also turn the page.
    input.leftClicked = input.rightClicked = false;
    DiscardPendingMessages(IsLeftRelease);
    ShowWindowChips(true);
    tw.windowInComposition = inComposition;
    m.windowErased = false;
    // The window comes back with the page's text.
    if (kept) kept->PutBack();
    // Composed after the flag, the chips and the text are back, so that one picture shows them all
    // together.
    Compose(nullptr);
    ShowWithEffect(WholeScreen(), true);
}

// The right-click subroutine: the wait is left, and the subroutine returns to the wait's
// own character, which shows the wait again (or after the statement, from a selection).
void CallRightClickSubroutine() {
    // A negative resumePosition means the wait gave none, and the current script position serves
    // instead. It is pushed before the jump, because the jump moves the script elsewhere.
    int32_t back = waitState.request.resumePosition;
    PushReturn(back >= 0 ? back : engine.scriptPos);
    JumpToLabel(control.rightClickLabel);
    waitState.waitInterrupted = true;
}

// Converts the format to CP932 first and then joins in the name, which is CP932 already and must
// not be converted again. The format has to contain %s. The name is inserted as plain text, so a
// percent sign in it means nothing.
std::string Quoted(const char* utf8Format, const std::string& name) {
    std::string format = Utf8ToCp932(utf8Format);
    size_t at = format.find("%s");
    return format.substr(0, at) + name + format.substr(at + 2);
}

// Only sets a flag. The reset itself runs after the menu has unwound: CmdSystemcall checks the
// flag on return, and MenuAndActions sees it and leaves the page alone.
void RequestReset() {
    stopAllSound();
    engine.resetAtNextCommand = true;
}

// The slot menu, the question, then the save or the load; false when the menu was left
// (back to the right-click menu).
bool SaveOrLoad(bool load) {
    for (;;) {
        SlotChoice slot = SaveLoadMenu(load);
        if (slot.index < 0) return false;
        // Any answer but yes goes round to the slot list again, so the player can pick another
        // slot. Leaving that list is the way back to the right-click menu.
        int32_t answer = ConfirmInWindow(
            Quoted(load ? "%sをロードします。よろしいですか？" : "%sにセーブします。よろしいですか？", slot.name));
        if (answer == 1) {
            if (load) {
                // The index counts from 0 and the files from 1: the first line of the list, index
                // 0, is file 1.
                LoadGame(slot.index + 1);
            } else {
                // The note goes with one save only. It is cleared straight after, so a later save
                // does not record it again; a cancelled save keeps it.
                SaveGame(slot.index + 1, m.saveNoteSet ? &m.saveNote : nullptr);
                m.saveNoteSet = false;
                m.saveNote.clear();
            }
            return true;
        }
        // The loop must end, so this answers true as if the work were done; false would make the
        // caller open the right-click menu again.
        if (ModalLoopMustEnd()) return true;
    }
}

// One action; true when it ends by going back to the right-click menu.
bool PerformAction(int32_t action, bool fromMenu, TextLayerCopy& kept) {
    using namespace SystemAction;
    switch (action) {
    case Lookback:
        // The menu cleared the text layer, so the page is put back before the screen is composed
        // for the viewer.
        if (fromMenu) kept.PutBack();
        ShowComposedScreen();
        RunBacklogViewer();
        if (backlog.pages.empty()) ShowComposedScreen();
        return false;
    case WindowErase: WindowEraseWait(fromMenu ? &kept : nullptr); return false;
    // SaveOrLoad's answer is turned round: false, the slot list was left, becomes true, show the
    // right-click menu again.
    case Load: return !SaveOrLoad(true);
    case Save: return !SaveOrLoad(false);
    case Reset: {
        int32_t answer = ConfirmInWindow(Utf8ToCp932("リセットします。よろしいですか？"));
        if (answer == 1) RequestReset();
        // No (0) and cancelled (-1) both go back to the menu; yes leaves it, with the reset
        // pending.
        return answer != 1;
    }
    // Posted to the window instead of done here, the same command the n key sends.
    case Skip: PostToWindow({MsgType::Command, MenuId::Skip, 0, 0}); return false;
    case SaveDialog: RunSaveLoadDialog(false); return false;
    case LoadDialog: RunSaveLoadDialog(true); return false;
    case ClearText:
        TextClear();
        // Without this mark MenuAndActions would put back the copy it took on entry and undo the
        // clear.
        kept.dropped = true;
        return false;
    case ResetDialog:
        if (ShowModalBox(Utf8ToCp932("タイトルに戻る"), Utf8ToCp932("タイトルに戻ります。よろしいですか？"),
                         BoxButtons::YesNo, BoxIcon::Question) == BoxAnswer::Yes)
            RequestReset();
        // Unlike Reset, a no here closes the menu as well instead of returning to it.
        return false;
    case End:
        if (ConfirmInWindow(Utf8ToCp932("終了します。よろしいですか？")) != 1) return true;
        pluginsFinishing();
        EndRun(0);
    default: return false;
    }
}

MenuSelectionLook SelectionLook() {
    const MenuLook& l = m.look;
    MenuSelectionLook s;
    s.glyphWidth = l.fontWidth, s.glyphHeight = l.fontHeight;
    s.pitchX = l.pitchX, s.pitchY = l.pitchY;
    s.bold = l.bold, s.shadow = l.shadow;
    s.colourOn = l.selectedColour, s.colourOff = l.normalColour;
    s.shadeColour = l.shadeColour;
    s.openVoice = m.voices[0];
    s.cancelVoice = m.voices[1];
    s.moveVoice = m.voices[2];
    return s;
}

// The menu and the actions chosen from it (code -1), or one action.
void MenuAndActions(int32_t code) {
    // Taken before anything clears the layer. A single system call needs it too, since the page is
    // put back at the end in both cases.
    TextLayerCopy kept;
    m.windowErased = false;
    const bool fromMenu = code == -1;
    // The texts keep the order of the items, so the index chosen from them is also the index into
    // m.items.
    std::vector<std::string> texts;
    for (const RightMenuItem& item : m.items) texts.push_back(item.text);
    for (;;) {
        if (fromMenu) {
            // Repeated on each round, because an action may have put text in the layer before
            // coming back to the menu.
            ClearTextLayer();
            int32_t chosen = MenuSelectionLoop(texts, SelectionLook());
            if (ModalLoopMustEnd()) return;
            // A cancelled menu leaves by break, not return, so that the page is still put back
            // below.
            if (chosen < 0 || size_t(chosen) >= m.items.size()) break;
            code = m.items[size_t(chosen)].action;
        }
        bool again = PerformAction(code, fromMenu, kept);
        // A system call's action runs once, whatever it answers; there is no menu for it to return
        // to.
        if (!fromMenu || !again || ModalLoopMustEnd()) break;
    }
    // A load has put its own page in place, and a reset clears it.
    if (waitState.stateReplaced || engine.resetAtNextCommand || ModalLoopMustEnd()) return;
    if (!kept.dropped) kept.PutBack();
    ShowComposedScreen();
}

// Skips the blanks before looking, so the script position can move even when the answer is false.
bool IsColourNext() {
    SkipBlanks();
    return PeekByte() == '#';
}

int32_t ReadMenuColour(const char* message) {
    if (!IsColourNext()) ReportError("エラー", Utf8ToCp932(message));
    int32_t colour = ReadColor();
    // ReadColor leaves the position at the colour, so it is moved past the # and six digits here.
    engine.scriptPos += 7;
    return colour;
}

// The keywords of rmenu, and of systemcall with those only it knows.
constexpr int32_t kOpenMenu = -1, kAutoMode = -2, kUnknown = -3;
// The two flags decide which command knows a word: savedlg is unknown to rmenu, and end to
// systemcall. The value of kOpenMenu is the -1 that RunSystemMenu takes for a right click, so
// systemcall rmenu follows the click mode and does nothing after roff or rmode 0.
int32_t KeywordAction(const std::string& word, bool systemcall) {
    using namespace SystemAction;
    struct Keyword {
        const char* word;
        int32_t action;
        bool inMenu, inSystemcall;
    };
    static const Keyword kKeywords[] = {
        {"lookback", Lookback, true, true},     {"windowerase", WindowErase, true, true},
        {"load", Load, true, true},             {"save", Save, true, true},
        {"reset", Reset, true, true},           {"skip", Skip, true, true},
        {"savedlg", SaveDialog, false, true},   {"loaddlg", LoadDialog, false, true},
        {"lookback2", ClearText, true, false},  {"resetdlg", ResetDialog, true, true},
        {"end", End, true, false},              {"rmenu", kOpenMenu, false, true},
        {"automode", kAutoMode, false, true},
    };
    for (const Keyword& k : kKeywords)
        if (word == k.word && (systemcall ? k.inSystemcall : k.inMenu)) return k.action;
    return kUnknown;
}

// rmenu text, keyword [, text, keyword]...
void CmdRmenu() {
    // The new list is built aside and replaces the old one when the whole statement has been read.
    std::vector<RightMenuItem> items;
    for (;;) {
        RightMenuItem item;
        ReadStringExpr(&item.text);
        ExpectComma();
        SkipBlanks();
        std::string word;
        ReadToken(&word);
        item.action = KeywordAction(word, false);
        if (item.action == kUnknown) ReportError("エラー", Utf8ToCp932("rmenu命令へのパラメータが間違っています。"));
        // Items past the limit are still read, so the script position ends up after the statement,
        // but they are not kept.
        if (items.size() < kMaxRightMenuItems) items.push_back(std::move(item));
        if (!NextIsComma()) break;
        ExpectComma();
    }
    m.items = std::move(items);
    m.rightClickMode = 1;
    // rgosub's flag wins over rightClickMode in RightClickMode(), so the new mode has no effect
    // until it is off.
    control.rightClickGosub = false;
}

// rlookback
void CmdRlookback() {
    m.rightClickMode = -1;
    control.rightClickGosub = false;
}

// roff
void CmdRoff() {
    m.rightClickMode = -2;
    control.rightClickGosub = false;
}

// rmode n
void CmdRmode() { m.rightClickEnabled = ReadExpression(); }

// menusetwindow w, h, px, py, bold, shadow [, #rrggbb]
void CmdMenusetwindow() {
    MenuLook& l = m.look;
    int32_t w = ReadExpression();
    int32_t h = NextExpression();
    int32_t px = NextExpression();
    int32_t py = NextExpression();
    l.bold = NextExpression();
    l.shadow = NextExpression();
    // Far beyond any screen; within it the menus' positions cannot overflow.
    for (int32_t v : {w, h, px, py})
        if (v < -kMaxMenuMetric || v > kMaxMenuMetric)
            ReportError("エラー", Utf8ToCp932("menusetwindowのパラメータが範囲外です。"));
    l.fontWidth = w;
    l.fontHeight = h;
    // The pitch is the glyph size plus the gap: width 24 with px 2 steps 26 pixels. With both
    // terms within 4096, a pitch stays within 8192 either way.
    l.pitchX = w + px;
    l.pitchY = h + py;
    // The colour is optional. When no # follows the comma, the position goes back to before the
    // comma, as if nothing had been read.
    int32_t kept = engine.scriptPos;
    if (NextIsComma()) ExpectComma();
    if (IsColourNext()) l.shadeColour = ReadMenuColour("");
    else engine.scriptPos = kept;
}

// menuselectcolor #selected, #normal, #disabled
void CmdMenuselectcolor() {
    static const char kMessage[] = "menuselectcolorのパラメータが違います。";
    MenuLook& l = m.look;
    l.selectedColour = ReadMenuColour(kMessage);
    ExpectComma();
    l.normalColour = ReadMenuColour(kMessage);
    ExpectComma();
    l.disabledColour = ReadMenuColour(kMessage);
}

// menuselectvoice open, cancel, move, slot, refused, yes, no
void CmdMenuselectvoice() {
    // Stored in the order of PlayMenuVoice's numbers, one lower: the voice for yes is number 6 and
    // sits in voices[5].
    for (int i = 0; i < 7; ++i) {
        if (i > 0) ExpectComma();
        ReadStringExpr(&m.voices[i]);
    }
}

// systemcall keyword
void CmdSystemcall() {
    // Drops the release of an earlier left click, which the menu would otherwise take as a choice.
    DiscardPendingMessages(IsLeftRelease);
    SkipBlanks();
    std::string word;
    ReadToken(&word);
    int32_t action = KeywordAction(word, true);
    if (action == kUnknown) ReportError("エラー", Utf8ToCp932("systemcall命令へのパラメータが間違っています。"));
    if (action == SystemAction::SaveDialog) {
        if (NextIsComma()) ExpectComma();
        // Read before the dialog runs; the note then waits in systemMenu until SaveOrLoad makes a
        // save.
        ReadStringExpr(&m.saveNote);
        m.saveNoteSet = true;
    }
    m.inSystemCall = true;
    if (action == kAutoMode) PostToWindow({MsgType::Command, MenuId::Auto, 0, 0});
    else RunSystemMenu(action);
    m.inSystemCall = false;
    // A system call is not inside a wait, so a reset confirmed in the menu is carried out here.
    if (engine.resetAtNextCommand) GameStartReset();
    // MenuAndActions has read this flag by now. Left set, it would make the next menu skip putting
    // its page back.
    waitState.stateReplaced = false;
}

}  // namespace

int32_t RightClickMode() { return control.rightClickGosub ? 2 : m.rightClickMode; }

void PlayMenuVoice(int32_t n) {
    if (n < 1 || n > 7) return;
    const std::string& voice = m.voices[n - 1];
    if (!voice.empty()) PlayInterfaceSound(voice, false);
}

void RunSystemMenu(int32_t code) {
    const int32_t mode = RightClickMode();
    const bool rightClick = code < 0;
    // roff and rmode 0 stop right clicks but not the actions of a system call. The test for a
    // running menu comes before the guard below, which sets that very flag.
    if ((rightClick && (mode == -2 || m.rightClickEnabled == 0)) || m.inSystemMenu) return;
    InSystemMenu running;
    if (rightClick && mode == 2) {
        CallRightClickSubroutine();
        return;
    }
    // Only the right click opens the backlog in this mode: a system call still runs its
    // own action.
    if (rightClick && mode == -1) {
        RunBacklogViewer();
        return;
    }
    // What is left is mode 0, or a menu without items: the click then does nothing unless the
    // window is marked as erased.
    if (rightClick && (mode != 1 || m.items.empty())) {
        if (m.windowErased) WindowEraseWait(nullptr);
        return;
    }
    MenuAndActions(rightClick ? -1 : code);
}

int32_t ConfirmInWindow(const std::string& message) {
    const MenuLook& look = m.look;
    if (!m.inSystemMenu) ShowComposedScreen();
    PlayMenuVoice(1);
    MenuScreen screen(look);
    const int32_t halfW = engine.screenWidth / 2, halfH = engine.screenHeight / 2;
    // The question stands one line pitch above the middle and the answers one below: on a screen
    // 480 high with pitch 26, at 214 and 266. The length is in CP932 bytes, so a full-width
    // character counts as two.
    DrawMenuText(message, CentredX(message.size(), look.pitchX), halfH - look.pitchY, TextColour());
    const int32_t y = halfH + look.pitchY;
    for (auto [text, x] : {std::pair{"はい", halfW - 4 * look.pitchX}, std::pair{"いいえ", halfW + 2 * look.pitchX}}) {
        MenuLine line;
        line.text = Utf8ToCp932(text);
        line.x = x;
        line.y = y;
        line.colour = look.normalColour;
        // Three pitches wide, enough for いいえ, less one pixel for the far edge: from x 216 with
        // pitch 26 it runs to 293.
        line.box = ClipRect{x, y, x + 3 * look.pitchX - 1, y + look.pitchY - 1};
        screen.lines.push_back(std::move(line));
        DrawMenuLine(screen, int32_t(screen.lines.size()) - 1, false);
    }
    MenuLoopRules rules;
    rules.keys = MenuKeys::Pair;
    rules.voice = PlayMenuVoice;
    rules.take = [](int32_t i) {
        PlayMenuVoice(i == 0 ? 6 : 7);
        return true;
    };
    int32_t chosen = RunMenuScreen(screen, rules);
    return chosen < 0 ? -1 : chosen == 0 ? 1 : 0;
}

// Assigns into the existing object instead of replacing it, so the address held by
// systemMenuSaveField stays good. The running flags are cleared along with the script's settings.
void ResetSystemMenuDefaults() { m = SystemMenu{}; }
void EnableRightClickForGame() { m.rightClickEnabled = 1; }
void ClearWindowErasedForGame() { m.windowErased = false; }

const SaveField systemMenuSaveField = SaveInt(SaveGroup::TextStyle, 3, "rightClickEnabled", &systemMenu.rightClickEnabled);

const CommandEntry kSystemMenuCommandList[] = {
    {"rmenu", CmdRmenu},
    {"rlookback", CmdRlookback},
    {"roff", CmdRoff},
    {"rmode", CmdRmode},
    {"menusetwindow", CmdMenusetwindow},
    {"menuselectcolor", CmdMenuselectcolor},
    {"menuselectvoice", CmdMenuselectvoice},
    {"systemcall", CmdSystemcall},
};
const CommandTable systemMenuCommands{kSystemMenuCommandList};
