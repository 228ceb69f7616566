/*
 * Shows the slot screen for saving and loading, and gives scripts the commands that set its texts
 * and slot count and that take, write and drop a screenshot. SaveLoadMenu only returns the chosen
 * slot; reading or writing the save is left to its caller. The commands change saveMenu, which the
 * slot screen reads when it opens. The screenshot stays in memory between commands until it is
 * replaced or dropped.
 */
#include "shell/save_menu.h"

#include <algorithm>
#include <cstdio>

#include "archive/resource.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/readers.h"
#include "engine/save_data.h"
#include "graphics/bmp.h"
#include "graphics/composition.h"
#include "platform/files.h"
#include "platform/local_time.h"
#include "platform/text_conv.h"
#include "shell/system_menu.h"
#include "shell/window.h"
#include "text/text_window.h"

SaveMenuSettings saveMenu = DefaultSaveMenu();
Surface screenshot;

namespace {

const std::string kFullWidthSpace = "\x81\x40";

// ASCII digits and blanks in their full-width forms; other bytes as they are.
std::string FullWidth(const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
        // The full-width digits follow one another in CP932 from 82 4F, so '3' becomes 82 52.
        if (c >= '0' && c <= '9') out += {'\x82', char(0x4F + (c - '0'))};
        else if (c == ' ') out += kFullWidthSpace;
        else out += c;
    }
    return out;
}

// The format must take one int. With "%2d", 5 becomes a full-width blank and a full-width 5, the
// same four bytes as any two-digit number.
std::string TwoPlaces(const char* format, int value) {
    char digits[16];
    std::snprintf(digits, sizeof digits, format, value);
    return FullWidth(digits);
}

// "%2d月%2d日%2d時%02d分" with the digits and blanks made full-width.
std::string DateText(const LocalTime& t) {
    return TwoPlaces("%2d", t.month) + Utf8ToCp932("月") + TwoPlaces("%2d", t.day) + Utf8ToCp932("日") +
           TwoPlaces("%2d", t.hour) + Utf8ToCp932("時") + TwoPlaces("%02d", t.minute) + Utf8ToCp932("分");
}

// The slot word, the filler that lines one-digit numbers up with two-digit ones, the number.
std::string SlotHead(int32_t i) {
    // i counts from 0 and the player sees i + 1. With 12 slots, i = 2 gets the filler before its
    // 3, while i = 9 shows 10 without one. Up to nine slots need no filler.
    std::string head = saveMenu.slotWord;
    if (saveMenu.slotCount > 9 && i < 9) head += kFullWidthSpace;
    return head + FullWidth(std::to_string(i + 1));
}

// Under the pointer and the keys: the voices of the right-click menu.
MenuLoopRules Rules(bool load, const std::vector<bool>& filled) {
    // take holds a reference to filled, so the vector must live as long as these rules are in use.
    MenuLoopRules rules;
    rules.keys = MenuKeys::Rows;
    rules.voice = PlayMenuVoice;
    rules.take = [load, &filled](int32_t i) {
        // Loading from an empty slot plays voice 5 and keeps the menu open. When saving, an empty
        // slot is as good as a filled one.
        if (load && !filled[size_t(i)]) {
            PlayMenuVoice(5);
            return false;
        }
        PlayMenuVoice(4);
        return true;
    };
    return rules;
}

// savename save title, load title, slot word
void CmdSavename() {
    ReadStringExpr(&saveMenu.saveTitle);
    ExpectComma();
    ReadStringExpr(&saveMenu.loadTitle);
    ExpectComma();
    ReadStringExpr(&saveMenu.slotWord);
}

// savenumber n
void CmdSavenumber() { saveMenu.slotCount = ReadExpression(); }

// getscreenshot w, h
void CmdGetscreenshot() {
    int32_t w = ReadExpression();
    ExpectComma();
    int32_t h = ReadExpression();
    if (w < 1 || h < 1 || !PictureSizeAllowed(w, h))
        ReportError("エラー", Utf8ToCp932("getscreenshotの大きさが正しくありません。"));
    // The screen surfaces must exist before the display is read.
    EnsureScreenSurfaces();
    ShrinkInto(DisplaySurface(), &screenshot, w, h);
}

