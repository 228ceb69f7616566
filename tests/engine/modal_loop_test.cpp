// The turn of a modal loop: what it hands on, when it refuses, the save point it keeps
// and the command budget it spends.
#include <gtest/gtest.h>

#include "engine/modal_loop.h"
#include "engine/save_data.h"
#include "script_support.h"

namespace {

bool Everything(const Message&) { return true; }

struct Fresh {
    Fresh() {
        EnsureHeadlessHost();
        engine = EngineState{};
        mainLoop = MainLoopState{};
        savePoint = SavePoint{};
        DiscardPendingMessages(Everything);
    }
    ~Fresh() {
        engine = EngineState{};
        savePoint = SavePoint{};
        DiscardPendingMessages(Everything);
    }
};

TEST(ModalLoop, ATurnHandsOnOneMessageUnlessTheLoopMustEnd) {
    struct Case {
        const char* name;
        bool EngineState::*flag;   // null: nothing asks the loop to end
    } cases[] = {
        {"nothing pending", nullptr},
        {"a reset", &EngineState::resetPending},
        {"a restart", &EngineState::restartRequested},
        {"a quit", &EngineState::quitRequested},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh fresh;
        if (c.flag) engine.*c.flag = true;
        PostToWindow({MsgType::MouseMove, 0, 10, 20});
        PostToWindow({MsgType::MouseMove, 0, 30, 40});
        uint32_t before = host->NowMs();
        ModalLoop loop;
        EXPECT_EQ(loop.Turn(7), c.flag == nullptr);
        Message next;
        ASSERT_TRUE(TakeMessage(&next));
        if (c.flag) {
            EXPECT_FALSE(loop.handled);
            EXPECT_EQ(host->NowMs(), before) << "a refused turn does not pause";
            EXPECT_EQ(next.x, 10) << "nor take a message";
        } else {
            EXPECT_TRUE(loop.handled);
            EXPECT_EQ(loop.seen.x, 10);
            EXPECT_EQ(host->NowMs(), before + 7);
            EXPECT_EQ(next.x, 30) << "one message a turn";
        }
    }
}

TEST(ModalLoop, APlayerWaitTakesTheDueSnapshotOnItsFirstTurn) {
    struct Case {
        const char* name;
        bool playerWait;
    } cases[] = {{"a player wait", true}, {"an effect's frames", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh fresh;
        RecordSavePoint(5);
        ModalLoop loop(c.playerWait);
        ASSERT_TRUE(loop.Turn(0));
        EXPECT_EQ(savePoint.snapshotDue, !c.playerWait);
        EXPECT_EQ(savePoint.image.empty(), !c.playerWait);
    }
}

TEST(ModalLoop, WaitsEndAtTheCommandBudget) {
    // Each wait, which no click ends, takes 500 of the run's 600 s of virtual time; a
    // turn spends a step, so the budget ends the run inside the wait.
    struct Case {
        const char* define;
        const char* wait;
    } cases[] = {
        {"", "wait 500000\n"},
        {"", "resettimer\nwaittimer 500000\n"},
        {"", "あ!w500000\\\n"},
        {"effect 2,90,500000\n", "bg black,2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wait);
        GameRun run = RunGame(Game(std::string(c.wait) + "mov %1,1\nend\n", c.define), {}, 5000);
        EXPECT_EQ(run.status, 3) << run.Title() << ": " << run.Message();
        EXPECT_EQ(vars.num[1], 0);
        EXPECT_LT(host->NowMs(), 500000u);
    }
}

}  // namespace
