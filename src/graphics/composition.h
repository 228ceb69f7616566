// The screen built from layers: background, sprites behind the standing pictures, the
// three standing pictures, sprites in front, rotated sprites, filters, bars and numbers,
// and the text window. Commands change layer state and widen DirtyRect; a refresh
// composes the dirty rectangle and hands it to the effect engine.
#pragma once
#include <cstdint>
#include <string>

#include "engine/module.h"
#include "graphics/surface.h"

struct DirtyRectangle {
    int32_t left = 0, top = 0, right = 0, bottom = 0;   // inclusive; all four 0: empty
    bool Empty() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
};

struct BackgroundAlias {
    int32_t x = -1, y = 0, w = 0, h = 0;   // x = -1: off
};

constexpr int32_t kScreenDefault = INT32_MIN;

struct ScreenState {
    ImageObject composition;   // CompositionSurface
    ImageObject display;       // DisplaySurface
    ImageObject background;    // BackgroundObject
    std::string backgroundName = "black";
    ImageObject standing[3];   // left, centre, right
    std::string standingName[3];
    int32_t standingX[3] = {}, standingY[3] = {};
    // kScreenDefault until set: the defaults follow the screen size (see StandingCentre),
    // so a define-block humanpos or underline is never undone by the first composition.
    int32_t standingCentre[3] = {kScreenDefault, kScreenDefault, kScreenDefault};
    int32_t standingBase = kScreenDefault;
    int32_t humanZ = 499;
    std::string humanOrder;
    DirtyRectangle dirty;
    BackgroundAlias backgroundAlias;
    bool windowBack = false;
    bool keepStandingPictures = false;   // noteraseman
    bool menuHideMode = false;           // mode_veyl
};
extern ScreenState screen;

inline Surface& CompositionSurface() { return screen.composition.surface; }
inline Surface& DisplaySurface() { return screen.display.surface; }

// The screen-sized surfaces, made (black) when missing or of another size than the screen.
void EnsureScreenSurfaces();
// The centre line of standing position i and the base line, with the screen-size defaults
// (screenWidth/4, screenWidth/2, 3·(screenWidth/4); screenHeight) when never set.
int32_t StandingCentre(int i);
int32_t StandingBase();
// A restart (definereset): the screen, sprite, effect and filter records back to their
// start-up values, before the define block runs again.
void ResetGraphicsForRestart();
// The game-start reset's steps for the screen records.
void ResetScreenFlags();            // humanOrder emptied
void EmptyDirtyRect();
void ResetCompositionSurfaces();    // composition and background black, names forgotten
void ClearStandingNames();

void AddDirty(int32_t left, int32_t top, int32_t right, int32_t bottom);
void AddDirtyWholeScreen();
// (x, y, x + CellWidth + 1, y + height + 1)
void AddPictureDirty(const ImageObject& object, int32_t x, int32_t y);
ClipRect WholeScreen();
ClipRect DirtyClip();

// Draws every layer into CompositionSurface within rect (null: the whole screen).
void Compose(const ClipRect* rect);
// Compose(DirtyRect), then the effect over the same rectangle.
void Refresh(int32_t kind, int32_t duration, const std::string& mask);
// Reads a graphics command's effect operand at scriptPos and refreshes.
void ApplyEffectOperand();
// Shows rect of DisplaySurface in the window (the whole window is presented).
void PresentDisplay();
// Any 24-bit picture of the screen's size as the window's frame: effect steps and shakes.
void PresentSurface(const Surface& frame);
// DisplaySurface black and shown.
void PresentBlackScreen();

// The background as `bg` makes it from a name: "#rrggbb", black and white fill it, any
// other name is a picture (centred on black when not of the screen's size).
void LoadBackgroundByName(const std::string& name);

// The standing picture slot of a position letter (l, c, r in either case), or -1.
int StandingSlot(char letter);

extern const CommandTable screenCommands;
