#include "engine/save_data.h"

SavePoint savePoint;

// The save file format arrives with the save menus; until then there is nothing to write.
void SaveErrorSlot() {}
void WritePersistentFiles() {}
