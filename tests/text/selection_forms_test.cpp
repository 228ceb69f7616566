// The selection forms that no script command shows by itself: the right-click menu's
// centred form of the loop, and the buttons of a script's own selection screen as the
// button wait finds them.
#include <gtest/gtest.h>

#include <deque>

#include "engine/modal_loop.h"
#include "engine/script_support.h"
#include "graphics/buttons.h"
#include "graphics/composition.h"
#include "support/text_screen.h"
#include "text/draw_string.h"
#include "text/selection.h"
#include "text/text_window.h"

namespace {

// The player's messages, one handed on after each message the window procedure takes,
// so that they come inside the loop; the screen as it stood when the click came.
std::deque<Message> scripted;
void (*realProc)() = nullptr;
std::vector<uint8_t> atClick;

void ScriptedProc(const Message& m) {
    if (m.type == MsgType::LButtonUp) atClick = DisplaySurface().pixels;
    reinterpret_cast<void (*)(const Message&)>(realProc)(m);
    if (!scripted.empty()) {
        PostToWindow(scripted.front());
        scripted.pop_front();
    }
}

struct MenuForm : testing::Test {
    MenuSelectionLook look;
    std::vector<std::string> items{ToCp932("セーブ"), ToCp932("ロード"), ToCp932("おわり")};
    void SetUp() override {
        EnsureHeadlessHost();
        ResetTextScreen(200);
        realProc = windowProc.raw;
        windowProc.raw = reinterpret_cast<void (*)()>(ScriptedProc);
        look.glyphWidth = look.glyphHeight = 20;
        look.pitchX = 20;
        look.pitchY = 24;
        look.colourOn = 0xFF0000;
        look.colourOff = 0x0000FF;
        look.shadeColour = 0x804020;
    }
    void TearDown() override {
        windowProc.raw = realProc;
        scripted.clear();
    }
};

// Six bytes of the widest item at a pitch of 20: a quarter of 120 each side of the
// centre, x 290 to 349; the three lines start 24 above, at and 24 below the middle.
constexpr int kItemLeft = 290, kItemRight = 349;
int ItemTop(int i) { return 240 - (1 - i) * 24; }

struct Seen {
    int red = 0, blue = 0, other = 0;
};
// Text pixels of the display in item i's line (blue or red over the shaded grey), and
// pixels that are neither.
Seen Look(const std::vector<uint8_t>& pixels, int top, int left, int right) {
    Seen s;
    for (int y = top; y < top + 24; ++y)
        for (int x = left; x <= right; ++x) {
            const uint8_t* p = pixels.data() + size_t(480 - 1 - y) * 640 * 3 + size_t(x) * 3;
            int b = p[0], g = p[1], r = p[2];
            // Red text only raises red, blue text only blue; the faintest coverage of
            // either only darkens.
            if (r > 100 && b > 25) ++s.other;
            else if (r > 100) ++s.red;
            else if (b > 25) ++s.blue;
            else if (g > 50) ++s.other;
        }
    return s;
}

}  // namespace

TEST_F(MenuForm, ItemsCentredOverTheShadedScreen) {
    scripted = {{MsgType::MouseMove, 0, kItemLeft + 5, ItemTop(1) + 5},
                {MsgType::LButtonUp, 0, kItemLeft + 5, ItemTop(1) + 5}};
    EXPECT_EQ(MenuSelectionLoop(items, look), 1);
    // The composed screen, shaded channel by channel, holds no text.
    const Surface& composed = CompositionSurface();
    for (size_t i = 0; i < composed.pixels.size(); i += 3) {
        ASSERT_EQ(composed.pixels[i], 25) << i;   // blue, green, red: T(200, 0x20), T(200, 0x40), T(200, 0x80)
        ASSERT_EQ(composed.pixels[i + 1], 50) << i;
        ASSERT_EQ(composed.pixels[i + 2], 100) << i;
    }
    ASSERT_FALSE(atClick.empty());
    // The item under the pointer red, the others blue, each on its own line from x 290.
    for (int i = 0; i < 3; ++i) {
        Seen s = Look(atClick, ItemTop(i), kItemLeft, kItemRight + 2);
        EXPECT_GT(i == 1 ? s.red : s.blue, 20) << i;
        EXPECT_EQ(i == 1 ? s.blue : s.red, 0) << i;
        EXPECT_EQ(s.other, 0) << i;
    }
    Seen left = Look(atClick, ItemTop(0), 0, kItemLeft - 1);
    EXPECT_EQ(left.red + left.blue + left.other, 0);
    EXPECT_FALSE(menuTextMode.on);
}

