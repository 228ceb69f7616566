// The background and standing-picture commands, and the refresh commands.
#include <algorithm>
#include <string>

#include "engine/dispatcher.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/readers.h"
#include "engine/variables.h"
#include "graphics/composition.h"
#include "graphics/effects.h"
#include "graphics/image_load.h"
#include "graphics/screen_roles.h"
#include "platform/host.h"

namespace {

inline char Byte() { return engine.scriptText[engine.scriptPos]; }

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Exactly "#" and six hexadecimal digits. ColourOf depends on this check, since std::stoul throws
// when it finds no digit.
bool IsColourText(const std::string& v) {
    if (v.size() != 7 || v[0] != '#') return false;
    return std::all_of(v.begin() + 1, v.end(), IsHex);
}

int32_t ColourOf(const std::string& v) {
    if (v == "white") return 0xFFFFFF;
    if (v == "black") return 0;
    return int32_t(std::stoul(v.substr(1), nullptr, 16));
}

// The unquoted word at scriptPos when it is `word` (either case) standing alone.
bool AtWord(const char* word) {
    // The blanks stay skipped even when the answer is false. Only the script side is folded, so
    // word must be given in lower case.
    SkipBlanks();
    const char* s = ScriptAt(engine.scriptPos);
    size_t n = std::char_traits<char>::length(word);
    for (size_t i = 0; i < n; ++i)
        if (FoldLower(s[i]) != word[i]) return false;
    // The character after the word must not continue a name: "white," matches, "white2" and
    // "white_a" do not.
    char after = FoldLower(s[n]);
    return !((after >= 'a' && after <= 'z') || (after >= '0' && after <= '9') || after == '_');
}

// The surface takes the screen's size unless bgalia has set an x other than -1 and a size that
// PictureSizeAllowed accepts.
void FillBackground(int32_t colour) {
    ImageObject& bg = screen.background;
    const BackgroundAlias& a = screen.backgroundAlias;
    int32_t w = engine.screenWidth, h = engine.screenHeight;
    if (a.x != -1 && PictureSizeAllowed(a.w, a.h)) {
        w = a.w;
        h = a.h;
    }
    ResetImage(bg);
    CreateSurface(bg, w, h, 24);
    bg.transMode = TransMode::Copy;
    FillRect(bg, 0, 0, engine.screenWidth, engine.screenHeight, colour);
}

// A picture of another size than the screen is centred on black, cropped where it
// falls outside.
void LoadBackgroundPicture(const std::string& spec) {
    ImageObject& bg = screen.background;
    LoadImage(bg, spec);
    // The background is opaque whatever transparency its image tag asked for.
    bg.transMode = TransMode::Copy;
    int32_t w = engine.screenWidth, h = engine.screenHeight;
    int32_t cw = CellWidth(bg), ch = bg.surface.height;
    if (cw == w && ch == h) return;
    Surface centred;
    MakeSurface(&centred, w, h, 24);
    // Cells lie side by side, so cell 2 of a picture with 100-pixel cells starts at x 200. The
    // clamp keeps the index inside the strip, also when cellCount is 0.
    int32_t cellStart = std::clamp(bg.cell, 0, std::max(bg.cellCount, 1) - 1) * cw;
    // A cell larger than the screen gets a negative offset: width 800 on a 640 screen starts at
    // 320 - 400 = -80, which crops 80 columns on either side. The copy must come before the move
    // below, as it reads the old surface.
    CopyRect(centred, w / 2 - cw / 2, h / 2 - ch / 2, cw, ch, bg.surface, cellStart, 0);
    bg.surface = std::move(centred);
    // The new surface holds a single screen-sized cell, so the old count and index no longer fit
    // it.
    bg.cellCount = 1;
    bg.cell = 0;
}

}  // namespace

// The colour names are compared in lower case only; SetBackground folds bare words before it calls
// this. A text such as "#fff" is not a full colour and goes to LoadImage as a picture
// specification.
void LoadBackgroundByName(const std::string& name) {
    if (name == "white" || name == "black" || IsColourText(name)) {
        FillBackground(ColourOf(name));
    } else {
        LoadBackgroundPicture(name);
    }
}

