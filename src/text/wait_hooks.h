// What the waits call in other subsystems. Each is a plain function here so that a
// wait reads the same whichever subsystems are built.
#pragma once
#include <string>

#include "text/waits.h"

// The sprite animation tick, run in every pass of every wait.
void AnimateSpritesTick();
// The wait cursor: its background, its animation, and putting the background back.
void SaveCursorBackground(const WaitRequest& request);
void AnimateWaitCursor(const WaitRequest& request);
void RestoreCursorBackground(const WaitRequest& request);
// The right-click action in a click wait; true when the wait must return at once.
bool RunRightClickAction(WaitRequest& request);
void RunBacklogViewer();
// Voice channel 0 is playing.
bool VoicePlaying();
void PlayClickVoice(const std::string& name);
// The global variables are written once in a long click wait, so a crash keeps them.
void WriteGlobalsDuringWait();
// The result number that getret reads.
void SetLastResult(int value);
