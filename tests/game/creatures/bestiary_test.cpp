// The creatures' rows of the tick on a small world: the wild creatures' streaming figures, the
// creature tick's switch and the hunting beasts' bites on a player who can take them.
#include "game/creatures/bestiary.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "base/num.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/reach/player_defence.h"
#include "game/creatures/beasts/hostile.h"
#include "game/creatures/creatures_state.h"
#include "game/records/effects_state.h"
#include "test_world.h"
#include "world/core/pos.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::game {
namespace {
namespace bestiary_cases {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;

// The player's side, as far as a bite needs it: no guard, no fall, the hurts counted.
struct Defence final : PlayerDefence {
    float cooldown = 0.0f;
    int hurts = 0;
    PlayerGuard guard() override { return {}; }
    void flash_parry(float) override {}
    float hurt_cooldown() override { return cooldown; }
    void hurt(float, glm::vec3) override { ++hurts; }
    std::optional<PlayerFall> fall() override { return std::nullopt; }
    void mark_fall(FallStyle, Cause) override {}
    void fallen_figure(std::vector<models::PosedPart>&) override {}
};

// The margin looks three chunks each way and no further: a chunk missing in the third ring counts,
// one missing in the fourth does not.
TEST(BestiaryStreaming, TheMarginLooksThreeChunksEachWay) {
    constexpr int32_t size = world::kChunkSize;
    constexpr int32_t home = 10;  // the player's chunk, on both axes
    struct Case {
        const char* what;
        int32_t missing_dx, missing_dz;  // the one chunk left unloaded, from the player's chunk
        float margin;
    };
    const Case cases[] = {
        {"third ring east", 3, 0, float(3 * size - 4)},
        {"third ring south", 0, 3, float(3 * size - 6)},
        {"third ring west", -3, 0, float(2 * size + 4)},
        {"third ring north", 0, -3, float(2 * size + 6)},
        {"fourth ring east", 4, 0, 1e9f},
        {"fourth ring south", 0, 4, 1e9f},
        {"fourth ring west", -4, 0, 1e9f},
        {"fourth ring north", 0, -4, 1e9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world::World w =
            world::World::create(7001, world::ForestGenerator::Models, world::WorldKind::Moon, 1, 1);
        for (int32_t dz = -5; dz <= 5; ++dz)
            for (int32_t dx = -5; dx <= 5; ++dx) {
                if (dx == c.missing_dx && dz == c.missing_dz) continue;
                const world::ChunkKey key{home + dx, home + dz};
                world::state_of(w).loaded.try_emplace(key, key);
            }
        Player player;
        player.position = {float(home * size + 4), 60.0f, float(home * size + 6)};
        EXPECT_FLOAT_EQ(wild_streaming(player, w).loaded_margin, c.margin);
    }
}

// The creature tick runs only while the bestiary switch is 1: it then notes the time of day.
TEST(BestiaryTick, RunsOnlyWhileTheSwitchIsOne) {
    world::World w = testing::make_test_world();
    for (const uint8_t bestiary : {uint8_t(0), uint8_t(1), uint8_t(2)}) {
        SCOPED_TRACE(int(bestiary));
        CreaturesState cs;
        cs.bestiary = bestiary;
        Events events;
        Player player;
        player.position = {float(kAreaX), float(kAreaY), float(kAreaZ)};
        PlayerSighting sighting;
        sighting.anchor = player.position;
        Defence defence;
        std::vector<DebrisBurst> sparks;
        tick_creatures(cs, events, w, player, 0.0f, 600, sighting, defence, sparks);
        EXPECT_EQ(cs.remembered_minutes, bestiary == 1 ? std::optional<uint16_t>(600) : std::nullopt);
    }
}

// A rirarod in reach bites through the strike window of its clip, but not while the hurt cooldown
// runs, not a player already down and not a dreamer, whom beasts do not hunt.
TEST(BestiaryTick, HuntingBeastsBiteOnlyAPlayerWhoCanTakeIt) {
    struct Case {
        const char* what;
        float cooldown;
        float health;
        GameMode mode;
        int bites;
    };
    const Case cases[] = {
        {"open to a bite", 0.0f, 1.0f, GameMode::Normal, 1},
        {"cooling down", 0.05f, 1.0f, GameMode::Normal, 0},
        {"already down", 0.0f, 0.0f, GameMode::Normal, 0},
        {"dreaming", 0.0f, 1.0f, GameMode::Dreamer, 0},
    };
    world::World w = testing::make_test_world();
    testing::fill(w, kAreaX - 8, kAreaX + 8, kAreaY - 1, kAreaY - 1, kAreaZ - 8, kAreaZ + 8,
                  world::Block::Stone);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Player player;
        player.position = {kAreaX + 0.5f, float(kAreaY), kAreaZ + 0.5f};
        player.health = c.health;
        player.mode = c.mode;
        CreaturesState cs;
        // East of the player, facing it (forward is (sin yaw, -cos yaw)), its attack under way.
        HostileCreature b = new_hostile_creature(
            8, CreatureKind::Rirarod, {}, player.position + glm::vec3(1.1f, 0, 0), -base::kHalfPi, 1.0f);
        b.cooldown = 0.0f;
        b.attack = {0.0f, 1.0f, 0, {}};
        cs.hostiles.push_back(b);
        Defence defence;
        defence.cooldown = c.cooldown;
        Events events;
        EffectsState effects;
        for (int i = 0; i < 60; ++i)
            step_hostile_creatures(
                cs, events, effects, w, player, float(i) / 60.0f, player.position, true,
                +[](world::Block) { return "step_stone"; }, defence);
        EXPECT_EQ(defence.hurts, c.bites);
    }
}

}  // namespace bestiary_cases
}  // namespace
}  // namespace mf::game
