// The animated wait cursor of the click waits: what it covers is kept, it steps through
// its cells while the wait lasts, and the screen under it is put back at the end.
#pragma once
#include "text/waits.h"

void SaveCursorBackground(const WaitRequest& request);
void AnimateWaitCursor(const WaitRequest& request);
void RestoreCursorBackground(const WaitRequest& request);
