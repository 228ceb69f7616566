/*
 * Builds the menu bar as a tree of items and carries out the commands chosen from it. RunEngine
 * stores the built tree in app.menu; the font list and the check marks are then changed in that
 * tree, and a check mark is passed on to the host in the same step. A command arrives as an id and
 * becomes a changed setting, a flag that the engine acts on later, a dialog or a posted message.
 * The host and app.menu must both be set before marks are changed.
 */
#include "shell/menu_bar.h"

#include <algorithm>
#include <cstdlib>

#include "engine/engine_state.h"
#include "engine/main_loop.h"
#include "engine/variables.h"
#include "platform/text_conv.h"
#include "shell/dialogs.h"
#include "shell/environment.h"
#include "shell/window.h"
#include "sound/mci_players.h"
#include "text/text_window.h"
#include "text/waits.h"

namespace {

MenuItem Item(const char* text, int id, bool checked = false) {
    MenuItem m;
    m.text = text;
    m.id = id;
    m.checked = checked;
    return m;
}

// A popup gets no id of its own and is known by having children, which is what FindItem goes by.
MenuItem Popup(const char* text, std::vector<MenuItem> children) {
    MenuItem m;
    m.text = text;
    m.children = std::move(children);
    return m;
}

// Searches depth first. Items with children are passed over even if their id matches, so a popup
// cannot be mistaken for a command. The pointer leads into the tree and is good only until the
// item lists change.
MenuItem* FindItem(std::vector<MenuItem>& items, int id) {
    for (MenuItem& m : items) {
        if (m.id == id && m.children.empty()) return &m;
        if (MenuItem* inner = FindItem(m.children, id)) return inner;
    }
    return nullptr;
}

// The marks are set even when the game is already in full screen. fullScreen and menuHidden change
// only once the host has agreed, and modeSwitching is cleared on both ways out after it was set.
void EnterFullScreen() {
    SetMenuCheck(MenuId::Window, false);
    SetMenuCheck(MenuId::Full, true);
    if (app.fullScreen) return;
    app.modeSwitching = true;
    // The desktop keeps its mode: the host covers it and scales the game, black borders.
    if (!host->SetFullScreen(true)) {
        app.modeSwitching = false;
        return;
    }
    if (!app.menuRemoved) host->ShowMenuBar(false);
    app.fullScreen = true;
    app.menuHidden = true;
    PostToWindow({MsgType::MouseMove, 0, 0, 1});   // the pointer state is refreshed
    app.modeSwitching = false;
}

// Brings a hidden menu bar back before asking whether the game is in full screen, so the Window
// command also does this for a game already in a window. A menu bar that was removed stays away.
void LeaveFullScreen() {
    if (!app.menuRemoved && app.menuHidden) {
        app.menuHidden = false;
        host->ShowMenuBar(true);
    }
    SetMenuCheck(MenuId::Full, false);
    SetMenuCheck(MenuId::Window, true);
    if (!app.fullScreen) return;
    app.fullScreen = false;
    app.modeSwitching = true;
    host->SetFullScreen(false);   // back in the middle of the desktop
    PostToWindow({MsgType::MouseMove, 0, 0, 1});
    app.modeSwitching = false;
}

}  // namespace

// The marks here match a run's first state, except that the default font is checked later, by
// RunOnce. Some ids that HandleMenuCommand knows, such as KidokuOn and Reset, have no item in this
// tree.
std::vector<MenuItem> BuildResourceMenu() {
    using namespace MenuId;
    return {
        Popup("画面", {Item("フルスクリーン", Full), Item("ウィンドウ", Window, true)}),
        Popup("フォント", {Item("デフォルト", DefaultFont)}),
        Popup("表示形式", {Item("デフォルト", ClickDef, true), Item("一ページごと", ClickPage)}),
        Popup("文字速度", {Item("低速", TextSlow), Item("普通", TextMiddle, true), Item("高速", TextFast)}),
        Popup("ボリューム", {Item("オン", WaveOn, true), Item("オフ", WaveOff), Item("ボリューム", DwaveVolume)}),
        Item("選択肢まで進む", Skip),
        Item("オートモード", Auto),
        Popup("CD-DA", {Item("演奏ドライブ選択", CdDrive),
                        Popup("CD-DA再生", {Item("オン", CdOn, true), Item("オフ", CdOff)})}),
        Item("バージョン情報", Version),
        Item("終了", End),
    };
}

// The popup is found by its DefaultFont item, not by its place; if no popup has that item, nothing
// changes. Three names become ids 0, 1 and 2, unchecked. Only app.menu is altered: RunOnce hands
// the menu to the host afterwards.
void SetFontItems(const std::vector<std::string>& cp932Names) {
    for (MenuItem& top : app.menu) {
        auto& items = top.children;
        auto defaultItem = std::find_if(items.begin(), items.end(),
                                        [](const MenuItem& m) { return m.id == MenuId::DefaultFont; });
        if (defaultItem == items.end()) continue;
        // A restart lists the fonts again: the old items go first, so none is doubled.
        items.erase(items.begin(), defaultItem);
        std::vector<MenuItem> fonts;
        for (size_t i = 0; i < cp932Names.size(); ++i)
            fonts.push_back(Item(Cp932ToUtf8(cp932Names[i]).c_str(), int(i)));
        // begin() is asked for again because the erase above made defaultItem invalid.
        items.insert(items.begin(), fonts.begin(), fonts.end());
        return;
    }
}

