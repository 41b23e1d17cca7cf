#include "audio/mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/device.h"

namespace mf::audio {
namespace {

// A bank of constant-level rows: each name holds `frames` samples of `level` at 32000 Hz.
SharedBank rows_bank(std::vector<std::string> names, uint64_t frames = 32000, float level = 0.5f) {
    auto bank = std::make_shared<SoundBank>();
    for (auto& n : names)
        bank->rows.push_back({n, std::vector<float>(frames, level), frames, 1, 32000});
    return bank;
}

SoundCue plain(std::string name) {
    return {0, glm::vec3(0.0f), std::move(name), 1.0f, 1.0f};
}
SoundCue at(std::string name, glm::vec3 p) {
    return {1, p, std::move(name), 1.0f, 1.0f};
}

Mixer offline(SharedBank bank) {
    Mixer m = new_mixer(std::move(bank), nullptr);
    m.sample_rate = 48000;
    return m;
}

Clock::time_point g_now;
Clock::time_point test_now() {
    return g_now;
}

TEST(Mixer, CuesOlderThanHalfASecondAreDropped) {
    auto shared = std::make_shared<AudioShared>();
    Mixer m = new_mixer(rows_bank({"a", "b"}), shared);
    m.now = &test_now;
    g_now = Clock::now();
    shared->queue.push_back({g_now - std::chrono::milliseconds(600), plain("a")});
    shared->queue.push_back({g_now - std::chrono::milliseconds(400), plain("b")});
    poll_shared_state(m);
    ASSERT_EQ(m.voices.size(), 1u);
    EXPECT_EQ(m.voices[0].row, 1u);
    EXPECT_EQ(m.effects_started, 1u);
    EXPECT_TRUE(shared->queue.empty());
    EXPECT_GE(shared->queue.capacity(), kCueCapacity);
}

TEST(Mixer, VariantsNeverRepeatTwiceInARow) {
    Mixer m = offline(rows_bank({"x", "x_2", "x_3"}));
    std::vector<size_t> rows;
    for (int i = 0; i < 40; ++i) {
        start_voice(m, plain("x"));
        rows.push_back(m.voices.back().row);
    }
    EXPECT_EQ(rows[0], 0u);
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_NE(rows[i], rows[i - 1]);
}

TEST(Mixer, InstanceLimitsStopTheOldestCopy) {
    struct Case {
        const char* name;
        size_t limit;
    };
    for (const Case c : {Case{"boom", 7}, Case{"step_x", 4}, Case{"ui_y", 5}}) {
        Mixer m = offline(rows_bank({c.name}));
        for (size_t i = 0; i <= c.limit; ++i) {
            start_voice(m, plain(c.name));
            m.voices.back().cursor = static_cast<double>(i);  // tells the copies apart
        }
        ASSERT_EQ(m.voices.size(), c.limit) << c.name;
        EXPECT_EQ(m.voices.front().cursor, 1.0) << c.name;
    }
}

TEST(Mixer, OneShotCapStealsTheLowestPriorityOrRefuses) {
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
        names.push_back("s" + std::to_string(100 + i));
    names.push_back("ui_z");
    for (int i = 0; i < 31; ++i)
        names.push_back("ui_" + std::to_string(100 + i));
    std::sort(names.begin(), names.end());
    // 31 positioned one-shots: the plain cue takes the place of the quietest.
    Mixer m = offline(rows_bank(names));
    for (int i = 0; i < 31; ++i)
        start_voice(m, at("s" + std::to_string(100 + i), glm::vec3(2.0f + i, 0.0f, 0.0f)));
    ASSERT_EQ(m.voices.size(), 31u);
    start_voice(m, plain("s139"));
    ASSERT_EQ(m.voices.size(), 31u);
    EXPECT_EQ(m.bank->rows[m.voices.back().row].name, "s139");
    for (const Voice& v : m.voices)
        EXPECT_NE(m.bank->rows[v.row].name, "s130");  // the farthest went
    // 31 interface sounds outrank it: refused.
    Mixer u = offline(rows_bank(names));
    for (int i = 0; i < 31; ++i)
        start_voice(u, plain("ui_" + std::to_string(100 + i)));
    start_voice(u, plain("s139"));
    EXPECT_EQ(u.voices.size(), 31u);
    EXPECT_EQ(u.effects_started, 31u);
}

TEST(Mixer, DistanceDropsAndLevels) {
    Mixer m = offline(rows_bank({"a"}));
    start_voice(m, at("a", glm::vec3(76.0f, 0.0f, 0.0f)));
    start_voice(m, at("a", glm::vec3(std::nanf(""), 0.0f, 0.0f)));
    EXPECT_TRUE(m.voices.empty());
    EXPECT_EQ(m.missing, 0u);
    start_voice(m, at("a", glm::vec3(0.0f, 1.6f, 0.0f)));
    ASSERT_EQ(m.voices.size(), 1u);
    EXPECT_EQ(m.voices[0].priority, 1.0f);
    EXPECT_EQ(cue_level(58.0f), 1.0f / std::pow((58.0f - 1.6f) * 0.11f + 1.0f, 1.15f));
    EXPECT_LT(cue_level(60.0f), 1.0f / std::pow((60.0f - 1.6f) * 0.11f + 1.0f, 1.15f));
    start_voice(m, plain("nope"));
    EXPECT_EQ(m.missing, 1u);
}

MixerSnapshot with_loop(const char* name, float gain, float pitch = 0.0f) {
    MixerSnapshot s;
    s.loops[0] = {name, gain, pitch};
    return s;
}

TEST(Mixer, LoopsFadeContinueAndRestartOnANewEpoch) {
    Mixer m = offline(rows_bank({"amb_a"}));
    sync_mixer_state(m, with_loop("amb_a", 0.5f));
    ASSERT_EQ(m.voices.size(), 1u);
    EXPECT_EQ(m.voices[0].pitch, 1.0f);
    m.voices[0].cursor = 500.0;
    m.voices[0].gain_l = m.voices[0].gain_r = 0.3f;
    sync_mixer_state(m, MixerSnapshot{});
    ASSERT_EQ(m.voices.size(), 1u);
    EXPECT_EQ(m.voices[0].target, 0.0f);
    sync_mixer_state(m, with_loop("amb_a", 0.5f, 2.0f));
    ASSERT_EQ(m.voices.size(), 1u);
    EXPECT_EQ(m.voices[0].cursor, 500.0);
    EXPECT_FLOAT_EQ(m.voices[0].pitch, 1.35f);
    MixerSnapshot next = with_loop("amb_a", 0.5f, 2.0f);
    next.epoch = 1;
    sync_mixer_state(m, next);
    ASSERT_EQ(m.voices.size(), 1u);
    EXPECT_EQ(m.voices[0].cursor, 0.0);
    EXPECT_EQ(m.voices[0].pitch, 2.0f);
}

TEST(Mixer, DeathScoreStartsAtTheDeathTimeAndRestartsOnANewDeath) {
    Mixer m = offline(rows_bank({"music_death"}, 48000 * 10));
    MixerSnapshot s;
    s.dead = true;
    s.death_time = 0.0f;
    sync_mixer_state(m, s);
    ASSERT_EQ(m.voices.size(), 1u);
    EXPECT_EQ(m.voices[0].cursor, 0.0);
    s.death_time = 3.0f;  // time goes on: no restart
    sync_mixer_state(m, s);
    EXPECT_EQ(m.death_scores_started, 1u);
    s.death_time = 2.8f;  // back by 0.2 s: within the tolerance, the same death
    sync_mixer_state(m, s);
    EXPECT_EQ(m.death_scores_started, 1u);
    s.death_time = 2.52f;  // back by 0.28 s: a new death
    sync_mixer_state(m, s);
    ASSERT_EQ(m.voices.size(), 1u);
    EXPECT_NEAR(m.voices[0].cursor, 2.52 * 48000, 0.1);
    EXPECT_EQ(m.death_scores_started, 2u);
    // A run that starts while dead 12 s in: past the end of a 10 s score, nothing plays.
    Mixer late = offline(rows_bank({"music_death"}, 48000 * 10));
    s.death_time = 12.0f;
    sync_mixer_state(late, s);
    EXPECT_TRUE(late.voices.empty());
    s.dead = false;
    sync_mixer_state(m, s);
    EXPECT_EQ(m.voices[0].target, 0.0f);
}

TEST(Mixer, ANaNInTheSnapshotReappliesTheSameWay) {
    auto shared = std::make_shared<AudioShared>();
    Mixer m = new_mixer(rows_bank({"amb_a"}), shared);
    shared->snapshot = with_loop("amb_a", 0.5f);
    shared->snapshot.master = std::nanf("");
    poll_shared_state(m);
    const float pitch = m.voices.at(0).pitch;
    poll_shared_state(m);
    ASSERT_EQ(m.voices.size(), 1u);
    EXPECT_EQ(m.voices[0].pitch, pitch);
}

}  // namespace
}  // namespace mf::audio