// Writes the screenshot when there is one; a name that leaves the game folder is
// refused, as every file a script names.
void WriteScreenshot(bool keep) {
    // The name is read before the test for a picture, so the script moves past its argument even
    // when there is nothing to write.
    std::string name;
    ReadStringExpr(&name);
    if (!HasPicture(screenshot)) return;
    if (IsSafeGameName(name)) SaveBmp(screenshot, name);
    if (!keep) screenshot = Surface{};
}

// savescreenshot file
void CmdSavescreenshot() { WriteScreenshot(false); }

// savescreenshot2 file
void CmdSavescreenshot2() { WriteScreenshot(true); }

// deletescreenshot
void CmdDeletescreenshot() { screenshot = Surface{}; }

}  // namespace

// slotCount keeps the value its type gives it. The texts are stored in CP932, as the strings a
// script sets are.
SaveMenuSettings DefaultSaveMenu() {
    SaveMenuSettings s;
    s.saveTitle = Utf8ToCp932("＜セーブ＞");
    s.loadTitle = Utf8ToCp932("＜ロード＞");
    s.slotWord = Utf8ToCp932("しおり");
    return s;
}

void ResetSaveMenuDefaults() { saveMenu = DefaultSaveMenu(); }

// A negative savenumber shows no slots and a large one is cut to kMaxMenuSlots; the script's own
// number stays in saveMenu.
int32_t ShownSlots() { return std::clamp(saveMenu.slotCount, 0, kMaxMenuSlots); }

// Slot i belongs to the file numbered i + 1. One byte is read as proof that the file opens, since
// its time alone does not show that.
std::optional<LocalTime> SlotFileTime(int32_t i) {
    std::string name = SaveFileName(i + 1);
    LocalTime t;
    std::vector<uint8_t> first;
    // A file that cannot be opened counts as no save.
    if (!FileLocalTime(name, &t) || !ReadPathRange(ResolvePath(name), 0, 1, &first)) return std::nullopt;
    return t;
}

std::string SlotLine(int32_t i, const LocalTime* fileTime) {
    std::string line = SlotHead(i) + kFullWidthSpace;
    if (fileTime) return line + DateText(*fileTime);
    // The dashes take as much room as a date, so filled and empty rows centre at the same x.
    return line + Utf8ToCp932("－－－－－－－－－－－－");
}

std::string SlotName(int32_t i) { return SlotHead(i); }

// Gives the slot's index and name, or an empty SlotChoice when the player cancels or the loop has
// to end.
SlotChoice SaveLoadMenu(bool load) {
    SystemMenu& m = systemMenu;
    const MenuLook& look = m.look;
    // Outside the right-click menu the picture without the text window must be put up here, and
    // windowErased tells the engine that the window is hidden.
    if (!m.inSystemMenu) {
        Compose(nullptr);
        ShowWithEffect(WholeScreen(), false);
        m.windowErased = true;
    }
    PlayMenuVoice(1);
    // Shades the screen and puts the menu's font in force, so it must come before the first text
    // is drawn and live until the loop ends.
    MenuScreen screen(look);
    const int32_t count = ShownSlots();
    const int32_t half = engine.screenHeight / 2;
    const std::string& title = load ? saveMenu.loadTitle : saveMenu.saveTitle;
    const TextWindow& tw = textWindow;
    int32_t textColour = tw.textRed << 16 | tw.textGreen << 8 | tw.textBlue;
    // With a height of 480, a pitch of 28 and 5 slots, the title is at 240 - 3 * 28 = 156 and the
    // first slot at 240 - 28 = 212, which leaves one row free between them.
    DrawMenuText(title, CentredX(title.size(), look.pitchX), std::max(1, half - (count / 2 + 1) * look.pitchY),
                 textColour);

    std::vector<bool> filled;
    const int32_t y0 = std::max(1, half - (count / 2 - 1) * look.pitchY);
    ClipRect box{};
    for (int32_t i = 0; i < count; ++i) {
        std::optional<LocalTime> t = SlotFileTime(i);
        filled.push_back(t.has_value());
        MenuLine line;
        line.text = SlotLine(i, t ? &*t : nullptr);
        line.x = CentredX(line.text.size(), look.pitchX);
        line.y = y0 + i * look.pitchY;
        line.colour = load && !t ? look.disabledColour : look.normalColour;
        // Every row is as wide as the first.
        if (i == 0) {
            box.left = line.x;
            // Half the text's width to the right of the middle, less one because the box is
            // inclusive. At a width of 640 and a pitch of 26, a line of 34 bytes reaches from 99
            // to 540.
            box.right = engine.screenWidth / 2 + int32_t(int64_t(line.text.size()) * look.pitchX / 4) - 1;
        }
        // Each box ends one pixel above the next, so the rows touch without sharing a pixel.
        line.box = ClipRect{box.left, line.y, box.right, line.y + look.pitchY - 1};
        screen.lines.push_back(std::move(line));
        DrawMenuLine(screen, i, false);
    }
    int32_t chosen = RunMenuScreen(screen, Rules(load, filled));
    if (chosen < 0) return SlotChoice{};
    return SlotChoice{chosen, SlotName(chosen)};
}

