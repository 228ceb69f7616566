#include "graphics/graphics_load.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/roles.h"
#include "engine/save_data.h"
#include "graphics/bmp.h"
#include "graphics/buttons.h"
#include "graphics/composition.h"
#include "graphics/effects.h"
#include "graphics/image_load.h"
#include "graphics/sprites.h"
#include "platform/files.h"
#include "platform/host.h"

namespace {

constexpr std::string_view kScreenCopy = "*bgcpy";

// The picture loaded again, keeping the cell and alpha the save point noted, within what
// the picture can show (a file from elsewhere may hold anything there).
void Reload(ImageObject& image, const std::string& name) {
    int32_t cell = image.cell, alpha = image.alpha;
    LoadImage(image, name);
    image.animStartTime = host->NowMs();
    image.cell = std::clamp(cell, 0, std::max(image.cellCount, 1) - 1);
    image.alpha = alpha == -1 ? -1 : std::clamp(alpha, 0, 255);
}

void ReloadBackground() {
    EnsureScreenSurfaces();
    const std::string& name = screen.backgroundName;
    if (name != kScreenCopy) {
        LoadBackgroundByName(name.empty() ? "black" : name);
        return;
    }
    LoadBackgroundByName("black");
    LoadBmpFile(screen.background, SavePictureName(saveSettings.loadingSlot));
    screen.background.transMode = TransMode::Copy;
}

void ReloadStandingPictures() {
    for (int i = 0; i < 3; ++i) {
        if (screen.standingName[i].empty()) FreeImage(screen.standing[i]);
        else Reload(screen.standing[i], screen.standingName[i]);
    }
}

void ReloadSprites() {
    for (Sprite& s : spriteState.sprites) {
        if (s.name.empty()) FreeImage(s.image);
        else Reload(s.image, s.name);
    }
    // Rotated sprites keep the alpha they were saved with: their cell is not saved.
    for (Sprite2& s : spriteState.sprites2) {
        if (s.name.empty()) {
            FreeImage(s.image);
            continue;
        }
        int32_t alpha = s.image.alpha;
        LoadImage(s.image, s.name);
        s.image.animStartTime = host->NowMs();
        s.image.cell = 0;
        s.image.alpha = alpha == -1 ? 255 : std::clamp(alpha, 0, 255);
    }
}

void ShowWholeScreen() {
    Compose(nullptr);
    RunEffect(1, 0, std::string(), nullptr);
}

const ResetStep kLoadSteps[] = {
    {70, ReloadBackground},
    {80, ReloadStandingPictures},
    {90, ReloadSprites},
    {100, ReloadButtonPicture},
    {120, ShowWholeScreen},
};

// The screen copy beside a save, or no picture file when the background is another.
void SaveBackgroundCopy(const std::string& pictureName) {
    if (screen.backgroundName != kScreenCopy) {
        RemoveFile(pictureName);
        return;
    }
    std::vector<uint8_t> bytes = EncodeBmp(screen.background.surface);
    WriteFileAtomic(pictureName, bytes.data(), bytes.size());
}

const Provision kProvides[] = {
    Provide(saveBackgroundCopy, SaveBackgroundCopy),
};

}  // namespace

std::span<const ResetStep> GraphicsLoadSteps() { return kLoadSteps; }
std::span<const Provision> GraphicsSaveProvisions() { return kProvides; }
