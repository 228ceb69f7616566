// One line of text drawn straight onto the screen in the text window's layout.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

// The right-click menu's drawing mode of DrawStringAt: the menu's glyph size, pitch, bold
// and shadow, the whole screen as the clip, no line breaks. firstLine, when set, runs
// before the first line drawn after the menu opened (it recomposes and shades the screen);
// the menu clears firstLineDone when it opens.
struct MenuTextMode {
    bool on = false;
    int32_t glyphWidth = 0, glyphHeight = 0, pitchX = 0, pitchY = 0, bold = 0, shadow = 0;
    bool firstLineDone = false;
    void (*firstLine)() = nullptr;
};
extern MenuTextMode menuTextMode;

// One line of text in the window's layout; column and line are cells, or pixels when
// negative. Returns the characters drawn (at most columns).
int32_t DrawStringAt(std::string_view text, int32_t* column, int32_t* line, int32_t colour);

// Shared with the layout of text pictures.
// Characters are two bytes; one at the end of a text.
inline int32_t CharBytes(std::string_view text, size_t i) { return i + 1 < text.size() ? 2 : 1; }
// How many characters after the current one must stay on its line: the look-ahead of
// display statements over at most 128 bytes.
int32_t KeepTogetherCount(std::string_view rest);
