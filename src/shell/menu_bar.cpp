#include "shell/menu_bar.h"

#include "engine/engine_state.h"
#include "shell/window.h"

namespace {

MenuItem Item(const char* text, int id, bool checked = false) {
    MenuItem m;
    m.text = text;
    m.id = id;
    m.checked = checked;
    return m;
}

MenuItem Popup(const char* text, std::vector<MenuItem> children) {
    MenuItem m;
    m.text = text;
    m.children = std::move(children);
    return m;
}

MenuItem* FindItem(std::vector<MenuItem>& items, int id) {
    for (MenuItem& m : items) {
        if (m.id == id && m.children.empty()) return &m;
        if (MenuItem* inner = FindItem(m.children, id)) return inner;
    }
    return nullptr;
}

void SwitchFullScreen(bool on) {
    SetMenuCheck(MenuId::Full, on);
    SetMenuCheck(MenuId::Window, !on);
    if (app.fullScreen == on) return;
    if (host->SetFullScreen(on)) app.fullScreen = on;
}

}  // namespace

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

void SetMenuCheck(int id, bool checked) {
    if (MenuItem* m = FindItem(app.menu, id)) {
        m->checked = checked;
        host->SetMenuChecked(id, checked);
    }
}

void HandleMenuCommand(int id) {
    switch (id) {
    case MenuId::End: PostToWindow({MsgType::Close, 0, 0, 0}); break;
    case MenuId::Full: SwitchFullScreen(true); break;
    case MenuId::Window: SwitchFullScreen(false); break;
    case MenuId::AltEnter:
        PostToWindow({MsgType::Command, app.fullScreen ? MenuId::Window : MenuId::Full, 0, 0});
        break;
    case MenuId::Auto: input.autoMode = true; break;
    case MenuId::Reset:
        if (host->MessageBox("リセット確認", "リセットしますか？", BoxButtons::YesNo, BoxIcon::Question) ==
            BoxAnswer::Yes)
            engine.resetPending = true;
        break;
    default: break;
    }
}
