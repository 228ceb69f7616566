// Qt key codes to the classic virtual-key numbering that the engine and scripts use.
#pragma once
#include <Qt>

// 0 for a key the engine has no code for.
int VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers);
