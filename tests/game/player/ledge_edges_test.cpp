// Ledges at the edges of their rules: how far from a wall its edge is found, the stamina that
// just covers a climb, and the other limits of the grab, the hang and the climbs.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <string_view>

#include "game/avatar/avatar.h"
#include "game/avatar/motion/locomotion_parts.h"
#include "game/core/sight/body_box.h"
#include "game/game.h"
#include "game/new_game.h"
#include "game_test_world.h"
#include "locomotion_step.h"

namespace mf::game {
namespace {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using testing::make_test_world;

constexpr float kLedgeX = kAreaX + 0.5f;
constexpr float kLedgeY = static_cast<float>(kAreaY);
// The wall's face toward the open floor (the wall lies on the −z side of it).
constexpr float kWallFace = kAreaZ - 1.0f;
// The wall's top.
constexpr float kWallTop = kLedgeY + 3.0f;

// One world and one fresh game for the suite: a stone floor of radius 12 around the test area's
// centre, top at kAreaY, and on its −z side three walls, their faces at z = kWallFace: one 3 high
// (x within ±6 of the centre), one 2 high (x 9 to 12 west of it) and one 2.5 high topped by a slab
// (x 8 to 11 east of it).
class LedgeEdges : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        world_ = new world::World(make_test_world(7321));
        fill(*world_, kAreaX - 12, kAreaX + 12, kAreaY - 1, kAreaY - 1, kAreaZ - 12, kAreaZ + 12,
             world::Block::Stone);
        fill(*world_, kAreaX - 6, kAreaX + 6, kAreaY, kAreaY + 2, kAreaZ - 4, kAreaZ - 2,
             world::Block::Stone);
        // West of it a wall 2 high.
        fill(*world_, kAreaX - 12, kAreaX - 9, kAreaY, kAreaY + 1, kAreaZ - 4, kAreaZ - 2,
             world::Block::Stone);
        // East of it a wall 2.5 high: two blocks and a bottom slab.
        fill(*world_, kAreaX + 8, kAreaX + 11, kAreaY, kAreaY + 1, kAreaZ - 4, kAreaZ - 2,
             world::Block::Stone);
        for (int32_t x = kAreaX + 8; x <= kAreaX + 11; ++x)
            for (int32_t z = kAreaZ - 4; z <= kAreaZ - 2; ++z)
                world::put_block(*world_, {x, kAreaY + 2, z}, world::Block::Stone, 1);
        fresh_ = new Game(new_game(*world_, false));
    }
    static void TearDownTestSuite() {
        delete fresh_;
        delete world_;
        fresh_ = nullptr;
        world_ = nullptr;
    }
    static world::World* world_;
    static Game* fresh_;
};
world::World* LedgeEdges::world_ = nullptr;
Game* LedgeEdges::fresh_ = nullptr;

Game ledge_game(const Game& fresh, glm::vec3 at, GameMode mode = GameMode::Normal) {
    Game g = fresh;
    g.player.position = g.player.prev_position = at;
    g.player.velocity = glm::vec3(0.0f);
    g.player.yaw = g.player.body_yaw = 0.0f;  // facing −z, the wall
    g.player.pitch = 0.0f;
    g.player.mode = mode;
    g.creatures.hostiles.clear();
    g.events.sounds.clear();
    return g;
}

FrameInput ledge_keys(float strafe, float forward, bool jump = false, bool crouch = false) {
    FrameInput in;
    in.look_applied = 1;
    in.move = {strafe, forward};
    in.thrust_key = jump ? 1 : 0;
    in.chute_key = crouch ? 1 : 0;
    return in;
}

// The movement step alone, the clock moving on after it.
void ledge_move(Game& g, const world::World& w, FrameInput in, int ticks = 1) {
    for (int i = 0; i < ticks; ++i) {
        testing::locomotion_step(g, w, in);
        g.clock += 1.0f / 60.0f;
    }
}

const SoundCue* ledge_cue(const Game& g, std::string_view name) {
    for (const SoundCue& c : g.events.sounds)
        if (c.name == name) return &c;
    return nullptr;
}

// A player hanging from the wall's edge, settled (time past the blend and the climb's wait).
Game hanging(const Game& fresh, float time, GameMode mode = GameMode::Normal) {
    Game g = ledge_game(fresh, {kLedgeX, kWallTop - 1.7f, kWallFace + 0.3f}, mode);
    LedgeHang h;
    h.top = kWallTop;
    h.facing = {0, 0, -1};
    h.start = h.target = g.player.position;
    h.time = time;
    h.strain_sound_at = 1000.0f;
    g.avatar.hang = h;
    return g;
}