namespace {

// Passes WindowProc a timer message for as long as the list dialog calls it, but only if the
// game's timer was running.
void DialogTick() {
    if (app.timerRunning) WindowProc({MsgType::Timer, 1, 0, 0});
}

}  // namespace

void RunSaveLoadDialog(bool load) {
    PlayerWait wait;
    int selected = 0;
    host->ListDialog(load ? "ロードメニュー" : "セーブメニュー", {}, &selected, DialogTick, 30,
                     load ? "ロード" : "セーブ");
}

// Each target pixel is the average of the block of source pixels it covers. The target is made
// first, so a source without a picture, or not of 24 bits, still leaves a surface of the wanted
// size.
void ShrinkInto(const Surface& source, Surface* target, int32_t w, int32_t h) {
    MakeSurface(target, w, h, 24);
    const int32_t sw = source.width, sh = source.height;
    if (!HasPicture(source) || source.bitsPerPixel != 24) return;
    for (int32_t ty = 0; ty < h; ++ty) {
        // From 480 rows to 120, target row 1 covers source rows 4 to 7. The max keeps at least one
        // row when the target is the larger, so the count divided by below cannot be 0. The
        // products are made in 64 bits against overflow.
        int32_t y0 = int32_t(int64_t(ty) * sh / h), y1 = std::max(int32_t(int64_t(ty + 1) * sh / h), y0 + 1);
        uint8_t* out = RowAt(*target, ty);
        for (int32_t tx = 0; tx < w; ++tx) {
            int32_t x0 = int32_t(int64_t(tx) * sw / w), x1 = std::max(int32_t(int64_t(tx + 1) * sw / w), x0 + 1);
            uint64_t sum[3] = {};
            for (int32_t y = y0; y < y1; ++y) {
                const uint8_t* p = RowAt(source, y) + size_t(x0) * 3;
                for (int32_t x = x0; x < x1; ++x, p += 3) {
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                }
            }
            uint64_t n = uint64_t(x1 - x0) * uint64_t(y1 - y0);
            // Adding half the count rounds to the nearest value: a sum of 10 over 4 pixels gives
            // 12 / 4 = 3.
            for (int k = 0; k < 3; ++k) out[3 * tx + k] = uint8_t((sum[k] + n / 2) / n);
        }
    }
}

const CommandEntry kSaveMenuCommandList[] = {
    {"savename", CmdSavename},
    {"savenumber", CmdSavenumber},
    {"getscreenshot", CmdGetscreenshot},
    {"savescreenshot", CmdSavescreenshot},
    {"savescreenshot2", CmdSavescreenshot2},
    {"deletescreenshot", CmdDeletescreenshot},
};
const CommandTable saveMenuCommands{kSaveMenuCommandList};