// An id without an item is ignored, both in the tree and at the host, so callers need not ask
// whether the menu has it.
void SetMenuCheck(int id, bool checked) {
    if (MenuItem* m = FindItem(app.menu, id)) {
        m->checked = checked;
        host->SetMenuChecked(id, checked);
    }
}

namespace {

// Checks `on` and unchecks the others of its group.
void CheckOneOf(int on, std::initializer_list<int> group) {
    for (int id : group) SetMenuCheck(id, id == on);
}

// The old mark goes first, so choosing the current font again leaves it checked.
void MoveFontCheck(int id) {
    SetMenuCheck(app.checkedFontItem, false);
    app.checkedFontItem = id;
    SetMenuCheck(id, true);
}

// There is one bit for each script position, lowest bit first: position 21 is bit 5 of byte 2. A
// position past the end of the flags counts as unread.
bool PositionUnread() {
    const std::vector<uint8_t>& flags = mainLoop.readFlags;
    size_t index = size_t(engine.scriptPos / 8);
    return index >= flags.size() || !(flags[index] & (1u << (engine.scriptPos % 8)));
}

void ShowVersion() {
    if (!shell.debugMode) {
        host->MessageBox("バージョン情報", Cp932ToUtf8(shell.versionText + "\n" + shell.creditText),
                         BoxButtons::Ok, BoxIcon::Information);
        return;
    }
    // The developer's variable tool: a variable number, then its new value.
    InputDialogSpec number, value;
    number.title = value.title = "文字列入力";
    PlayerWait wait;
    // Cancelling either dialog leaves the variables as they were.
    if (!host->InputDialog(&number) || !host->InputDialog(&value)) return;
    long n = std::strtol(number.text.c_str(), nullptr, 10);
    // The number is tested against the table's size before it is used as an index.
    if (n >= 0 && n < kVariableCount) vars.num[n] = int32_t(std::strtol(value.text.c_str(), nullptr, 10));
}

}  // namespace

void HandleMenuCommand(int id) {
    using namespace MenuId;
    switch (id) {
    // Nothing ends here; the window gets a Close message.
    case End: PostToWindow({MsgType::Close, 0, 0, 0}); break;
    case Full: EnterFullScreen(); break;
    case Window: LeaveFullScreen(); break;
    case DefaultFont:
        textWindow.textFontName = textWindow.defaultFontName;
        MoveFontCheck(DefaultFont);
        break;
    case Version: ShowVersion(); break;
    case Skip:
        // Skipping is refused only when the read-text mode is on, read flags exist and the present
        // position is unread. With no flags at all it starts.
        if (!(env.kidokuMode && !mainLoop.readFlags.empty() && PositionUnread())) input.skipMode = true;
        break;
    case ClickPage:
        // While automatic clicking is on, both the setting and its mark stay as they are.
        if (waitState.autoClickOn) break;
        CheckOneOf(ClickPage, {ClickPage, ClickDef});
        env.clickPageMode = true;
        break;
    case ClickDef:
        CheckOneOf(ClickDef, {ClickPage, ClickDef});
        env.clickPageMode = false;
        break;
    case TextSlow: case TextMiddle: case TextFast:
        CheckOneOf(id, {TextSlow, TextMiddle, TextFast});
        // The index is the distance from TextSlow, so the three ids must stay consecutive and in
        // the order of the speeds.
        env.textSpeedIndex = id - TextSlow;
        break;
    case WaveOn: case WaveOff:
        CheckOneOf(id, {WaveOn, WaveOff});
        env.waveOn = id == WaveOn;
        break;
    case Auto: input.autoMode = true; break;
    case CdDrive: RunCdDriveDialog(); break;
    case CdOn:
        CheckOneOf(CdOn, {CdOn, CdOff});
        CdMenuOn();
        break;
    case CdOff:
        CdMenuOff();
        CheckOneOf(CdOff, {CdOn, CdOff});
        break;
    case DwaveVolume: RunVolumeDialog(); break;
    case TextSpeed: RunTextSpeedDialog(); break;
    case AutoSpeed: RunAutoSpeedDialog(); break;
    case KidokuOn: case KidokuOff:
        CheckOneOf(id, {KidokuOn, KidokuOff});
        env.kidokuMode = id == KidokuOn;
        // The main loop has its own copy, which must change together with the one in env.
        mainLoop.kidokuMode = env.kidokuMode;
        break;
    case Reset:
        if (host->MessageBox("リセット確認", "リセットしますか？", BoxButtons::YesNo, BoxIcon::Question) ==
            BoxAnswer::Yes)
            engine.resetPending = true;
        break;
    // Posts the command for the mode the game is not in, so the switch happens when that message
    // is handled.
    case AltEnter: PostToWindow({MsgType::Command, app.fullScreen ? Window : Full, 0, 0}); break;
    default:
        // Other ids are indexes into app.fontList. Both bounds are tested, and an id outside them
        // does nothing.
        if (id >= 0 && id < app.fontCount && size_t(id) < app.fontList.size()) {
            textWindow.textFontName = app.fontList[size_t(id)];
            MoveFontCheck(id);
        }
        break;
    }
}
