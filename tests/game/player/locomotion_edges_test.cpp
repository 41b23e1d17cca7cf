// The player's movement at the edges of its rules: landing sounds at the clamps, footsteps at a
// steady walk and crouch, the facing threshold, burning sounds, the sky site's footing, space
// flight's turn threshold and the height cap of high flight.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <string_view>
#include <vector>

#include "game/avatar/avatar.h"
#include "game/core/sight/world_probes.h"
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

constexpr float kEdgeX = kAreaX + 0.5f;
constexpr float kEdgeY = static_cast<float>(kAreaY);
constexpr float kEdgeZ = kAreaZ + 0.5f;

// A stone floor of radius 30 around the test area's centre, top at kAreaY.
void edge_floor(world::World& w) {
    fill(w, kAreaX - 30, kAreaX + 30, kAreaY - 1, kAreaY - 1, kAreaZ - 30, kAreaZ + 30, world::Block::Stone);
}

// A copy of a fresh game with the player placed (a new game is slow to make, a copy is not).
Game edge_game(const Game& fresh, glm::vec3 at, GameMode mode = GameMode::Normal) {
    Game g = fresh;
    g.player.position = g.player.prev_position = at;
    g.player.velocity = glm::vec3(0.0f);
    g.player.yaw = g.player.body_yaw = 0.0f;  // facing -z
    g.player.pitch = 0.0f;
    g.player.mode = mode;
    g.creatures.hostiles.clear();
    g.events.sounds.clear();
    return g;
}

FrameInput edge_keys(float strafe, float forward, bool jump = false, bool crouch = false,
                     bool sprint = false) {
    FrameInput in;
    in.look_applied = 1;
    in.move = {strafe, forward};
    in.thrust_key = jump ? 1 : 0;
    in.chute_key = crouch ? 1 : 0;
    in.sprint_key = sprint ? 1 : 0;
    return in;
}

// Only the movement step, without the rest of the tick (which is slow to run); the clock moves on.
void edge_move(Game& g, const world::World& w, FrameInput in, int ticks = 1) {
    for (int i = 0; i < ticks; ++i) {
        testing::locomotion_step(g, w, in);
        g.clock += 1.0f / 60.0f;
    }
}

// One world and one fresh game for the whole suite: a stone floor of radius 30 around the test
// area's centre with a 3 × 3 pool of lava 10 to 12 east of it.
class LocomotionEdges : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        world_ = new world::World(make_test_world(7301));
        edge_floor(*world_);
        fill(*world_, kAreaX + 10, kAreaX + 12, kAreaY, kAreaY, kAreaZ - 1, kAreaZ + 1, world::Block::Lava);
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
world::World* LocomotionEdges::world_ = nullptr;
Game* LocomotionEdges::fresh_ = nullptr;

const SoundCue* edge_cue(const Game& g, std::string_view name) {
    for (const SoundCue& c : g.events.sounds)
        if (c.name == name) return &c;
    return nullptr;
}

// Landings between the sound threshold and the hard-landing line: the blend t is clamped to
// 0.24 below a fall of 2.64, and the hard sound starts past a fall of 9.
TEST_F(LocomotionEdges, LandingSoundsAtTheClampsAndTheHardLine) {
    const world::World& w = *world_;
    const Game& fresh = *fresh_;
    struct Case {
        float speed;
        const char* cue;
        float volume, pitch;  // of the landing sound
        float step_volume;    // of the ground's step sound, pitch 0.88
    };
    const Case cases[] = {
        {-1.7f, "land", 0.4868f, 1.024f, 0.25f},        // t clamped up to 0.24
        {-2.0f, "land", 0.4868f, 1.024f, 0.25f},        // t clamped up to 0.24
        {-4.4f, "land", 0.578f, 1.0f, 0.29f},           // t = 0.4
        {-8.99f, "land", 0.8158f, 0.93741f, 0.39432f},  // just short of the hard line
        {-9.01f, "land_hard", 0.81686f, 0.93714f, 0.39477f},
        {-11.0f, "land_hard", 0.92f, 0.91f, 0.44f},  // t = 1
    };
    const char* ground = step_sound_name(world::Block::Stone);
    for (const Case& c : cases) {
        Game g = edge_game(fresh, {kEdgeX, kEdgeY + 0.05f, kEdgeZ});
        g.player.grounded = 0;
        g.player.velocity.y = c.speed + 18.4f / 60.0f;  // gravity comes before the move
        edge_move(g, w, edge_keys(0, 0));
        ASSERT_TRUE(g.player.grounded) << c.speed;
        const SoundCue* cue = edge_cue(g, c.cue);
        ASSERT_NE(cue, nullptr) << c.speed;
        EXPECT_NEAR(cue->volume, c.volume, 1e-3f) << c.speed;
        EXPECT_NEAR(cue->pitch, c.pitch, 1e-3f) << c.speed;
        EXPECT_EQ(edge_cue(g, std::string_view(c.cue) == "land" ? "land_hard" : "land"), nullptr) << c.speed;
        const SoundCue* step = edge_cue(g, ground);
        ASSERT_NE(step, nullptr) << c.speed;
        EXPECT_NEAR(step->volume, c.step_volume, 1e-3f) << c.speed;
        EXPECT_NEAR(step->pitch, 0.88f, 1e-4f) << c.speed;
        EXPECT_NEAR(g.avatar.step_time, g.clock - 1.0f / 60.0f + 0.14f, 1e-4f)
            << c.speed;  // from the landing tick
    }
}

