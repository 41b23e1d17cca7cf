// The effects' lists another system's step throws into: as long as the effects hold them, and what
// the step added, pushed out or drew reaches the effects in one notice, or none when it did nothing.
#include <gtest/gtest.h>

#include <functional>
#include <variant>

#include "game/core/effects_stand_in.h"
#include "game/core/events.h"
#include "game/core/stage.h"
#include "game/records/effects_state.h"

namespace mf::game {
namespace {
namespace thrown_effects {

DebrisPiece piece_of_life(float life) {
    DebrisPiece p;
    p.life = p.initial_life = life;
    return p;
}

TEST(ThrownEffects, TheNoticeCarriesWhatTheStepThrew) {
    Views views;
    views.debris_count = 3;
    views.splash_droplets = 2;
    views.splash_counter = 5;
    const struct {
        const char* what;
        std::function<void(EffectsState&)> step;
        bool posted;
        size_t kept;
        size_t new_debris;
        size_t new_droplets;
        uint64_t counter;
    } cases[] = {
        {"nothing", [](EffectsState&) {}, false, 0, 0, 0, 0},
        {"a piece living a second", [](EffectsState& fx) { fx.debris.push_back(piece_of_life(1.0f)); }, true, 3,
         1, 0, 5},
        {"the oldest pushed out for a new one",
         [](EffectsState& fx) {
             fx.debris.erase(fx.debris.begin());
             fx.debris.push_back(piece_of_life(0.5f));
         },
         true, 2, 1, 0, 5},
        {"a droplet",
         [](EffectsState& fx) {
             fx.splash.droplets.emplace_back();
             fx.splash.counter = 6;
         },
         true, 3, 0, 1, 6},
        {"a draw and nothing thrown", [](EffectsState& fx) { fx.splash.counter = 6; }, true, 3, 0, 0, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EffectsState fx = effects_stand_in(views);
        ASSERT_EQ(fx.debris.size(), 3u);
        ASSERT_EQ(fx.splash.droplets.size(), 2u);
        ASSERT_EQ(fx.splash.counter, 5u);
        c.step(fx);
        Events events;
        post_thrown_effects(events, fx, views);
        ASSERT_EQ(events.notices.size(), c.posted ? 1u : 0u);
        if (!c.posted) continue;
        const auto* thrown = std::get_if<ShipEffectsThrown>(&events.notices[0]);
        ASSERT_NE(thrown, nullptr);
        EXPECT_EQ(thrown->debris_kept, c.kept);
        ASSERT_EQ(thrown->debris.size(), c.new_debris);
        if (c.new_debris) EXPECT_GT(thrown->debris[0].initial_life, 0.0f);
        EXPECT_EQ(thrown->droplets.size(), c.new_droplets);
        EXPECT_EQ(thrown->splash_counter, c.counter);
    }
}

}  // namespace thrown_effects
}  // namespace
}  // namespace mf::game
