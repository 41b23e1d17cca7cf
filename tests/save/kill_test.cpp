// A process killed at any instant of a save leaves the previous save or the new one whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "save/world_save.h"
#include "support.h"

namespace mf::save {
namespace {

namespace fs = std::filesystem;

Saved big_world(float time) {
    Saved s;
    s.seed = 77;
    s.time = time;
    s.player = test::sample_player();
    for (int i = 0; i < 20000; ++i)
        s.edits.push_back({{i, 60 + i % 7, -i}, world::Block::Stone});
    return s;
}

TEST(KillDuringSave, LeavesTheOldOrTheNewFileWhole) {
    test::TempFolder dir;
    SaveStore store(dir.path(), std::nullopt);
    const Saved first = big_world(1.0f);
    const Saved second = big_world(2.0f);
    ASSERT_TRUE(save_current_world(store, first));

    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(save_current_world(store, second));
    const auto one_save = std::chrono::steady_clock::now() - start;
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(one_save).count() * 2 + 200;

    std::mt19937 random(12345);
    int torn = 0;
    for (int round = 0; round < 40; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves the two worlds in turn until killed.
            for (int i = 0;; ++i)
                (void)save_current_world(store, i % 2 ? first : second);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % span));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        auto loaded = load_world_save(store, 77);
        if (!loaded || !*loaded) {
            ++torn;
            ADD_FAILURE() << "round " << round << ": " << (loaded ? "no file" : loaded.error().chain());
            break;
        }
        const float t = (*loaded)->time;
        EXPECT_TRUE(t == 1.0f || t == 2.0f) << t;
        EXPECT_EQ((*loaded)->edits.size(), 20000u);
        // The pointer files too are whole.
        EXPECT_EQ(test::read_text(dir.path() / "current-wilderness.json"), "77\n");
    }
    EXPECT_EQ(torn, 0);
}

}  // namespace
}  // namespace mf::save