// Footsteps at a settled walk (4.3, walk blend 1) and a settled crouch (1.8, walk blend 0.4186):
// the point ahead of the feet, the foot's side, the volume and the pitch.
TEST_F(LocomotionEdges, FootstepsOfASteadyWalkAndCrouch) {
    const world::World& w = *world_;
    const Game& fresh = *fresh_;
    struct Case {
        bool crouch;
        float ahead, volume, pitch;
    };
    const Case cases[] = {{false, 0.453f, 0.6653f, 1.025f}, {true, 0.163f, 0.23f, 1.0f}};
    const char* ground = step_sound_name(world::Block::Stone);
    for (const Case& c : cases) {
        Game g = edge_game(fresh, {kEdgeX, kEdgeY, kEdgeZ + 25.0f});
        edge_move(g, w, edge_keys(0, 1, false, c.crouch), 150);  // settle the speed and blends
        int heard = 0;
        for (int t = 0; t < 150 && heard < 3; ++t) {
            g.events.sounds.clear();
            edge_move(g, w, edge_keys(0, 1, false, c.crouch));
            const SoundCue* cue = edge_cue(g, ground);
            if (!cue) continue;
            ++heard;
            const glm::vec3 off =
                glm::vec3(cue->position[0], cue->position[1], cue->position[2]) - g.player.position;
            EXPECT_NEAR(-off.z, c.ahead, 3e-3f) << c.crouch;  // facing -z
            EXPECT_NEAR(std::fabs(off.x), 0.16f, 1e-3f) << c.crouch;
            EXPECT_NEAR(off.x, 0.16f * g.avatar.step_side, 1e-3f) << c.crouch;
            EXPECT_NEAR(off.y, 0.06f, 1e-3f) << c.crouch;
            EXPECT_NEAR(cue->volume, c.volume, 1e-3f) << c.crouch;
            EXPECT_NEAR(cue->pitch, c.pitch, 1e-4f) << c.crouch;
        }
        EXPECT_EQ(heard, 3) << c.crouch;
    }
}

// The body turns to the wish direction while the forward amount is -0.1 or more; below that it
// keeps to the look yaw.
TEST_F(LocomotionEdges, FacingFollowsTheWishDownToAForwardAmountOfMinusATenth) {
    const world::World& w = *world_;
    const Game& fresh = *fresh_;
    struct Case {
        float forward;
        float body_yaw;
    };
    const Case cases[] = {{-0.1f, 0.18333334f}, {-0.11f, 0.0f}, {0.0f, 0.18333334f}};
    for (const Case& c : cases) {
        Game g = edge_game(fresh, {kEdgeX, kEdgeY, kEdgeZ});
        edge_move(g, w, edge_keys(1.0f, c.forward));
        EXPECT_NEAR(g.player.body_yaw, c.body_yaw, 1e-5f) << c.forward;
    }
}

