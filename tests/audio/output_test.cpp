#include "audio/output.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "audio/frontend.h"

namespace mf::audio {
namespace {

SharedBank tiny_bank() {
    auto bank = std::make_shared<SoundBank>();
    bank->rows.push_back({"amb_wind", std::vector<float>(32000, 0.25f), 32000, 1, 32000});
    bank->rows.push_back({"ui_click", std::vector<float>(3200, 0.5f), 3200, 1, 32000});
    return bank;
}

template <class F>
bool within(std::chrono::milliseconds limit, F done) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// With SDL's dummy driver: the thread opens the default device, plays cues and loops, and stops
// within one poll of the stop flag (the 15 s retry wait is cut short too).
TEST(AudioOutput, PlaysThroughTheDefaultDeviceAndStopsWithinAPoll) {
    AudioFrontend audio = audio_frontend_new([] { return Result<SharedBank>(tiny_bank()); }, AudioTiming{});
    ASSERT_TRUE(audio.thread.joinable());
    ASSERT_TRUE(within(std::chrono::seconds(10), [&] { return audio.shared->device_open.load(); }));
    const LoopRequest loops[] = {{"amb_wind", 0.5f, 0.0f}};
    set_loops(audio, loops);
    queue_cue(audio, {0, glm::vec3(0.0f), "ui_click", 1.0f, 1.0f});
    queue_cue(audio, {0, glm::vec3(0.0f), "no_such_sound", 1.0f, 1.0f});
    ASSERT_TRUE(within(std::chrono::seconds(10), [&] {
        return audio.shared->frames.load() > 0 && audio.shared->effects_started.load() == 1 &&
               audio.shared->missing.load() == 1 && audio.shared->voices.load() >= 1;
    })) << audio_status(audio);
    const auto start = std::chrono::steady_clock::now();
    stop_audio(audio);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_FALSE(audio.shared->device_open.load());
}

// No device at first (a driver SDL does not have): the thread waits its retry time and tries
// again, and plays once a device is there.
TEST(AudioOutput, AMissingDeviceIsTriedAgainAfterTheRetryWait) {
    // The driver is chosen when SDL audio starts, once a process: an earlier test of this run has
    // started it with a working one. CTest runs every test in a process of its own.
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0) GTEST_SKIP() << "SDL audio already started in this process";
    ASSERT_TRUE(SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "no_such_driver", SDL_HINT_OVERRIDE));
    AudioFrontend audio =
        audio_frontend_new([] { return Result<SharedBank>(tiny_bank()); },
                           AudioTiming{std::chrono::milliseconds(10), std::chrono::milliseconds(200)});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(audio.shared->device_open.load());
    EXPECT_EQ(audio.shared->frames.load(), 0u);
    ASSERT_TRUE(SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE));
    EXPECT_TRUE(within(std::chrono::seconds(10), [&] { return audio.shared->device_open.load(); }));
    EXPECT_TRUE(within(std::chrono::seconds(10), [&] { return audio.shared->frames.load() > 0; }));
    stop_audio(audio);
}

TEST(AudioOutput, ABankThatFailsLeavesTheThreadWithoutAStream) {
    AudioFrontend audio = audio_frontend_new(
        [] { return Result<SharedBank>(std::unexpected(Error("broken"))); }, AudioTiming{});
    ASSERT_TRUE(audio.thread.joinable());
    (void)audio.thread.join();  // ends on its own
    EXPECT_FALSE(audio.shared->device_open.load());
    EXPECT_EQ(audio.shared->frames.load(), 0u);
}

TEST(AudioFrontendSetters, ClampAndOrderWhatTheMixerSees) {
    AudioFrontend audio;
    audio.shared = std::make_shared<AudioShared>();
    set_volumes(audio, 2.0f, -1.0f, std::nanf(""), 0.5f);
    const LoopRequest loops[] = {{"a", 0.2f, 1.5f}, {"", 0.9f, 0.0f},  {"b", 0.7f, 0.0f},
                                 {"c", 0.0f, 0.0f}, {"d", 0.7f, 0.0f}, {"e", 3.0f, 0.0f}};
    set_loops(audio, loops);
    const std::pair<std::string, float> pitches[] = {{"b", 9.0f}, {"d", std::nanf("")}};
    set_loop_pitches(audio, pitches);
    set_death_state(audio, true, -1.0f);
    const float pos[3] = {1.0f, 2.0f, 3.0f}, view[3] = {0.0f, 5.0f, -2.0f};
    set_listener(audio, pos, view);
    const MixerSnapshot& s = audio.shared->snapshot;
    EXPECT_EQ(s.master, 1.0f);
    EXPECT_EQ(s.effects, 0.0f);
    EXPECT_EQ(s.ambience, 0.0f);
    EXPECT_EQ(s.music, 0.5f);
    EXPECT_EQ(s.loops[0].name, "e");
    EXPECT_EQ(s.loops[0].gain, 1.0f);
    EXPECT_EQ(s.loops[1].name, "b");
    EXPECT_EQ(s.loops[1].pitch, 2.4f);
    EXPECT_EQ(s.loops[2].name, "d");
    EXPECT_EQ(s.loops[2].pitch, 0.0f);
    EXPECT_EQ(s.loops[3].name, "a");
    EXPECT_EQ(s.loops[3].pitch, 0.0f);
    EXPECT_TRUE(s.loops[4].name.empty());
    EXPECT_FALSE(s.dead);
    EXPECT_EQ(s.right[0], 1.0f);  // facing −z: the right is +x
    EXPECT_EQ(s.right[2], 0.0f);
    for (int i = 0; i < 100; ++i)
        queue_cue(audio, {0, glm::vec3(0.0f), "x", 1.0f, 1.0f});
    EXPECT_EQ(audio.shared->queue.size(), kCueCapacity);
    EXPECT_EQ(audio.shared->queue_full.load(), 4u);
    reset_audio(audio);
    EXPECT_EQ(s.epoch, 1u);
    EXPECT_TRUE(s.loops[0].name.empty());
}

}  // namespace
}  // namespace mf::audio
