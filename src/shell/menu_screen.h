// The screens of the system menus that are not the right-click menu itself: the save
// and load menus and the in-window confirmation. Lines of text in the menu's font over
// the shaded screen; the pointer and the keys pick a line, a click takes it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "graphics/surface.h"
#include "text/draw_string.h"

// The menu's look (menusetwindow, menuselectcolor).
struct MenuLook {
    int32_t fontWidth = 26, fontHeight = 26;
    int32_t pitchX = 26, pitchY = 28;
    int32_t bold = 0, shadow = 0;
    int32_t shadeColour = 0x999999;   // the screen is multiplied by it under a menu
    int32_t selectedColour = 0xFFFFFF, normalColour = 0xAAAAAA, disabledColour = 0x555599;
};

// A line the pointer can pick.
struct MenuLine {
    std::string text;        // CP932
    int32_t x = 0, y = 0;    // the first glyph's top-left pixel
    int32_t colour = 0;      // its colour while it is not picked
    ClipRect box{};          // where the pointer picks it, inclusive
};

// While it lives: the menu's font in force, TextLayer cleared and the screen recomposed
// without the text window and shaded, the lines drawn by the caller over that picture.
struct MenuScreen {
    explicit MenuScreen(const MenuLook& look);
    ~MenuScreen();
    MenuScreen(const MenuScreen&) = delete;
    MenuScreen& operator=(const MenuScreen&) = delete;

    std::vector<MenuLine> lines;
    int32_t picked = -1;
    MenuLook look;
    MenuTextMode keptMode;
};

// One line of text drawn over the shaded screen (a title, the question).
void DrawMenuText(const std::string& cp932, int32_t x, int32_t y, int32_t colour);
// Line i drawn again from the shaded picture, in the selected colour or its own.
void DrawMenuLine(const MenuScreen& screen, int32_t i, bool selected);
// x that centres a text of `bytes` bytes: max(1, screenWidth / 2 − bytes × pitchX / 4).
int32_t CentredX(size_t bytes, int32_t pitchX);

enum class MenuKeys {
    Rows,   // Up and Down move to the line above and below, wrapping
    Pair,   // the arrow keys move to the other of two lines
};
// How the loop's events sound and end; the voices are the menu's (1 to 7).
struct MenuLoopRules {
    MenuKeys keys = MenuKeys::Rows;
    // A click on line i: true to take it (it has played its voice), false to stay.
    std::function<bool(int32_t i)> take;
    std::function<void(int32_t n)> voice;
};
// The loop of a menu screen: the line taken, or -1 when cancelled (a right click, Esc)
// or when the loop must end (a reset, the end of the run).
int32_t RunMenuScreen(MenuScreen& screen, const MenuLoopRules& rules);
