#include "text/display.h"

#include "engine/error.h"

DisplaySettings displaySettings;
TextCursor textCursor;

void ShowDisplayStatement(const char*, int) {
    // The text window is not built yet: say so rather than drop the text.
    ReportError("命令エラー", Sjis("表示文はまだ実装されていません。"));
}

void SetCurrentTag(std::string_view) {}