// The edge is searched only when the body's face lies within 0.4 of a cell boundary.
TEST_F(LedgeEdges, AnEdgeIsFoundOnlyWithinFourTenthsOfTheWall) {
    struct Case {
        float gap;  // from the body's face to the wall
        bool found;
    };
    const Case cases[] = {{0.0f, true}, {0.2f, true}, {0.39f, true}, {0.41f, false}, {0.45f, false}};
    for (const Case& c : cases) {
        const glm::vec3 feet{kLedgeX, kLedgeY + 1.0f, kWallFace + kPlayerHalfWidth + c.gap};
        const LedgeSpot spot =
            find_ledge_edge(kPlayerHalfWidth, kPlayerHeight, *world_, feet, {0, 0, -1}, 1.5f, 2.21f);
        EXPECT_EQ(spot.found, c.found) << c.gap;
        if (!spot.found) continue;
        EXPECT_FLOAT_EQ(spot.top, kWallTop) << c.gap;
        EXPECT_NEAR(spot.hang.z, kWallFace + kPlayerHalfWidth + 0.02f, 1e-4f) << c.gap;
        EXPECT_NEAR(spot.hang.y, kWallTop - 1.7f, 1e-4f) << c.gap;
        EXPECT_NEAR(spot.climb.z, kWallFace - kPlayerHalfWidth - 0.06f, 1e-4f) << c.gap;
        EXPECT_NEAR(spot.climb.y, kWallTop + 0.002f, 1e-4f) << c.gap;
    }
}

// The climb up needs 0.06 of stamina, counted with a margin of 0.0001: a bar that just covers it
// climbs (and is emptied), one a hair short keeps hanging.
TEST_F(LedgeEdges, AClimbUpJustCoveredByStaminaStarts) {
    float covers = 0.06f - 0.0001f;
    while (covers + 0.0001f < 0.06f)
        covers = std::nextafter(covers, 1.0f);
    while (covers + 0.0001f >= 0.06f)
        covers = std::nextafter(covers, 0.0f);
    covers = std::nextafter(covers, 1.0f);  // the least stamina with stamina + 0.0001 >= 0.06
    ASSERT_TRUE(covers + 0.0001f >= 0.06f);
    struct Case {
        float stamina;
        bool climbs;
    };
    const Case cases[] = {{covers, true}, {std::nextafter(covers, 0.0f), false}, {0.3f, true}};
    for (const Case& c : cases) {
        Game g = hanging(*fresh_, 0.5f);
        g.player.stamina = c.stamina;
        ledge_move(g, *world_, ledge_keys(0, 0, true));
        EXPECT_EQ(g.avatar.climb.has_value(), c.climbs) << c.stamina;
        EXPECT_EQ(g.avatar.hang.has_value(), !c.climbs) << c.stamina;
        if (c.climbs) {
            EXPECT_NEAR(g.player.stamina, std::max(0.0f, c.stamina - 0.06f), 1e-6f) << c.stamina;
            EXPECT_FLOAT_EQ(g.player.stamina_pause, 0.55f) << c.stamina;
        }
    }
}

// The edge is searched up to the cell holding the highest rise: a slab there, its top within
// reach, is an edge.
TEST_F(LedgeEdges, ASlabInTheHighestCellReachedIsAnEdge) {
    struct Case {
        float feet;  // over the floor
        bool found;
    };
    // The slab's top is 2.5 over the floor; the rises reach 1.5 to 2.21 over the feet.
    const Case cases[] = {{0.3f, true}, {0.6f, true}, {0.95f, true}, {1.05f, false}, {0.25f, false}};
    for (const Case& c : cases) {
        const glm::vec3 feet{kAreaX + 9.5f, kLedgeY + c.feet, kWallFace + kPlayerHalfWidth};
        const LedgeSpot spot =
            find_ledge_edge(kPlayerHalfWidth, kPlayerHeight, *world_, feet, {0, 0, -1}, 1.5f, 2.21f);
        EXPECT_EQ(spot.found, c.found) << c.feet;
        if (spot.found) EXPECT_FLOAT_EQ(spot.top, kLedgeY + 2.5f) << c.feet;
    }
}

