// SaveGame and LoadGame in this process, where a test can set what no script command
// reaches yet (the screen copy as background) and look at the records a load leaves: the
// pictures each room loads again, their cells and alphas, the backlog and the mark that
// ends a wait.
#include <gtest/gtest.h>

#include <string>

#include "engine/game_reset.h"
#include "engine/labels.h"
#include "engine/save_data.h"
#include "engine/script_support.h"
#include "graphics/bmp.h"
#include "graphics/composition.h"
#include "graphics/image_load.h"
#include "graphics/sprites.h"
#include "support/in_game_dir.h"
#include "support/screen_pictures.h"
#include "text/backlog.h"
#include "text/waits.h"

namespace {

class SaveGameTest : public testing::Test {
protected:
    InGameDir dir;
    void SetUp() override {
        SetScript("*define\ngame\n*start\nmov %0, 1\nmov %0, 2\nend\n");
        ScanLabels();
        GameStartReset();
        // A picture of four cells in a row, each 8 × 8.
        dir.game.WriteBytes("cells.bmp", SolidBmp(32, 8, Rgb{10, 20, 30}));
    }
    // A save point at the second line after *start, then the save.
    void Save(int32_t slot) {
        RecordSavePoint(int32_t(Rest().find("mov %0, 2")) + engine.scriptPos);
        ASSERT_TRUE(SaveGame(slot));
    }
};

TEST_F(SaveGameTest, TheScreenCopyTravelsInThePictureFile) {
    Surface& bg = screen.background.surface;
    for (size_t i = 0; i < bg.pixels.size(); ++i) bg.pixels[i] = uint8_t(i * 13);
    const std::vector<uint8_t> copy = bg.pixels;
    screen.backgroundName = "*bgcpy";
    Save(5);
    ASSERT_TRUE(dir.game.Exists("save5.ss"));
    Surface written;
    std::string file = dir.game.Read("save5.ss");
    ASSERT_TRUE(DecodeBmp(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &written));
    EXPECT_EQ(written.pixels, copy);

    LoadBackgroundByName("white");
    screen.backgroundName = "white";
    LoadGame(5);
    EXPECT_EQ(screen.backgroundName, "*bgcpy");
    EXPECT_EQ(screen.background.surface.pixels, copy);
    EXPECT_EQ(Rest().rfind("mov %0, 2", 0), 0u) << "the position of the save point";
}

// The snapshot's cell and alpha outlast the picture's reload, within what it can show;
// a rotated sprite keeps its alpha.
TEST_F(SaveGameTest, PicturesComeBackWithTheirCellsAndAlphas) {
    Sprite& s = spriteState.sprites[12];
    s.name = ":c/4,100,3;cells.bmp";
    LoadImage(s.image, s.name);
    s.visible = 1;
    s.image.cell = 2;
    s.image.alpha = 90;
    Sprite2& r = spriteState.sprites2[3];
    r.name = "cells.bmp";
    LoadImage(r.image, r.name);
    r.image.alpha = 120;
    Save(1);

    for (Sprite& t : spriteState.sprites) FreeImage(t.image);
    for (Sprite2& t : spriteState.sprites2) FreeImage(t.image);
    s.image.cell = 0;
    s.image.alpha = 255;
    r.image.alpha = 255;
    LoadGame(1);
    EXPECT_TRUE(HasPicture(s.image));
    EXPECT_EQ(s.image.cellCount, 4);
    EXPECT_EQ(s.image.cell, 2);
    EXPECT_EQ(s.image.alpha, 90);
    EXPECT_TRUE(HasPicture(r.image));
    EXPECT_EQ(r.image.alpha, 120);
    EXPECT_FALSE(HasPicture(spriteState.sprites[13].image));
}

TEST_F(SaveGameTest, BacklogAndTheMarkThatEndsAWait) {
    backlog.pages = {"one", "two"};
    backlog.tags = {"", "tag"};
    backlog.currentPage = "three";
    Save(2);
    backlog.pages = {"other"};
    backlog.tags.clear();
    waitState.stateReplaced = false;
    LoadGame(2);
    EXPECT_EQ(backlog.pages, (std::deque<std::string>{"one", "two"}));
    EXPECT_EQ(backlog.tags, (std::deque<std::string>{"", "tag"}));
    EXPECT_EQ(backlog.currentPage, "") << "the page starts empty";
    EXPECT_TRUE(waitState.stateReplaced);
}

TEST_F(SaveGameTest, NothingToSaveBeforeTheFirstSavePointAndAMissingSlotLoadsNothing) {
    savePoint = SavePoint{};
    EXPECT_FALSE(SaveGame(3));
    EXPECT_FALSE(dir.game.Exists("save3.dat"));
    int32_t pos = engine.scriptPos;
    LoadGame(3);
    EXPECT_EQ(engine.scriptPos, pos);
}

}  // namespace
