// The subsystems the waits reach, as far as they are built. Each body says what is
// still missing, so that the subsystem's own code takes its place.
#include "text/wait_hooks.h"

void AnimateSpritesTick() {}             // no sprites yet
void SaveCursorBackground(const WaitRequest&) {}   // no wait cursor pictures yet
void AnimateWaitCursor(const WaitRequest&) {}
void RestoreCursorBackground(const WaitRequest&) {}
bool RunRightClickAction(WaitRequest&) { return false; }   // no right-click menu yet
void RunBacklogViewer() {}               // no backlog yet
bool VoicePlaying() { return false; }    // no voices yet
void PlayClickVoice(const std::string&) {}
void WriteGlobalsDuringWait() {}
void SetLastResult(int) {}