// An airborne player pushing into the wall grabs its edge when the top lies 1.5 to
// 2.21 + max(0, −v / 60) above the feet, v the vertical velocity after this tick's gravity
// (−0.30667 from rest, −12.30667 falling fast). The grab's sound grows with the impact up to 0.9,
// a hard one grunts, and the stamina pays 0.02 + 0.006 × impact.
TEST_F(LedgeEdges, AnAirborneGrabReachesFartherTheFasterTheFall) {
    struct Case {
        float rise;  // of the top over the feet
        float fall;  // the vertical velocity before gravity
        bool grabs;
        float volume;
        bool grunt;
        float cost;
    };
    const Case cases[] = {
        {1.49f, 0.0f, false, 0, false, 0},
        {1.51f, 0.0f, true, 0.57556f, false, 0.02184f},
        {2.20f, 0.0f, true, 0.57556f, false, 0.02184f},
        {2.23f, 0.0f, false, 0, false, 0},
        {2.40f, -12.0f, true, 0.9f, true, 0.09384f},
        {2.43f, -12.0f, false, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "rise " << c.rise << " falling at " << c.fall);
        Game g = ledge_game(*fresh_, {kLedgeX, kWallTop - c.rise, kWallFace + kPlayerHalfWidth});
        g.player.grounded = 0;
        g.player.velocity.y = c.fall;
        ledge_move(g, *world_, ledge_keys(0, 1));
        ASSERT_EQ(g.avatar.hang.has_value(), c.grabs);
        if (!c.grabs) {
            EXPECT_EQ(ledge_cue(g, "ledge_grab"), nullptr);
            continue;
        }
        EXPECT_FLOAT_EQ(g.avatar.hang->top, kWallTop);
        EXPECT_EQ(g.player.velocity, glm::vec3(0.0f));
        EXPECT_NEAR(1.0f - g.player.stamina, c.cost, 1e-5f);
        const SoundCue* grab = ledge_cue(g, "ledge_grab");
        ASSERT_NE(grab, nullptr);
        EXPECT_NEAR(grab->volume, c.volume, 1e-4f);
        EXPECT_NEAR(grab->position[1], kWallTop, 1e-4f);
        EXPECT_NEAR(grab->position[2], kWallFace + kPlayerHalfWidth + 0.02f - 0.14f, 1e-4f);
        EXPECT_EQ(ledge_cue(g, "ledge_grunt") != nullptr, c.grunt);
    }
}

// One still tick of hanging: the body turns toward the wall by at most 0.23333335, the eye eases
// toward 1.61 by 0.22, the walking, air and swimming values fade, and holding on costs 0.045 a
// second.
TEST_F(LedgeEdges, AStillHangTurnsTowardTheWallAndFadesTheMotion) {
    struct Case {
        float body_yaw, after;
    };
    const Case cases[] = {{0.5f, 0.26666665f}, {-0.1f, 0.0f}, {-1.0f, -0.76666665f}};
    for (const Case& c : cases) {
        Game g = hanging(*fresh_, 0.5f);
        g.player.body_yaw = c.body_yaw;
        g.player.eye_height = 1.1f;
        g.avatar.speed = g.avatar.gait_weight = g.avatar.air_weight = 1.0f;
        g.avatar.swim_weight = g.avatar.swim_stroke = 1.0f;
        ledge_move(g, *world_, ledge_keys(0, 0));
        ASSERT_TRUE(g.avatar.hang) << c.body_yaw;
        EXPECT_NEAR(g.player.body_yaw, c.after, 1e-5f) << c.body_yaw;
        EXPECT_NEAR(g.player.eye_height, 1.2122f, 1e-5f);
        EXPECT_NEAR(g.avatar.speed, 0.8f, 1e-6f);
        EXPECT_NEAR(g.avatar.gait_weight, 0.8f, 1e-6f);
        EXPECT_NEAR(g.avatar.air_weight, 0.8f, 1e-6f);
        EXPECT_NEAR(g.avatar.swim_weight, 0.85f, 1e-6f);
        EXPECT_NEAR(g.avatar.swim_stroke, 0.85f, 1e-6f);
        EXPECT_NEAR(1.0f - g.player.stamina, 0.00075f, 1e-6f);
        EXPECT_NEAR(g.avatar.hang->time, 0.5f + 1.0f / 60.0f, 1e-6f);
    }
}