TEST_F(MenuForm, HitAreaAndCancel) {
    struct Case {
        const char* name;
        std::vector<Message> messages;
        int want;
    } cases[] = {
        {"left edge", {{MsgType::MouseMove, 0, kItemLeft, ItemTop(0)}, {MsgType::LButtonUp, 0, kItemLeft, ItemTop(0)}}, 0},
        // The right edge is outside; the click chooses nothing, the one after it does.
        {"right edge",
         {{MsgType::MouseMove, 0, kItemRight + 1, ItemTop(2)}, {MsgType::LButtonUp, 0, kItemRight + 1, ItemTop(2)},
          {MsgType::MouseMove, 0, kItemRight, ItemTop(2) + 23}, {MsgType::LButtonUp, 0, kItemRight, ItemTop(2) + 23}},
         2},
        {"right click cancels", {{MsgType::MouseMove, 0, kItemLeft, ItemTop(0)}, {MsgType::RButtonUp, 0, 0, 0}}, -1},
    };
    for (const Case& c : cases) {
        scripted.assign(c.messages.begin(), c.messages.end());
        EXPECT_EQ(MenuSelectionLoop(items, look), c.want) << c.name;
    }
}

TEST(SelectionButtons, CselbtnFillsTheButtonTable) {
    buttonTable.buttons.clear();
    GameRun run = RunGame(Game("bg \"#000000\",1\nsetwindow 20,20,10,8,20,20,0,4,0,1,1,#000000,0,0,639,479\n"
                               "csel \"あいう\",*a,\"え\",*b\nend\n"
                               "*customsel\ncselbtn 0,7,100,50\ntateyoko 1\ncselbtn 0,8,300,60\ncselgoto 1\n"
                               "*a\nend\n*b\nend\n",
                               "selectcolor #ff0000,#0000ff\n"));
    ASSERT_EQ(run.status, 0) << run.Message();
    ASSERT_EQ(buttonTable.buttons.size(), 2u);
    // Horizontal: half the bytes times the pitch wide, one line high; vertical: one
    // column wide, half the bytes times the line pitch high.
    const Button& h = buttonTable.buttons[0];
    EXPECT_EQ(h.value, 7);
    EXPECT_EQ(h.x, 100);
    EXPECT_EQ(h.y, 50);
    EXPECT_EQ(h.w, 60);
    EXPECT_EQ(h.h, 24);
    EXPECT_EQ(h.right, 159);
    EXPECT_EQ(h.bottom, 73);
    EXPECT_TRUE(IsSelectionTextButton(h));
    EXPECT_EQ(SelectionTextEntry(h), 0);
    const Button& v = buttonTable.buttons[1];
    EXPECT_EQ(v.w, 20);
    EXPECT_EQ(v.h, 72);

    // The button wait draws the entry at the button, in the hover colour while the
    // pointer is over it, each time over a clean picture: with the window in the
    // composition and with the window hidden.
    textWindow.vertical = 0;
    auto count = [&](bool red) {
        int n = 0;
        for (int y = h.y; y <= h.bottom; ++y)
            for (int x = h.x; x <= h.right + 1; ++x) {
                const uint8_t* p = RowAt(DisplaySurface(), y) + x * 3;
                n += (red ? p[2] : p[0]) > 0 ? 1 : 0;
            }
        return n;
    };
    for (int hidden = 0; hidden < 2; ++hidden) {
        textWindow.windowInComposition = hidden ? 0 : 1;
        Compose(nullptr);
        for (bool hovered : {true, false, true}) {
            DrawSelectionTextButton(h, hovered);
            EXPECT_GT(count(hovered), 20) << hidden << hovered;
            EXPECT_EQ(count(!hovered), 0) << hidden << hovered;
        }
    }
    buttonTable.buttons.clear();
}