namespace {

// picture := "#rrggbb" | black | white | string-expr
void SetBackground() {
    SkipBlanks();
    std::string value;
    if (Byte() == '#') {
        // ReadColor leaves scriptPos on the "#", so the seven characters are copied for
        // backgroundName first and stepped over afterwards.
        int32_t colour = ReadColor();
        value.assign(ScriptAt(engine.scriptPos), 7);
        engine.scriptPos += 7;
        SkipBlanks();
        FillBackground(colour);
        screen.backgroundName = value;
        return;
    }
    // Bare words have to be caught before ReadStringExpr, which reads the string form. Both words
    // have five letters, hence the fixed length below.
    if (AtWord("white") || AtWord("black")) {
        value.assign(ScriptAt(engine.scriptPos), 5);
        for (char& c : value) c = FoldLower(c);
        engine.scriptPos += 5;
        SkipBlanks();
    } else {
        ReadStringExpr(&value);
    }
    LoadBackgroundByName(value);
    screen.backgroundName = value;
}

// An empty name marks an empty slot. The dirty rectangle depends on the picture, so it has to be
// added before FreeImage.
void ClearStanding(int i) {
    if (!screen.standingName[i].empty())
        AddPictureDirty(screen.standing[i], screen.standingX[i], screen.standingY[i]);
    FreeImage(screen.standing[i]);
    screen.standingName[i].clear();
}

// The position letter of ld, cl and tal; `all` also takes "a" (-2).
int ReadPosition(bool all) {
    // Gives a slot index, or -2 for "a" where that is allowed. No value follows the ReportError at
    // the end, so the function counts on that call not returning.
    std::string word;
    ReadToken(&word);
    if (word.size() == 1) {
        if (all && word[0] == 'a') return -2;
        int slot = StandingSlot(word[0]);
        if (slot >= 0) return slot;
    }
    ReportError("構文エラー", Utf8ToCp932("立ち絵の位置はl、c、r") + Utf8ToCp932(all ? "、a" : "") + Utf8ToCp932("のどれかです。"));
}

void HideForStandingChange() {
    if (!keepWindowOnStandingChange()) hideTextWindowFirst();
}

// bg picture, effect
void CmdBg() {
    // The window is hidden before anything changes. The standing pictures are dropped without
    // rectangles of their own because the whole screen is marked dirty below, and the effect
    // operand is read last, when the new scene is complete.
    hideTextWindowFirst();
    EnsureScreenSurfaces();
    SetBackground();
    for (int i = 0; i < 3; ++i) {
        FreeImage(screen.standing[i]);
        screen.standingName[i].clear();
    }
    EmptyDirtyRect();
    AddDirtyWholeScreen();
    ExpectComma();
    ApplyEffectOperand();
}

// bgalia x, y, w, h
void CmdBgalia() {
    BackgroundAlias& a = screen.backgroundAlias;
    // Only stores the values; FillBackground uses the size the next time a plain colour is set,
    // and an x of -1 turns it off there.
    a.x = ReadExpression();
    a.y = NextExpression();
    a.w = NextExpression();
    a.h = NextExpression();
}

// ld position, picture, effect
void CmdLd() {
    HideForStandingChange();
    EnsureScreenSurfaces();
    int i = ReadPosition(false);
    ExpectComma();
    std::string spec;
    ReadStringExpr(&spec);
    ImageObject& o = screen.standing[i];
    // The old picture's area is marked while its size and position are still known; after the load
    // the new area is marked too. Without the first mark, parts of a larger old picture could stay
    // on the screen.
    if (!screen.standingName[i].empty()) AddPictureDirty(o, screen.standingX[i], screen.standingY[i]);
    LoadImage(o, spec);
    o.animStartTime = host->NowMs();
    screen.standingName[i] = spec;
    // The picture is centred on its slot and stands on the base line: with centre 320, cell width
    // 200, base 480 and height 400 it lands at 220, 80.
    screen.standingX[i] = StandingCentre(i) - CellWidth(o) / 2;
    screen.standingY[i] = StandingBase() - o.surface.height;
    AddPictureDirty(o, screen.standingX[i], screen.standingY[i]);
    ExpectComma();
    ApplyEffectOperand();
}

// cl position, effect  (position a: all three)
void CmdCl() {
    HideForStandingChange();
    EnsureScreenSurfaces();
    int i = ReadPosition(true);
    if (i == -2) {
        for (int k = 0; k < 3; ++k) ClearStanding(k);
    } else {
        ClearStanding(i);
    }
    ExpectComma();
    ApplyEffectOperand();
}

// tal position, alpha, effect
void CmdTal() {
    HideForStandingChange();
    EnsureScreenSurfaces();
    int i = ReadPosition(false);
    int32_t alpha = NextExpression();
    // Neither size nor position changes, so marking the one rectangle is enough.
    screen.standing[i].alpha = std::clamp(alpha, 0, 255);
    AddPictureDirty(screen.standing[i], screen.standingX[i], screen.standingY[i]);
    ExpectComma();
    ApplyEffectOperand();
}

// humanz n
void CmdHumanz() {
    int32_t z = ReadExpression();
    // The check comes before the store, so humanZ takes only 0 to 999 here.
    if (z < 0 || z > 999) ReportError("エラー", Utf8ToCp932("humanz指定が範囲外です。"));
    screen.humanZ = z;
}

// humanpos left, centre, right
void CmdHumanpos() {
    // The order matches the slot indices 0, 1 and 2. Pictures already shown keep their x, which
    // CmdLd works out when it loads them.
    screen.standingCentre[0] = ReadExpression();
    screen.standingCentre[1] = NextExpression();
    screen.standingCentre[2] = NextExpression();
}

// humanorder string, effect
void CmdHumanorder() {
    ReadStringExpr(&screen.humanOrder);
    // A new drawing order can change how the pictures overlap, so the whole screen replaces the
    // collected rectangle.
    EmptyDirtyRect();
    AddDirtyWholeScreen();
    ExpectComma();
    ApplyEffectOperand();
}

// windowback
void CmdWindowback() { screen.windowBack = true; }

// print effect
void CmdPrint() { ApplyEffectOperand(); }

// repaint
void CmdRepaint() {
    Compose(nullptr);
    RunEffect(1, 0, std::string(), nullptr);
}

// mode_veyl
void CmdModeVeyl() { screen.menuHideMode = true; }

// getwindowsize %w, %h
void CmdGetwindowsize() {
    // Steps over the "%", reads the variable's number and returns a reference, so the assignments
    // below write straight into the script variable.
    auto target = [](const char* message) -> int32_t& {
        SkipBlanks();
        if (Byte() != '%') ReportError("構文エラー", Utf8ToCp932(message));
        ++engine.scriptPos;
        return NumVar(ReadNumber());
    };
    target("getwindowsizeの第一引数は数字変数です。") = engine.screenWidth;
    ExpectComma();
    target("getwindowsizeの第ニ引数は数字変数です。") = engine.screenHeight;
}

}  // namespace

// Maps the script's command names to their handlers; a handler without a row here cannot be
// reached through screenCommands.
const CommandEntry kScreenCommandList[] = {
    {"bg", CmdBg},
    {"bgalia", CmdBgalia},
    {"ld", CmdLd},
    {"cl", CmdCl},
    {"tal", CmdTal},
    {"humanz", CmdHumanz},
    {"humanpos", CmdHumanpos},
    {"humanorder", CmdHumanorder},
    {"windowback", CmdWindowback},
    {"print", CmdPrint},
    {"repaint", CmdRepaint},
    {"mode_veyl", CmdModeVeyl},
    {"getwindowsize", CmdGetwindowsize},
};
const CommandTable screenCommands{kScreenCommandList};