// Shimmying at full speed (0.95 with full stamina) the phase gains 0.95 / 60 / 0.7 a tick; the
// shimmy sound plays as it crosses 0.5 and as it wraps, at pitch 0.95 + 0.1 × the new phase, and
// holding on costs 0.095 a second.
TEST_F(LedgeEdges, ShimmySoundsAtHalfAndAtTheWrapOfItsPhase) {
    struct Case {
        float phase;
        bool sounds;
        float pitch;
    };
    const Case cases[] = {
        {0.49f, true, 1.0012619f}, {0.47f, false, 0}, {0.99f, true, 0.9512619f}, {0.97f, false, 0}};
    for (const Case& c : cases) {
        Game g = hanging(*fresh_, 0.5f);
        g.avatar.hang->shimmy = 0.95f;
        g.avatar.hang->shimmy_phase = c.phase;
        ledge_move(g, *world_, ledge_keys(1, 0));
        ASSERT_TRUE(g.avatar.hang) << c.phase;
        EXPECT_NEAR(g.avatar.hang->shimmy, 0.95f, 1e-6f) << c.phase;
        EXPECT_NEAR(g.avatar.hang->shimmy_phase, std::fmod(c.phase + 0.95f / 60.0f / 0.7f, 1.0f), 1e-5f)
            << c.phase;
        EXPECT_NEAR(1.0f - g.player.stamina, 0.095f / 60.0f, 1e-6f) << c.phase;
        const SoundCue* cue = ledge_cue(g, "ledge_shimmy");
        ASSERT_EQ(cue != nullptr, c.sounds) << c.phase;
        if (!cue) continue;
        EXPECT_NEAR(cue->pitch, c.pitch, 1e-5f) << c.phase;
        EXPECT_NEAR(cue->volume, 0.28f, 1e-6f) << c.phase;
        EXPECT_NEAR(cue->position[1], kWallTop, 1e-5f) << c.phase;
    }
}

// At the wall's outside corner the shimmy finds no edge ahead and stops dead; the body stays.
TEST_F(LedgeEdges, AShimmyStopsAtAnOutsideCorner) {
    struct Case {
        float x;  // over the wall's east end (x = kAreaX + 7)
        float shimmy;
    };
    // 0.95 eased toward 0.95, then the edge 0.95 / 60 + 0.12 ahead is searched.
    const Case cases[] = {{-0.2f, 0.95f}, {-0.1f, 0.0f}, {-0.05f, 0.0f}};
    for (const Case& c : cases) {
        Game g = hanging(*fresh_, 0.5f);
        g.player.position.x = kAreaX + 7.0f + c.x;
        g.avatar.hang->start = g.avatar.hang->target = g.player.position;
        g.avatar.hang->shimmy = 0.95f;
        ledge_move(g, *world_, ledge_keys(1, 0));
        ASSERT_TRUE(g.avatar.hang) << c.x;
        EXPECT_FLOAT_EQ(g.avatar.hang->shimmy, c.shimmy) << c.x;
        if (c.shimmy == 0.0f) EXPECT_FLOAT_EQ(g.player.position.x, kAreaX + 7.0f + c.x) << c.x;
    }
}

// A jump against a wall 2 high, pushing forward by more than 0.24, vaults onto it; a weaker push
// only jumps.
TEST_F(LedgeEdges, AJumpPushingForwardVaultsATwoHighWall) {
    struct Case {
        float strafe, forward;
        bool vaults;
    };
    const Case cases[] = {{0.0f, 1.0f, true}, {0.0f, 0.25f, true}, {0.5f, 0.24f, false}, {0.0f, 0.2f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.strafe << ", " << c.forward);
        Game g = ledge_game(*fresh_, {kAreaX - 10.5f, kLedgeY, kWallFace + 0.3f});
        g.player.grounded = 1;
        ledge_move(g, *world_, ledge_keys(c.strafe, c.forward, true));
        ASSERT_EQ(g.avatar.climb.has_value(), c.vaults);
        if (!c.vaults) {
            EXPECT_NEAR(g.player.velocity.y, 6.65f - 18.4f / 60.0f, 1e-4f);  // a plain jump
            continue;
        }
        EXPECT_EQ(g.avatar.climb->kind, 0);
        EXPECT_NEAR(g.avatar.climb->end.y, kLedgeY + 2.001f, 1e-4f);
        EXPECT_LT(g.avatar.climb->end.z, kWallFace);
        ledge_move(g, *world_, ledge_keys(0, 0), 40);
        EXPECT_FALSE(g.avatar.climb);
        EXPECT_NEAR(g.player.position.y, kLedgeY + 2.0f, 2e-3f);  // standing on the top
        EXPECT_TRUE(g.player.grounded);
    }
}

}  // namespace
}  // namespace mf::game
