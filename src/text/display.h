// Display statements: the settings the main loop reads while it assembles them,
// and the text engine that shows them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct DisplaySettings {
    bool pretextgosub = false;
    std::string pretextgosubLabel;
    bool zenkakko = false;
    bool textgosub = false;
    bool linepage = false;
    bool linepage2 = false;
    int32_t linepage2Margin = 0;
};
extern DisplaySettings displaySettings;

// The text cursor, in cells and lines of the text window.
struct TextCursor {
    int32_t column = 0;
    int32_t line = 0;
    int32_t windowLines = 0;
};
extern TextCursor textCursor;

// Shows one assembled statement (CP932, NUL-terminated).
void ShowDisplayStatement(const char* text, int flag);
// The current name tag for the backlog.
void SetCurrentTag(std::string_view tag);
