#include "shell/menu_screen.h"

#include <algorithm>

#include "engine/engine_state.h"
#include "engine/input.h"
#include "engine/modal_loop.h"
#include "graphics/composition.h"
#include "text/clean_redraw.h"
#include "text/selection.h"
#include "text/text_window.h"

namespace {

constexpr uint32_t kKeyRepeatMs = 125;

bool Reached(uint32_t deadline) { return int32_t(host->NowMs() - deadline) >= 0; }

// Characters DrawStringAt advances over: blanks do not advance.
int32_t Advances(const std::string& text) {
    int32_t n = 0;
    for (size_t i = 0; i < text.size() && text[i] != '\0';) {
        bool blank = text[i] == ' ' || text[i] == '\t';
        i += blank ? 1 : size_t(CharBytes(text, i));
        n += blank ? 0 : 1;
    }
    return n;
}

// The pointer moved as the player would move it, the move a message on every host.
void MovePointer(int32_t x, int32_t y) {
    host->WarpPointer(x, y);
    PostToWindow({MsgType::MouseMove, 0, x, y});
}

int32_t LineUnder(const MenuScreen& screen, int32_t x, int32_t y) {
    for (size_t i = 0; i < screen.lines.size(); ++i) {
        const ClipRect& b = screen.lines[i].box;
        if (x >= b.left && x <= b.right && y >= b.top && y <= b.bottom) return int32_t(i);
    }
    return -1;
}

// The line the arrow keys go to from the picked one (-1: none).
int32_t KeyTarget(const MenuScreen& screen, MenuKeys keys, bool up) {
    int32_t count = int32_t(screen.lines.size()), at = screen.picked;
    if (keys == MenuKeys::Pair) return at == 0 ? 1 : 0;
    if (up) return at <= 0 ? count - 1 : at - 1;
    return at + 1 >= count ? 0 : at + 1;
}

bool Held(const ModalLoop& loop, int key) {
    // A tap may be over before its message is handled: the press counts as held.
    return KeyDown(key) || (loop.handled && loop.seen.type == MsgType::KeyDown && loop.seen.param == key);
}

}  // namespace

MenuScreen::MenuScreen(const MenuLook& menuLook) : look(menuLook), keptMode(menuTextMode) {
    MenuTextMode& m = menuTextMode;
    m.on = true;
    m.glyphWidth = look.fontWidth, m.glyphHeight = look.fontHeight;
    m.pitchX = look.pitchX, m.pitchY = look.pitchY;
    m.bold = look.bold, m.shadow = look.shadow;
    m.firstLineDone = true;   // shaded here, before the first line
    ClearTextLayer();
    ShadeScreen(look.shadeColour);
}

MenuScreen::~MenuScreen() { menuTextMode = keptMode; }

int32_t CentredX(size_t bytes, int32_t pitchX) {
    return std::max<int32_t>(1, engine.screenWidth / 2 - int32_t(int64_t(bytes) * pitchX / 4));
}

void DrawMenuText(const std::string& cp932, int32_t x, int32_t y, int32_t colour) {
    int32_t c = PixelOperand(x), l = PixelOperand(y);
    DrawStringAt(cp932, &c, &l, colour);
}

void DrawMenuLine(const MenuScreen& screen, int32_t i, bool selected) {
    const MenuLine& line = screen.lines[size_t(i)];
    const MenuLook& look = screen.look;
    // The shaded picture under the line first: a glyph drawn over the old one would blend
    // into it. The glyphs reach a shadow column past their cells.
    int32_t reach = std::max(look.fontWidth - look.pitchX, 0) + 1;
    int64_t right = int64_t(line.x) + int64_t(Advances(line.text)) * look.pitchX + reach;
    CopyComposed(line.x, line.y, int32_t(std::min<int64_t>(right, INT32_MAX)), line.y + look.pitchY - 1);
    DrawMenuText(line.text, line.x, line.y, selected ? look.selectedColour : line.colour);
}

int32_t RunMenuScreen(MenuScreen& screen, const MenuLoopRules& rules) {
    auto pick = [&](int32_t to) {
        if (to == screen.picked) return;
        if (to >= 0) rules.voice(3);
        if (screen.picked >= 0) DrawMenuLine(screen, screen.picked, false);
        screen.picked = to;
        if (to >= 0) DrawMenuLine(screen, to, true);
    };
    uint32_t repeatAt = host->NowMs();
    ModalLoop loop(true);
    while (loop.Turn(5)) {
        bool back = Held(loop, Key::Up), ahead = Held(loop, Key::Down);
        if (rules.keys == MenuKeys::Pair) {
            back = back || Held(loop, Key::Left);
            ahead = ahead || Held(loop, Key::Right);
        }
        // A key pressed again after a release moves at once; a held one repeats.
        if (!back && !ahead) repeatAt = host->NowMs();
        if ((back || ahead) && Reached(repeatAt) && !screen.lines.empty()) {
            repeatAt = host->NowMs() + kKeyRepeatMs;
            const MenuLine& to = screen.lines[size_t(KeyTarget(screen, rules.keys, back))];
            MovePointer(to.box.left + 1, to.box.top);
        }
        if (loop.handled && loop.seen.type == MsgType::MouseMove) pick(LineUnder(screen, loop.seen.x, loop.seen.y));
        if (input.leftClicked) {
            // A click beside every line is spent, so that it cannot take the next line
            // the pointer reaches.
            input.leftClicked = false;
            if (screen.picked >= 0 && rules.take(screen.picked)) {
                DrawMenuLine(screen, screen.picked, false);
                return screen.picked;
            }
        }
        if (input.rightClicked || KeyDown(Key::Escape)) {
            while (KeyDown(Key::Escape) && loop.Turn(0)) {}
            input.rightClicked = false;
            if (screen.picked >= 0) DrawMenuLine(screen, screen.picked, false);
            rules.voice(2);
            return -1;
        }
    }
    return -1;
}
