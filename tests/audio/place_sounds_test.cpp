#include "audio/place_sounds.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "base/channel.h"
#include "world/seeds/world_kind.h"

namespace mf::audio {
namespace {

constexpr uint64_t kSeed = 0x3A9'0001;  // never registered: a Biomes world

TEST(PlaceSounds, OnlyTheNewestQueuedRequestIsAnswered) {
    auto requests = base::unbounded<PlaceSoundRequest>();
    auto replies = base::unbounded<AmbienceLoops>();
    for (int i = 1; i <= 10; ++i)
        ASSERT_TRUE(requests.tx.send({1, true, static_cast<float>(i), 0.0f, 0.0f}));
    requests.tx = {};
    std::vector<float> answered;
    place_sounds_worker(std::move(requests.rx), replies.tx, [&](const PlaceSoundRequest& r) {
        answered.push_back(r.x);
        return AmbienceLoops{{"amb_abyss", r.x}};
    });
    EXPECT_EQ(answered, std::vector<float>{10.0f});
    const auto reply = replies.rx.try_recv();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->front().second, 10.0f);
    EXPECT_FALSE(replies.rx.try_recv());

    // A gone reply receiver ends the worker after its answer.
    auto r2 = base::unbounded<PlaceSoundRequest>();
    auto p2 = base::unbounded<AmbienceLoops>();
    ASSERT_TRUE(r2.tx.send({1, true, 0.0f, 0.0f, 0.0f}));
    p2.rx = {};
    int calls = 0;
    place_sounds_worker(std::move(r2.rx), std::move(p2.tx), [&](const PlaceSoundRequest&) {
        ++calls;
        return AmbienceLoops{};
    });
    EXPECT_EQ(calls, 1);
}

TEST(PlaceSounds, NonBiomesRequestsStillGetAReply) {
    const uint64_t islands = kSeed + 7;
    world::register_world_kind(islands, world::WorldKind::Islands);
    PlaceSounds sounds;
    ASSERT_TRUE(sounds.start());
    ASSERT_TRUE(sounds.request({islands, false, 0.0f, 0.0f, 0.0f}));
    std::optional<AmbienceLoops> reply;
    for (int i = 0; i < 2000 && !reply; ++i) {
        reply = sounds.poll();
        if (!reply) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(reply);
    // At rest: no landmark, silent canyon and waterfall loops, no duck.
    const AmbienceLoops rest{{"amb_canyon_wind", 0.0f}, {"amb_waterfall_small", 0.0f}, {"amb_waterfall_giant", 0.0f},
                             {"amb_waterfall_crevasse", 0.0f}, {"", 1.0f}};
    EXPECT_EQ(*reply, rest);
}

}  // namespace
}  // namespace mf::audio
