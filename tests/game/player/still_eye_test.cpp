// A player who touches nothing keeps one eye: the body at rest stays the same bytes tick after
// tick, and the frame drawn between two equal ticks shows that pose whatever share of the tick has
// passed. The renderer keys its kept work on the eye, so a wobble of one float step redoes it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <glm/vec3.hpp>
#include <optional>
#include <string>

#include "game/avatar/avatar.h"
#include "game/game.h"
#include "game/new_game.h"
#include "game/shell.h"
#include "game/tick.h"
#include "world/core/pos.h"
#include "world/gen/column/chunk_gen.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::game {
namespace {

bool same_bytes(glm::vec3 a, glm::vec3 b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string bits(glm::vec3 v) {
    char text[96];
    std::snprintf(text, sizeof text, "(%a, %a, %a)", v.x, v.y, v.z);
    return text;
}

// The chunks of the chunks around `at` loaded as generated.
void load_around(world::World& w, glm::vec3 at) {
    const world::ChunkKey c = world::chunk_key_of(int32_t(std::floor(at.x)), int32_t(std::floor(at.z)));
    for (int32_t cx = c.cx - 1; cx <= c.cx + 1; ++cx)
        for (int32_t cz = c.cz - 1; cz <= c.cz + 1; ++cz)
            state_of(w).loaded.insert_or_assign(
                world::ChunkKey{cx, cz},
                world::generate_chunk(w.seed(), world::ForestGenerator::Models, cx, cz));
}

// The first column within 24 of the spawn, walking out ring by ring, that `fits`, and its top.
template <class Fits>
std::optional<glm::vec3> column_near_spawn(const world::World& w, Fits fits) {
    const auto s = w.spawn_point();
    const int32_t x0 = int32_t(std::floor(s[0])), z0 = int32_t(std::floor(s[2]));
    for (int32_t r = 1; r <= 24; ++r)
        for (int32_t dx = -r; dx <= r; ++dx)
            for (int32_t dz = -r; dz <= r; ++dz) {
                if (std::max(std::abs(dx), std::abs(dz)) != r) continue;
                if (fits(x0 + dx, z0 + dz))
                    return glm::vec3(x0 + dx, float(world::world_height_at(w, x0 + dx, z0 + dz)), z0 + dz);
            }
    return std::nullopt;
}

// Ticks of a player standing still, then frames drawn between each two ticks at shares of the tick
// that round a blend of two equal values one step off (0.01, 0.022) and others: one eye and one
// target, bit for bit, at every tick and share.
TEST(StillEye, AStandingPlayerKeepsOneEyeAcrossTicksAndFrames) {
    world::World w = world::World::create(7, world::ForestGenerator::Models, world::WorldKind::Islands, 1, 1);
    const auto s = w.spawn_point();
    const glm::vec3 spawn{s[0], s[1], s[2]};
    // A column with a step up beside it, and the water's edge: dry ground beside water.
    const auto step = column_near_spawn(w, [&](int32_t x, int32_t z) {
        return world::world_height_at(w, x + 1, z) == world::world_height_at(w, x, z) + 1;
    });
    const auto wet = [&](int32_t x, int32_t z) {
        const int32_t h = world::world_height_at(w, x, z);
        return world::block_at(w, {x, h, z}) == world::Block::Water ||
               world::block_at(w, {x, h - 1, z}) == world::Block::Water;
    };
    const auto shore =
        column_near_spawn(w, [&](int32_t x, int32_t z) { return !wet(x, z) && wet(x + 1, z); });
    struct Spot {
        const char* what;
        std::optional<glm::vec3> feet;  // none: where the new game puts the player
    };
    const Spot spots[] = {
        {"the spawn as the new game gives it", std::nullopt},
        {"off the cell's centre", spawn + glm::vec3(0.3f, 0.0f, -0.27f)},
        // The body's box hangs over the top step's edge, held by a sliver of it.
        {"on the edge of a step", step ? std::optional(*step + glm::vec3(1.1f, 1.0f, 0.37f)) : std::nullopt},
        {"at the water's edge", shore ? std::optional(*shore + glm::vec3(0.83f, 0.0f, 0.41f)) : std::nullopt},
    };
    ASSERT_TRUE(step.has_value());
    ASSERT_TRUE(shore.has_value());
    const float shares[] = {0.0f, 0.01f, 0.022f, 0.25f, 0.5f, 0.7f, 0.999f, 1.0f, 1.3f};
    for (const Spot& spot : spots) {
        SCOPED_TRACE(spot.what);
        load_around(w, spot.feet.value_or(spawn));
        Game g = new_game(w, false);
        g.creatures.hostiles.clear();
        g.creatures.creatures.clear();
        if (spot.feet) g.player.position = g.player.prev_position = *spot.feet;
        // Two seconds to land and settle.
        for (int t = 0; t < 120; ++t) {
            FrameInput none;
            game_tick(g, w, none);
        }
        const glm::vec3 rest = g.player.position;
        const Camera seen = frame_camera(g, w, 1.2f);
        for (int t = 0; t < 240; ++t) {
            FrameInput none;
            game_tick(g, w, none);
            ASSERT_TRUE(same_bytes(g.player.position, rest))
                << "tick " << t << ": " << bits(g.player.position) << " after " << bits(rest);
            ASSERT_TRUE(same_bytes(g.player.prev_position, rest)) << "tick " << t;
            for (const float share : shares) {
                const glm::vec3 feet = interpolate_player_position(g.player, false, share);
                const Camera cam = frame_camera(g, w, 1.2f);
                g.player.position = feet;
                ASSERT_TRUE(same_bytes(cam.eye, seen.eye)) << "tick " << t << " share " << share << ": "
                                                           << bits(cam.eye) << " for " << bits(seen.eye);
                ASSERT_TRUE(same_bytes(cam.target, seen.target)) << "tick " << t << " share " << share;
            }
        }
    }
}

}  // namespace
}  // namespace mf::game
