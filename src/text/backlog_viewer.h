// The backlog viewer, opened by the wheel in a click wait or a selection and by the
// right-click menu.
#pragma once

void RunBacklogViewer();