// Burning sounds: 0.7 in lava, 0.35 when only burning, at pitch 1.1 and 1.1 above the feet.
TEST_F(LocomotionEdges, BurningSoundsLouderInLava) {
    const world::World& w = *world_;
    const Game& fresh = *fresh_;
    struct Case {
        float x;
        float burn_time;
        float volume, health_loss;
    };
    const Case cases[] = {{kEdgeX + 11.0f, 0.0f, 0.7f, 0.0053333333f}, {kEdgeX, 2.0f, 0.35f, 0.00075f}};
    for (const Case& c : cases) {
        Game g = edge_game(fresh, {c.x, kEdgeY, kEdgeZ});
        g.avatar.burn_time = c.burn_time;
        edge_move(g, w, edge_keys(0, 0));
        const SoundCue* cue = edge_cue(g, "player_hurt");
        ASSERT_NE(cue, nullptr) << c.x;
        EXPECT_NEAR(cue->volume, c.volume, 1e-5f) << c.x;
        EXPECT_NEAR(cue->pitch, 1.1f, 1e-5f) << c.x;
        EXPECT_NEAR(cue->position[1], kEdgeY + 1.1f, 1e-3f) << c.x;
        EXPECT_NEAR(1.0f - g.player.health, c.health_loss, 1e-6f) << c.x;
        EXPECT_NEAR(g.avatar.burn_sound_timer, 0.6f, 1e-6f) << c.x;
    }
}

// On the sky site the air blend eases by a tenth toward 0 standing and toward 1 in the air; a
// jump there starts at 3.4 with its own quiet sound.
TEST_F(LocomotionEdges, SkySiteFootingAndJump) {
    const world::World& w = *world_;
    const Game& fresh = *fresh_;
    const glm::vec3 site{2600.5f, 0.0f, -3399.5f};
    const std::optional<float> floor = space_cell_at(site);
    ASSERT_TRUE(floor);
    ASSERT_GT(*floor, 5791.84f);
    ASSERT_LT(*floor, 7440.8f);
    Game g = edge_game(fresh, {site.x, *floor, site.z});
    g.player.grounded = 1;
    g.avatar.air_weight = 1.0f;
    edge_move(g, w, edge_keys(0, 0));
    EXPECT_TRUE(g.player.grounded);
    EXPECT_NEAR(g.player.position.y, *floor, 1e-3f);
    EXPECT_NEAR(g.avatar.air_weight, 0.9f, 1e-5f);
    // In the air, 3 above the floor.
    Game a = edge_game(fresh, {site.x, *floor + 3.0f, site.z});
    a.player.grounded = 0;
    a.avatar.air_weight = 0.0f;
    edge_move(a, w, edge_keys(0, 0));
    EXPECT_FALSE(a.player.grounded);
    EXPECT_NEAR(a.avatar.air_weight, 0.1f, 1e-5f);
    // A jump from the floor.
    g.events.sounds.clear();
    edge_move(g, w, edge_keys(0, 0, true));
    EXPECT_NEAR(g.player.velocity.y, 3.4f - 0.049066667f, 1e-4f);
    const SoundCue* jump = edge_cue(g, "jump");
    ASSERT_NE(jump, nullptr);
    EXPECT_NEAR(jump->volume, 0.35f, 1e-5f);
    EXPECT_NEAR(jump->pitch, 0.9f, 1e-5f);
}

// In space flight the body turns toward the look yaw by 0.02 a tick while the wish is longer than
// 0.1, and otherwise spins on by 0.0008333334.
TEST_F(LocomotionEdges, SpaceFlightTurnsOnlyPastATenthOfAWish) {
    const world::World& w = *world_;
    const Game& fresh = *fresh_;
    struct Case {
        float strafe;
        float body_yaw;
    };
    const Case cases[] = {{0.0f, 1.0008333f}, {0.09f, 1.0008333f}, {0.105f, 0.98f}, {1.0f, 0.98f}};
    for (const Case& c : cases) {
        Game g = edge_game(fresh, {kEdgeX, 5000.0f, kEdgeZ}, GameMode::Dreamer);
        g.player.body_yaw = 1.0f;
        edge_move(g, w, edge_keys(c.strafe, 0));
        ASSERT_TRUE(g.avatar.weightless) << c.strafe;
        EXPECT_NEAR(g.player.body_yaw, c.body_yaw, 1e-5f) << c.strafe;
    }
}

// High flight never takes the player above y = 40000.
TEST_F(LocomotionEdges, HighFlightStopsAtTheTopOfTheSky) {
    const world::World& w = *world_;
    const Game& fresh = *fresh_;
    Game g = edge_game(fresh, {kEdgeX, 39999.5f, kEdgeZ}, GameMode::Dreamer);
    g.player.flying = 1;
    g.player.velocity = {0.0f, 100.0f, 0.0f};
    edge_move(g, w, edge_keys(0, 0, true));
    EXPECT_FLOAT_EQ(g.player.position.y, 40000.0f);
    EXPECT_GT(g.player.velocity.y, 90.0f);  // the cap holds the place, not the speed
}

// The eye eases toward 1.61 standing and 1.1 crouching by 0.26 of the gap a tick; out of water the
// swim blend fades by 0.12 of itself.
TEST_F(LocomotionEdges, EyeHeightEasesTowardStandingOrCrouching) {
    const world::World& w = *world_;
    const Game& fresh = *fresh_;
    struct Case {
        bool crouch;
        float from, to;
    };
    const Case cases[] = {{false, 1.1f, 1.2326f}, {true, 1.61f, 1.4774f}, {false, 1.61f, 1.61f}};
    for (const Case& c : cases) {
        Game g = edge_game(fresh, {kEdgeX, kEdgeY, kEdgeZ});
        g.player.eye_height = c.from;
        g.avatar.swim_weight = c.crouch ? 0.5f : 0.0f;  // a crouching eye's target ignores it
        edge_move(g, w, edge_keys(0, 0, false, c.crouch));
        EXPECT_NEAR(g.player.eye_height, c.to, 1e-4f) << c.crouch << " " << c.from;
        EXPECT_NEAR(g.avatar.swim_weight, c.crouch ? 0.44f : 0.0f, 1e-6f) << "the swim blend fades by 0.12";
    }
}

// Walking backwards the left foot falls as the phase runs down past e u + f + 0.02 − 0.14 k (0.3784
// for a body still sliding at 5.6), or for a crouched body past 0.41435 − 0.14 k, never lower
// than 0.36: a slow body (k 0) and one still sliding fast (k 1, clamped). Each tick moves the
// phase by about 0.005, so a start 0.002 or 0.003 above the point sounds and one below does not.
TEST_F(LocomotionEdges, BackwardFootFallsOfAFastOrCrouchedBody) {
    const world::World& w = *world_;
    struct Case {
        bool crouch;
        float walk_speed;  // before the tick
        float phase;
        bool sounds;
        float volume;
        float step;  // the phase's fall in the tick: the distance over the gait's stride
    };
    const Case cases[] = {
        {true, 0.0f, 0.41735f, true, 0.23f, 0.00555f},       {true, 0.0f, 0.41135f, false, 0, 0.00555f},
        {true, 10.0f, 0.362f, true, 0.23f, 0.002756f},       {true, 10.0f, 0.357f, false, 0, 0.002756f},
        {false, 7.1286f, 0.3804f, true, 0.7576f, 0.002048f}, {false, 7.1286f, 0.3764f, false, 0, 0.002048f}};
    const char* ground = step_sound_name(world::Block::Stone);
    for (const Case& c : cases) {
        Game g = edge_game(*fresh_, {kEdgeX, kEdgeY, kEdgeZ});
        g.player.grounded = 1;
        g.player.crouched = c.crouch ? 1 : 0;
        g.avatar.speed = c.walk_speed;
        g.avatar.gait_weight = 1.0f;
        g.avatar.gait_phase = c.phase;
        g.avatar.step_side = 1.0f;
        edge_move(g, w, edge_keys(0, -1, false, c.crouch));
        const SoundCue* cue = edge_cue(g, ground);
        ASSERT_EQ(cue != nullptr, c.sounds) << c.walk_speed << " " << c.phase;
        EXPECT_NEAR(g.avatar.gait_phase, c.phase - c.step, 2e-5f) << c.walk_speed << " " << c.phase;
        if (!cue) continue;
        EXPECT_EQ(g.avatar.step_side, -1.0f);
        EXPECT_NEAR(cue->volume, c.volume, 1e-3f);
        EXPECT_GT(cue->position[2], g.player.position.z);  // behind the feet (facing −z)
    }
}

// High fall keeps below y = 40000 too: in the sky site's column (never space flight) far above
// the site, rising fast.
TEST_F(LocomotionEdges, HighFallStopsAtTheTopOfTheSky) {
    Game g = edge_game(*fresh_, {2600.5f, 39999.5f, -3399.5f});
    g.player.velocity = {0.0f, 100.0f, 0.0f};
    edge_move(g, *world_, edge_keys(0, 0));
    EXPECT_FALSE(g.avatar.weightless);
    EXPECT_FLOAT_EQ(g.player.position.y, 40000.0f);
    EXPECT_FLOAT_EQ(g.player.velocity.y, 100.0f);  // no gravity or drag this high
}

}  // namespace
}  // namespace mf::game
