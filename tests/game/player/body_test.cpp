// The player's body on a scripted world: collision, rays, the water probe, damage and falls,
// every movement mode, decks, hazards, trips and the beast population.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/num.h"
#include "game/avatar/avatar.h"
#include "game/avatar/condition/on_foot.h"
#include "game/avatar/motion/decks.h"
#include "game/avatar/motion/locomotion_parts.h"
#include "game/avatar/travel/placement.h"
#include "game/avatar/travel/travel.h"
#include "game/core/sight/body_box.h"
#include "game/core/sight/world_probes.h"
#include "game/creatures/beasts/beast_regions.h"
#include "game/game.h"
#include "game/new_game.h"
#include "game/records/saved/player_values.h"
#include "game/records/text.h"
#include "game/spacecraft/flight/craft.h"
#include "game/spacecraft/layout/rocket_pick.h"
#include "game/tick.h"
#include "game/tick_rows.h"
#include "game_test_world.h"
#include "world/biomes/ground_props.h"
#include "world/gen/column/chunk_gen.h"
#include "world/gen/decor/cave_props.h"
#include "world/gen/waters/sea_decor.h"
#include "world/seeds/world_kind.h"
#include "world/stream/edits/floor.h"
#include "world/stream/feeds/cave_prop_feed.h"
#include "world/stream/world_state.h"
#include "world/towns/block_shape.h"
#include "world/trees/tree_models.h"
#include "world/trees/tree_size.h"

namespace mf::game {
namespace {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using testing::make_test_world;
using testing::respawn_game;

constexpr float kX = kAreaX + 0.5f;
constexpr float kY = static_cast<float>(kAreaY);
constexpr float kZ = kAreaZ + 0.5f;

// A stone floor around the test area's centre, top at kAreaY.
void floor_at(world::World& w, int32_t r = 12) {
    fill(w, kAreaX - r, kAreaX + r, kAreaY - 1, kAreaY - 1, kAreaZ - r, kAreaZ + r, world::Block::Stone);
}

Game game_at(world::World& w, glm::vec3 at, GameMode mode = GameMode::Normal) {
    Game g = new_game(w, false);
    g.player.position = g.player.prev_position = at;
    g.player.velocity = glm::vec3(0.0f);
    g.player.yaw = g.player.body_yaw = 0.0f;  // facing -z
    g.player.pitch = 0.0f;
    g.player.mode = mode;
    g.creatures.hostiles.clear();
    g.events.sounds.clear();
    return g;
}

FrameInput keys(float strafe, float forward, bool jump = false, bool crouch = false, bool sprint = false) {
    FrameInput in;
    in.look_applied = 1;
    in.move = {strafe, forward};
    in.thrust_key = jump ? 1 : 0;
    in.chute_key = crouch ? 1 : 0;
    in.sprint_key = sprint ? 1 : 0;
    return in;
}

void step(Game& g, world::World& w, FrameInput in, int ticks = 1) {
    for (int i = 0; i < ticks; ++i) {
        FrameInput copy = in;
        game_tick(g, w, copy);
    }
}

const SoundCue* find_cue(const Game& g, std::string_view name) {
    for (const SoundCue& c : g.events.sounds)
        if (c.name == name) return &c;
    return nullptr;
}

int count_cues(const Game& g, std::string_view name) {
    return static_cast<int>(std::count_if(g.events.sounds.begin(), g.events.sounds.end(),
                                          [&](const SoundCue& c) { return c.name == name; }));
}

void set_difficulty(uint64_t seed, world::Difficulty difficulty) {
    world::GeneratorOptions options;
    options.difficulty = difficulty;
    world::register_world_settings(seed, options);
}

// ---- Block collision and rays ----

TEST(BodyCollision, AxisMovesStopAtFacesByBisection) {
    world::World w = make_test_world();
    fill(w, kAreaX + 2, kAreaX + 2, kAreaY, kAreaY + 3, kAreaZ - 2, kAreaZ + 2, world::Block::Stone);
    // A tiny step does nothing, even inside a block.
    glm::vec3 inside{kAreaX + 2.5f, kY, kZ};
    EXPECT_FALSE(move_body_axis(0.28f, 1.78f, w, inside, 0, 0.0004f));
    EXPECT_EQ(inside.x, kAreaX + 2.5f);
    // Every fraction above 0.3 blocked, every fraction up to 0.3 free: 76/256 of the step.
    const float delta = 1.0f;
    glm::vec3 p{kAreaX + 2.0f - 0.28f - 0.3f * delta - 0.0004f, kY, kZ};
    const glm::vec3 start = p;
    EXPECT_TRUE(move_body_axis(0.28f, 1.78f, w, p, 0, delta));
    EXPECT_NEAR(p.x - start.x, 76.0f / 256.0f * delta, 1e-4f);
    EXPECT_EQ(p.y, start.y);
    EXPECT_EQ(p.z, start.z);
    // Free up to 0.302 of the step: eight halvings reach 77/256 (seven would stop at 76/256).
    glm::vec3 r{kAreaX + 2.0f - 0.28f - 0.302f * delta - 0.0004f, kY, kZ};
    const float r0 = r.x;
    EXPECT_TRUE(move_body_axis(0.28f, 1.78f, w, r, 0, delta));
    EXPECT_NEAR(r.x - r0, 77.0f / 256.0f * delta, 1e-4f);
    // A free step is taken whole.
    glm::vec3 q{kX, kY, kZ};
    EXPECT_FALSE(move_body_axis(0.28f, 1.78f, w, q, 2, -0.4f));
    EXPECT_FLOAT_EQ(q.z, kZ - 0.4f);
    // A cube exactly on a cell's centre with half size 0.5 tests that cell alone.
    EXPECT_TRUE(cube_hits_solid(w, {kAreaX + 2.5f, kY + 0.5f, kZ}, 0.5f));
    EXPECT_FALSE(cube_hits_solid(w, {kAreaX + 1.5f, kY + 0.5f, kZ}, 0.5f));
}

TEST(BodyCollision, RunningIntoWallsNeverEntersThem) {
    world::World w = make_test_world();
    floor_at(w);
    // Walls on two sides and a corner.
    fill(w, kAreaX - 6, kAreaX + 6, kAreaY, kAreaY + 3, kAreaZ - 4, kAreaZ - 4, world::Block::Stone);
    fill(w, kAreaX + 3, kAreaX + 3, kAreaY, kAreaY + 3, kAreaZ - 6, kAreaZ + 6, world::Block::Stone);
    for (const auto [strafe, forward] :
         {std::pair{0.0f, 1.0f}, std::pair{1.0f, 0.0f}, std::pair{1.0f, 1.0f}}) {
        Game g = game_at(w, {kX, kY, kZ});
        for (int t = 0; t < 180; ++t) {
            step(g, w, keys(strafe, forward, false, false, true));
            ASSERT_FALSE(box_hits_solid(kPlayerHalfWidth, kPlayerHeight, w, g.player.position)) << t;
            ASSERT_GE(g.player.position.y, kY - 0.001f);
        }
        if (forward > 0.0f) EXPECT_NEAR(g.player.position.z, kAreaZ - 3 + 0.28f, 0.06f);
        if (strafe > 0.0f) EXPECT_NEAR(g.player.position.x, kAreaX + 3 - 0.28f, 0.06f);
        EXPECT_TRUE(g.player.grounded);
    }
}

TEST(BodyCollision, TallWideFloorCavePropsBlockTheBody) {
    world::World w = make_test_world();
    floor_at(w);
    // A prop centred 1.5 ahead along +x, base on the floor.
    auto prop = [](float height, float half_width, bool ceiling, bool present, float base = kY) {
        world::StandingProp p;
        p.cell = {kAreaX + 1, kAreaY, kAreaZ};
        p.position = {kX + 1.5f, base, kZ};
        p.height = height;
        p.half_width = half_width;
        p.half_x = p.half_z = half_width;
        p.scale = 1.0f;
        p.ceiling = ceiling;
        p.present = present;
        return p;
    };
    struct Case {
        const char* what;
        world::StandingProp prop;
        glm::vec3 feet;
        bool blocks;
    };
    // Its blocking box spans x 1.5 ± 0.8 · 0.4 and y from 0.02 to 0.92 · 1.2 above its base.
    const Case cases[] = {
        {"touching its side", prop(1.2f, 0.4f, false, true), {kX + 1.5f - 0.32f - 0.27f, kY, kZ}, true},
        {"short of its side", prop(1.2f, 0.4f, false, true), {kX + 1.5f - 0.32f - 0.29f, kY, kZ}, false},
        {"standing over its top", prop(1.2f, 0.4f, false, true), {kX + 1.5f, kY + 1.11f, kZ}, false},
        {"just under its top", prop(1.2f, 0.4f, false, true), {kX + 1.5f, kY + 1.09f, kZ}, true},
        {"head under its raised base", prop(1.2f, 0.4f, false, true, kY + 1.77f), {kX + 1.5f, kY, kZ}, false},
        {"head into its raised base", prop(1.2f, 0.4f, false, true, kY + 1.75f), {kX + 1.5f, kY, kZ}, true},
        {"a short prop", prop(0.7f, 0.4f, false, true), {kX + 1.5f, kY, kZ}, false},
        {"a slim prop", prop(1.2f, 0.22f, false, true), {kX + 1.5f, kY, kZ}, false},
        {"a ceiling prop", prop(1.2f, 0.4f, true, true), {kX + 1.5f, kY, kZ}, false},
        {"a broken prop", prop(1.2f, 0.4f, false, false), {kX + 1.5f, kY, kZ}, false},
    };
    for (const Case& c : cases) {
        state_of(w).cave_props.cells.clear();
        state_of(w).cave_props.cells[c.prop.cell] = c.prop;
        EXPECT_EQ(box_hits_solid(kPlayerHalfWidth, kPlayerHeight, w, c.feet), c.blocks) << c.what;
    }
    // Walking into it stops at its side.
    state_of(w).cave_props.cells.clear();
    state_of(w).cave_props.cells[{kAreaX + 1, kAreaY, kAreaZ}] = prop(1.2f, 0.4f, false, true);
    Game g = game_at(w, {kX, kY, kZ});
    step(g, w, keys(1.0f, 0.0f), 90);
    EXPECT_NEAR(g.player.position.x, kX + 1.5f - 0.32f - 0.28f, 0.01f);
}

TEST(BodyCollision, ACavePropBlocksByItsFootprintTurnedByItsYaw) {
    world::World w = make_test_world();
    floor_at(w);
    // A long prop 1.5 ahead along +x: half extents 1.0 along its own x and 0.3 along its own z,
    // so 0.8 and 0.24 of blocking footprint at scale 1. The body's box reaches 0.28 from its feet.
    auto prop = [](float yaw, float scale = 1.0f, float half_z = 0.3f) {
        world::StandingProp p;
        p.cell = {kAreaX + 1, kAreaY, kAreaZ};
        p.position = {kX + 1.5f, kY, kZ};
        p.height = 1.2f;
        p.half_x = 1.0f;
        p.half_z = half_z;
        p.half_width = std::min(p.half_x, p.half_z);
        p.yaw = yaw;
        p.scale = scale;
        return p;
    };
    const float quarter = base::kPi / 2.0f, eighth = base::kPi / 4.0f;
    const float diagonal = (0.8f + 0.24f) * std::sqrt(0.5f);
    struct Case {
        const char* what;
        world::StandingProp prop;
        glm::vec2 offset;  // feet from the prop's centre, x and z
        bool blocks;
    } cases[] = {
        {"along its length, touching", prop(0.0f), {-0.8f - 0.27f, 0}, true},
        {"along its length, short", prop(0.0f), {-0.8f - 0.29f, 0}, false},
        {"across it, touching", prop(0.0f), {0, -0.24f - 0.27f}, true},
        {"across it, short", prop(0.0f), {0, -0.24f - 0.29f}, false},
        {"turned a quarter, its width ahead", prop(quarter), {-0.24f - 0.27f, 0}, true},
        {"turned a quarter, short of its width", prop(quarter), {-0.24f - 0.29f, 0}, false},
        {"turned a quarter, its length aside", prop(quarter), {0, -0.8f - 0.27f}, true},
        {"turned an eighth, touching", prop(eighth), {-diagonal - 0.27f, 0}, true},
        {"turned an eighth, short", prop(eighth), {-diagonal - 0.29f, 0}, false},
        {"twice the size", prop(0.0f, 2.0f), {-1.6f - 0.27f, 0}, true},
        {"twice the size, short", prop(0.0f, 2.0f), {-1.6f - 0.29f, 0}, false},
        {"long but slim on its narrow side", prop(0.0f, 1.0f, 0.22f), {0, 0}, false},
    };
    for (const Case& c : cases) {
        state_of(w).cave_props.cells.clear();
        state_of(w).cave_props.cells[c.prop.cell] = c.prop;
        const glm::vec3 feet{kX + 1.5f + c.offset.x, kY, kZ + c.offset.y};
        EXPECT_EQ(box_hits_solid(kPlayerHalfWidth, kPlayerHeight, w, feet), c.blocks) << c.what;
    }

    // The streamed prop hands its yaw and both extents to the store.
    const auto& catalogue = world::cave_prop_catalogue();
    const auto entry = std::find_if(catalogue.begin(), catalogue.end(), [](const world::CavePropEntry& e) {
        return !e.ceiling && e.half_x != e.half_z;
    });
    ASSERT_NE(entry, catalogue.end());
    world::CaveProp streamed;
    streamed.entry = uint32_t(entry - catalogue.begin());
    streamed.yaw = 0.7f;
    const world::StandingProp held = world::standing_view(streamed);
    EXPECT_EQ(held.half_x, entry->half_x);
    EXPECT_EQ(held.half_z, entry->half_z);
    EXPECT_EQ(held.half_width, std::min(entry->half_x, entry->half_z));
    EXPECT_EQ(held.yaw, 0.7f);
}

// A standing tree's trunk is an upright cylinder from 0.2 below its foot to its trunk's height.
TEST(BodyCollision, TreeTrunksBlockTheBody) {
    world::World w = make_test_world();
    floor_at(w);
    const float foot = kY + 10.0f;  // in the air, clear of the floor
    world::PlacedTree t;
    t.cell_x = kAreaX + 2;
    t.cell_z = kAreaZ;
    t.x = kX + 2.0f;
    t.y = foot;
    t.z = kZ;
    t.species = 0;
    t.size_class = 0;
    const world::TreeModel& row = world::tree_model(0);
    const world::TreeSizeRow& size = world::tree_size_row(0);
    const float r = row.trunk_half * size.width, top = foot + row.trunk_height * size.height;
    state_of(w).trees.standing = {t};
    const float touching = t.x - r - kPlayerHalfWidth;  // the box's side on the trunk's surface
    struct Case {
        const char* what;
        glm::vec3 feet;
        bool blocks;
    } cases[] = {
        {"overlapping the side by 0.01", {touching + 0.01f, foot + 0.1f, kZ}, true},
        {"0.01 short of the side", {touching - 0.01f, foot + 0.1f, kZ}, false},
        {"past the corner, out of reach", {touching + 0.01f, foot + 0.1f, kZ + r + kPlayerHalfWidth}, false},
        {"just under the trunk's top", {touching + 0.01f, top - 0.01f, kZ}, true},
        {"on the trunk's top", {touching + 0.01f, top + 0.01f, kZ}, false},
        {"head 0.1 under the foot", {touching + 0.01f, foot - kPlayerHeight - 0.1f, kZ}, true},
        {"head 0.25 under the foot", {touching + 0.01f, foot - kPlayerHeight - 0.25f, kZ}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(box_hits_solid(kPlayerHalfWidth, kPlayerHeight, w, c.feet), c.blocks) << c.what;
    // Walking into a trunk on the floor stops at its side.
    state_of(w).trees.standing.front().y = kY;
    Game g = game_at(w, {kX, kY, kZ});
    step(g, w, keys(1.0f, 0.0f), 90);
    EXPECT_NEAR(g.player.position.x, t.x - r - kPlayerHalfWidth, 0.01f);
}

// The decoration blocks bodies by its own rules: ground props by their turned footprint at 0.85
// and 0.92 of their height, sea props by the bounding square of theirs at 0.75.
TEST(BodyCollision, GroundAndSeaPropsBlockTheBoxByTheirFootprints) {
    world::World w = make_test_world();
    const auto& sizes = world::ground_prop_sizes();
    uint16_t kind = 0;
    while (!(sizes[kind].half_x > 0.2f && sizes[kind].half_z > 0.2f && sizes[kind].top > 0.3f))
        ++kind;
    const world::GroundPropSize& size = sizes[kind];
    world::GroundProp prop;
    prop.x = 10.0f;
    prop.y = 50.0f;
    prop.z = 20.0f;
    prop.scale = 1.2f;
    prop.kind = kind;
    const float ex = size.half_x * 1.2f * 0.85f, ez = size.half_z * 1.2f * 0.85f;
    const float top = 50.0f + size.top * 1.2f * 0.92f;
    // A 0.4-wide box of height 1 beside the prop on +x, `gap` from its side.
    const auto beside = [&](float gap, float y0, float y1, float dz = 0.0f) {
        return std::pair{std::array<float, 3>{10.0f + ex + gap, y0, 20.0f - 0.2f + dz},
                         std::array<float, 3>{10.0f + ex + gap + 0.4f, y1, 20.0f + 0.2f + dz}};
    };
    EXPECT_FALSE(
        box_hits_props_or_trees(w, beside(-0.01f, 50.0f, 51.0f).first, beside(-0.01f, 50.0f, 51.0f).second))
        << "no props listed";
    state_of(w).ground_prop_cells.solid_props = {prop};
    struct Case {
        const char* what;
        std::pair<std::array<float, 3>, std::array<float, 3>> box;
        bool hits;
    } cases[] = {
        {"overlapping the side by 0.01", beside(-0.01f, 50.0f, 51.0f), true},
        {"edge to edge", beside(0.0f, 50.0f, 51.0f), false},
        {"resting on its top", beside(-0.01f, top, top + 1.0f), false},
        {"just under its top", beside(-0.01f, top - 0.01f, top + 1.0f), true},
        {"its top 0.02 over the base", beside(-0.01f, 49.0f, 50.02f), false},
        {"its top 0.03 over the base", beside(-0.01f, 49.0f, 50.03f), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(box_hits_props_or_trees(w, c.box.first, c.box.second), c.hits) << c.what;
    // A box over the footprint's corner hits; turned by 45°, the footprint leaves that corner free.
    const auto corner = beside(-0.05f, 50.0f, 51.0f, ez - 0.05f + 0.2f);
    EXPECT_TRUE(box_hits_props_or_trees(w, corner.first, corner.second));
    state_of(w).ground_prop_cells.solid_props.front().yaw = base::kQuarterPi;
    ASSERT_GE((ex + ez - 0.1f) * 0.70710677f, ez) << "the corner must lie past the turned footprint";
    EXPECT_FALSE(box_hits_props_or_trees(w, corner.first, corner.second));
    // The longest prop turned by 45° lies along its own axis, x turned to (cos, −sin) and z
    // to (sin, cos): a small box near its far end hits, the same point for the opposite turn does not.
    uint16_t longest = 0;
    const auto ratio = [&](uint16_t k) {
        const float lo = std::min(sizes[k].half_x, sizes[k].half_z),
                    hi = std::max(sizes[k].half_x, sizes[k].half_z);
        return sizes[k].top > 0.1f && lo > 0.0f ? hi / lo : 0.0f;
    };
    for (uint16_t k = 0; k < sizes.size(); ++k)
        if (ratio(k) > ratio(longest)) longest = k;
    ASSERT_GE(ratio(longest), 1.5f);
    const bool along_x = sizes[longest].half_x > sizes[longest].half_z;
    world::GroundProp log = prop;
    log.kind = longest;
    log.scale = 1.0f;
    log.yaw = base::kQuarterPi;
    state_of(w).ground_prop_cells.solid_props = {log};
    const float reach = 0.9f * 0.85f * std::max(sizes[longest].half_x, sizes[longest].half_z);
    for (const float turn : {base::kQuarterPi, -base::kQuarterPi}) {
        const float x = 10.0f + reach * (along_x ? std::cos(turn) : std::sin(turn));
        const float z = 20.0f + reach * (along_x ? -std::sin(turn) : std::cos(turn));
        EXPECT_EQ(box_hits_props_or_trees(w, {x - 0.02f, 50.0f, z - 0.02f}, {x + 0.02f, 50.5f, z + 0.02f}),
                  turn > 0.0f)
            << turn;
    }
    state_of(w).ground_prop_cells.solid_props.clear();

    // A sea prop turned by 45° blocks over its bounding square: a box at the square's corner hits.
    const auto& catalogue = world::sea_decor_catalogue();
    uint32_t entry = 0;
    while (!(catalogue[entry].half_x > 0.2f && catalogue[entry].top > 0.3f))
        ++entry;
    world::SeaDecor sea;
    sea.entry = entry;
    sea.x = 30.0f;
    sea.y = 10.0f;
    sea.z = 30.0f;
    sea.yaw = base::kQuarterPi;
    state_of(w).sea_decor.solid_props = {sea};
    const world::SeaDecorEntry& e = catalogue[entry];
    const float a = (e.half_x + e.half_z) * 0.75f * 0.70710677f;  // the square's half side
    const std::array<float, 3> lo{30.0f + a - 0.05f, 10.0f, 30.0f + a - 0.05f};
    EXPECT_TRUE(box_hits_props_or_trees(w, lo, {lo[0] + 0.3f, 11.0f, lo[2] + 0.3f}));
    const std::array<float, 3> out{30.0f + a + 0.01f, 10.0f, 30.0f};
    EXPECT_FALSE(box_hits_props_or_trees(w, out, {out[0] + 0.3f, 11.0f, out[2] + 0.3f}));
    EXPECT_FALSE(box_hits_props_or_trees(w, {lo[0], 10.0f + e.top * 0.9f, lo[2]},
                                         {lo[0] + 0.3f, 12.0f + e.top, lo[2] + 0.3f}))
        << "above the prop";
}

TEST(BodyCollision, BlockRayCasesAsATable) {
    world::World w = make_test_world();
    const int32_t x = kAreaX, y = kAreaY, z = kAreaZ;
    fill(w, x, x, y + 4, y + 4, z, z, world::Block::Stone);            // ground under the ray
    fill(w, x + 3, x + 3, y + 10, y + 10, z, z, world::Block::Stone);  // a block 3 ahead along x
    fill(w, x + 1, x + 2, y + 10, y + 10, z, z, world::Block::Water);
    fill(w, x + 1, x + 1, y + 11, y + 11, z, z, world::Block::Ladder);
    const glm::vec3 o{x + 0.0f, y + 10.5f, z + 0.5f};
    struct Case {
        const char* what;
        glm::vec3 origin, dir;
        float max;
        uint32_t hit;
        std::array<int32_t, 3> cell, normal;
        float distance;
    };
    const Case cases[] = {
        {"down onto ground",
         {x + 0.5f, y + 10.5f, z + 0.5f},
         {0, -1, 0},
         20.0f,
         1,
         {x, y + 4, z},
         {0, 1, 0},
         5.5f},
        {"start inside a block",
         {x + 0.5f, y + 4.5f, z + 0.5f},
         {0, -1, 0},
         2.0f,
         1,
         {x, y + 4, z},
         {0, 0, 0},
         0.0f},
        {"short direction", {x + 0.5f, y + 10.5f, z + 0.5f}, {0, -0.894f, 0}, 20.0f, 0, {}, {}, 0.0f},
        {"through water to the block", o, {1, 0, 0}, 3.0f, 1, {x + 3, y + 10, z}, {-1, 0, 0}, 3.0f},
        {"entered at the limit",
         o + glm::vec3(0.0f, 0.0f, 0.0f),
         {1, 0, 0},
         3.0f,
         1,
         {x + 3, y + 10, z},
         {-1, 0, 0},
         3.0f},
        {"just past the limit", o - glm::vec3(0.01f, 0.0f, 0.0f), {1, 0, 0}, 3.0f, 0, {}, {}, 0.0f},
        {"through a ladder", {x + 0.5f, y + 11.5f, z + 0.5f}, {1, 0, 0}, 5.0f, 0, {}, {}, 0.0f},
        {"zero distance", o, {1, 0, 0}, 0.0f, 0, {}, {}, 0.0f},
        {"NaN distance", o, {1, 0, 0}, std::nanf(""), 0, {}, {}, 0.0f},
    };
    for (const Case& c : cases) {
        const BlockRayHit r = cast_block_ray(w, c.origin, c.dir, c.max);
        EXPECT_EQ(r.hit, c.hit) << c.what;
        if (!c.hit || !r.hit) continue;
        EXPECT_EQ(r.cell, c.cell) << c.what;
        EXPECT_EQ(r.normal, c.normal) << c.what;
        EXPECT_NEAR(r.distance, c.distance, 1e-4f) << c.what;
    }
    // A slab: the ray passes over the bottom half and hits the top of the box.
    world::put_block(w, {x + 6, y + 10, z}, world::Block::Stone, 1);
    const BlockRayHit over = cast_block_ray(w, {x + 4.5f, y + 10.75f, z + 0.5f}, {1, 0, 0}, 5.0f);
    const BlockRayHit down = cast_block_ray(w, {x + 6.5f, y + 12.0f, z + 0.5f}, {0, -1, 0}, 5.0f);
    const world::BlockShape slab = world::block_shape(1);
    if (slab.count == 1 && slab.boxes[0].y1 == 8) {
        EXPECT_FALSE(over.hit);
        ASSERT_TRUE(down.hit);
        EXPECT_NEAR(down.distance, 1.5f, 1e-4f);
        EXPECT_EQ(down.normal, (std::array<int32_t, 3>{0, 1, 0}));
    }
}

// A path is tested along its whole length and at its end, never at its start: a thin post that
// a narrow body overlaps over a stretch of 0.174 is met wherever the path starts, whatever its
// length; the same body passing beside it goes free.
TEST(BodyCollision, APathMeetsAThinPostFromAnyStart) {
    world::World w = make_test_world();
    const world::BlockPos post{kAreaX + 3, kAreaY + 1, kAreaZ};
    world::put_block(w, post, world::Block::Stone, 15);  // a bare post two sixteenths thick
    fill(w, kAreaX + 8, kAreaX + 8, kAreaY + 1, kAreaY + 2, kAreaZ, kAreaZ, world::Block::Stone);
    // Half width 0.025: the box (shrunk by 0.0005 a face) overlaps the post while its feet lie
    // within 0.0245 + 0.0625 of the post's middle line.
    constexpr float kHalf = 0.025f, kHeight = 0.5f;
    const float y = kY + 1.25f;
    for (const float length : {1.0f, 3.0f})
        for (int k = 0; k < 50; ++k) {
            const glm::vec3 a{kAreaX + 2.6f + 0.004f * k, y, kZ};
            SCOPED_TRACE(::testing::Message() << "length " << length << ", start " << a.x - kAreaX);
            EXPECT_FALSE(path_is_free(w, kHalf, kHeight, a, a + glm::vec3(length, 0.0f, 0.0f)));
            EXPECT_TRUE(path_is_free(w, kHalf, kHeight, a + glm::vec3(0.0f, 0.0f, 0.12f),
                                     a + glm::vec3(length, 0.0f, 0.12f)))
                << "beside the post";
        }
    struct Case {
        const char* what;
        float half;
        glm::vec3 from, to;
        bool free;
    };
    // The wall cell spans x + 8 to x + 9.
    const glm::vec3 in_wall{kAreaX + 8.1f, y, kZ}, leaving_wall{kAreaX + 8.95f, y, kZ};
    const glm::vec3 run{3.0f, 0.0f, 0.0f};
    const glm::vec3 before_post{kAreaX + 2.0f, y, kZ};
    const Case cases[] = {
        {"ending just inside a wall", kHalf, in_wall - glm::vec3(2.0f, 0.0f, 0.0f), in_wall, false},
        {"starting inside a wall and leaving it", kHalf, leaving_wall,
         leaving_wall + glm::vec3(2.0f, 0.0f, 0.0f), true},
        // The player's box reaches 0.2795 + 0.0625 to the side of the post's middle line.
        {"a player's body brushing the post", kPlayerHalfWidth, before_post + glm::vec3(0.0f, 0.0f, 0.3f),
         before_post + run + glm::vec3(0.0f, 0.0f, 0.3f), false},
        {"a player's body clear of the post", kPlayerHalfWidth, before_post + glm::vec3(0.0f, 0.0f, 0.4f),
         before_post + run + glm::vec3(0.0f, 0.0f, 0.4f), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(path_is_free(w, c.half, kHeight, c.from, c.to), c.free) << c.what;
}

TEST(BodyCollision, ApproachPointAndClearLinesAsATable) {
    world::World w = make_test_world();
    fill(w, kAreaX + 1, kAreaX + 1, kAreaY - 2, kAreaY + 3, kAreaZ - 2, kAreaZ + 2, world::Block::Stone);
    const glm::vec3 eye{kAreaX + 0.5f, kY + 1.5f, kZ};
    struct Case {
        const char* what;
        glm::vec3 from, to, expected;
    };
    const Case cases[] = {
        {"closer than 0.01 gives from", eye, eye + glm::vec3(0.005f, 0, 0), eye},
        {"wall 0.5 ahead stops 0.12 short", eye, eye + glm::vec3(3, 0, 0), eye + glm::vec3(0.38f, 0, 0)},
        {"wall 0.1 ahead still moves 0.035", eye + glm::vec3(0.4f, 0, 0), eye + glm::vec3(3, 0, 0),
         eye + glm::vec3(0.435f, 0, 0)},
        {"open way reaches the target", eye, eye + glm::vec3(-3, 0, 0), eye + glm::vec3(-3, 0, 0)},
        {"straight up, no side rays", eye, eye + glm::vec3(0, 2, 0), eye + glm::vec3(0, 2, 0)},
    };
    for (const Case& c : cases) {
        const glm::vec3 r = approach_point(w, c.from, c.to);
        EXPECT_NEAR(r.x, c.expected.x, 1e-4f) << c.what;
        EXPECT_NEAR(r.y, c.expected.y, 1e-4f) << c.what;
        EXPECT_NEAR(r.z, c.expected.z, 1e-4f) << c.what;
    }
    const glm::vec3 in_block{kAreaX + 1.5f, kY + 0.5f, kZ};
    EXPECT_TRUE(line_is_clear(w, in_block, in_block + glm::vec3(0.0004f, 0, 0)));
    EXPECT_FALSE(line_is_clear(w, eye, eye + glm::vec3(2, 0, 0)));
    EXPECT_TRUE(line_is_clear(w, eye, eye - glm::vec3(2, 0, 0)));
}

// ---- Water probe, fall room, effect queues ----

TEST(BodyWater, ProbeAtTheFeetAsATable) {
    world::World w = make_test_world();
    const int32_t x = kAreaX, y = kAreaY, z = kAreaZ;
    fill(w, x, x, y, y + 3, z, z, world::Block::Water);      // a column of four
    fill(w, x + 2, x + 2, y, y, z, z, world::Block::Water);  // one cell under air
    fill(w, x + 4, x + 4, y, y, z, z, world::Block::Water);  // one cell under stone
    fill(w, x + 4, x + 4, y + 1, y + 1, z, z, world::Block::Stone);
    struct Case {
        const char* what;
        int32_t dx;
        uint8_t in_water;
        uint32_t found;
        float height;
    };
    const Case cases[] = {{"deep column", 0, 1, 0, 0.0f},
                          {"open surface", 2, 1, 1, static_cast<float>(y + 1)},
                          {"under a solid block", 4, 1, 0, 0.0f},
                          {"dry cell", 6, 0, 0, 0.0f}};
    for (const Case& c : cases) {
        const WaterSurface s = probe_water_surface(w, {x + c.dx + 0.5f, y + 0.0f, z + 0.5f}, true);
        EXPECT_EQ(s.in_water, c.in_water) << c.what;
        EXPECT_EQ(s.found, c.found) << c.what;
        EXPECT_EQ(s.flag, 1) << c.what;
        if (c.found) EXPECT_NEAR(s.height, c.height, 1e-4f) << c.what;
    }
}

TEST(BodyFall, RoomSweepPicksTheOpenestHeading) {
    world::World w = make_test_world();
    const glm::vec3 p{kX, kY, kZ};
    PlayerFall open;
    open.heading = 0.0f;
    open.side = 1.0f;
    open.forward = 1;
    sweep_fall_room(open, w, p);
    EXPECT_TRUE(open.prepared);
    EXPECT_EQ(open.heading, 0.0f);
    EXPECT_FLOAT_EQ(open.room, 1.0f);
    // A post 0.5 ahead (toward -z) only: the first side candidate clears it.
    fill(w, kAreaX, kAreaX, kAreaY, kAreaY + 1, kAreaZ - 1, kAreaZ - 1, world::Block::Stone);
    PlayerFall front = open;
    front.prepared = 0;
    front.heading = 0.0f;
    sweep_fall_room(front, w, p + glm::vec3(0.6f, 0.0f, 0.0f));
    EXPECT_NEAR(front.heading, 0.36f, 1e-5f);
    EXPECT_FLOAT_EQ(front.room, 1.0f);
    // Blocks on every side hit at once: the first candidate stays, with no room.
    fill(w, kAreaX - 1, kAreaX + 1, kAreaY, kAreaY + 1, kAreaZ - 1, kAreaZ + 1, world::Block::Stone);
    PlayerFall boxed = open;
    boxed.prepared = 0;
    sweep_fall_room(boxed, w, p);
    EXPECT_EQ(boxed.heading, 0.0f);
    EXPECT_EQ(boxed.room, 0.0f);
    // Swimming and second calls change nothing.
    PlayerFall swim = open;
    swim.prepared = 0;
    swim.swimming = 1;
    swim.room = 0.4f;
    sweep_fall_room(swim, w, p);
    EXPECT_TRUE(swim.prepared);
    EXPECT_EQ(swim.room, 0.4f);
    sweep_fall_room(boxed, w, {kX + 5, kY, kZ});
    EXPECT_EQ(boxed.room, 0.0f);
}

TEST(BodyEffects, DebrisSpinComesFromTheCountAndTheOldestGoes) {
    world::World w = make_test_world();
    Game g = game_at(w, {kX, kY, kZ});
    g.effects.debris.clear();
    spawn_debris_piece(g.effects, {0, 0, 0}, {0, 0, 0}, glm::vec3(0.1f), {1, 1, 1, 1}, 0, 1.0f);
    // n = 0: z = 0x9e3779b97f4a7c2c through the finaliser.
    uint64_t z = 0x9e3779b97f4a7c2cull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    const uint32_t h = static_cast<uint32_t>(z);
    EXPECT_FLOAT_EQ(g.effects.debris[0].spin.x, ((h & 1023) / 511.5f - 1.0f) * 9.0f);
    EXPECT_FLOAT_EQ(g.effects.debris[0].spin.z, (((h >> 20) & 1023) / 511.5f - 1.0f) * 9.0f);
    for (int i = 1; i < 150; ++i)
        spawn_debris_piece(g.effects, {static_cast<float>(i), 0, 0}, {0, 0, 0}, glm::vec3(0.1f), {1, 1, 1, 1},
                           0, 1.0f);
    ASSERT_EQ(g.effects.debris.size(), kMaxDebris);
    EXPECT_EQ(g.effects.debris.front().position.x, 6.0f);
    EXPECT_EQ(g.effects.debris.back().position.x, 149.0f);
}

TEST(BodyEffects, SparksFollowTheTickOfTheClock) {
    const auto first_spark = [](float clock) {
        EffectsState effects;
        spark_burst(effects, clock, {0, 0, 0}, 77, {1, 1, 1, 1}, 4);
        EXPECT_EQ(effects.debris.size(), 4u);
        return effects.debris.front().velocity;
    };
    EXPECT_EQ(first_spark(2.0f), first_spark(2.0f));
    // Three ticks later the burst is another.
    EXPECT_NE(first_spark(2.0f), first_spark(2.05f));
}

// ---- Damage, fall and respawn ----

// A hit the body takes starts the flinch the pose reads (0.24 s), the red flash (1.3 s) and the
// cooldown before the next hit counts (0.55 s); each runs out with the ticks, not sooner or later.
TEST(BodyDamage, AHitsFlinchFlashAndCooldownLastTheirTicks) {
    world::World w = make_test_world(7101);
    Game g = game_at(w, {kX, kY, kZ});
    hurt_player(g, 0.1f, {1.0f, 0.0f, 0.0f});
    ASSERT_FALSE(g.avatar.fallen.has_value());
    struct Timer {
        const char* what;
        const float* value;
        int ticks;  // the first tick after which it reads 0 (1.3 s less 78 float steps of 1/60 is not yet 0)
    };
    const Timer timers[] = {{"flinch", &g.avatar.hurt_timer, 15},
                            {"flash", &g.avatar.hurt_flash, 79},
                            {"cooldown", &g.avatar.hurt_cooldown, 33}};
    for (int tick = 1; tick <= 80; ++tick) {
        on_foot_timers(g.player, g.avatar, false, w);
        for (const Timer& t : timers)
            EXPECT_EQ(*t.value == 0.0f, tick >= t.ticks) << t.what << " at tick " << tick;
    }
}

TEST(BodyDamage, HurtFollowsDifficultyShieldAndCooldown) {
    world::World w = make_test_world(7101);
    struct Case {
        const char* what;
        world::Difficulty difficulty;
        float health, damage, cooldown;
        bool shield;
        float health_after;
        bool fell;
        const char* cue;
        float volume;
    };
    const Case cases[] = {
        {"normal hit empties health", world::Difficulty::Normal, 0.2f, 0.3f, 0.0f, false, 0.0f, true,
         "player_fall", 0.83f},
        {"hard hit takes half again", world::Difficulty::Hard, 1.0f, 0.1f, 0.0f, false, 0.85f, false,
         "player_hurt", 0.6375f},
        {"easy hit takes half", world::Difficulty::Easy, 1.0f, 0.4f, 0.0f, false, 0.8f, false, "player_hurt",
         0.71f},
        {"cooldown blocks", world::Difficulty::Normal, 1.0f, 0.5f, 0.1f, false, 1.0f, false, nullptr, 0.0f},
        {"shield takes it", world::Difficulty::Normal, 1.0f, 0.5f, 0.0f, true, 1.0f, false,
         "gadget_shield_break", 0.8f},
    };
    for (const Case& c : cases) {
        set_difficulty(w.seed(), c.difficulty);
        Game g = game_at(w, {kX, kY, kZ});
        g.player.health = c.health;
        g.avatar.hurt_cooldown = c.cooldown;
        g.gadgets.shield_up = c.shield ? 1 : 0;
        g.gadgets.shield_charge = 0.5f;
        hurt_player(g, c.damage, {1.0f, 0.0f, 0.0f});
        EXPECT_NEAR(g.player.health, c.health_after, 1e-5f) << c.what;
        EXPECT_EQ(g.avatar.fallen.has_value(), c.fell) << c.what;
        if (c.cue) {
            const SoundCue* cue = find_cue(g, c.cue);
            ASSERT_NE(cue, nullptr) << c.what;
            EXPECT_NEAR(cue->volume, c.volume, 1e-4f) << c.what;
        } else {
            EXPECT_TRUE(g.events.sounds.empty()) << c.what;
        }
        if (c.fell) EXPECT_EQ(find_cue(g, "player_hurt"), nullptr) << c.what;
        if (c.shield) {
            EXPECT_FALSE(g.gadgets.shield_up);
            EXPECT_EQ(g.events.chat.back(), "chat.gadget.shield_down");
            EXPECT_FLOAT_EQ(g.avatar.hurt_cooldown, 0.3f);
        }
    }
    set_difficulty(w.seed(), world::Difficulty::Normal);
    // Dreamer mode takes nothing; a fall without a direction uses the body's facing.
    Game d = game_at(w, {kX, kY, kZ}, GameMode::Dreamer);
    hurt_player(d, 5.0f, {0, 0, 0});
    EXPECT_EQ(d.player.health, 1.0f);
    Game f = game_at(w, {kX, kY, kZ});
    f.player.body_yaw = 1.0f;
    begin_player_fall(f, 0.0f, 0.0f);
    ASSERT_TRUE(f.avatar.fallen);
    EXPECT_NEAR(std::remainder(f.avatar.fallen->heading - 1.0f, base::kTwoPi), 0.0f, 1e-5f);
    EXPECT_EQ(f.avatar.fallen->start_heading, 1.0f);
    // After the respawn, a hit within 1.5 s does nothing.
    respawn_game(f, w);
    EXPECT_EQ(f.player.health, 1.0f);
    hurt_player(f, 0.5f, {0, 0, 1});
    EXPECT_EQ(f.player.health, 1.0f);
    EXPECT_NE(find_cue(f, "respawn"), nullptr);
}

// The hurt and fall cries come from the head, 1.43 over the feet, and the respawn chime from 1.15
// over the new spot, which stands the player up again at an eye height of 1.61. The hurt cry and
// the chime play at pitch 1, the fall cry at 0.88 with the eye under water and at 1 otherwise.
TEST(BodyDamage, CriesComeFromTheHeadAtTheirPitches) {
    world::World w = make_test_world(7101);
    floor_at(w);
    const glm::vec3 at{kX, kY, kZ};
    Game hurt = game_at(w, at);
    hurt_player(hurt, 0.1f, {1.0f, 0.0f, 0.0f});
    const SoundCue* cry = find_cue(hurt, "player_hurt");
    ASSERT_NE(cry, nullptr);
    EXPECT_EQ(cry->position, at + glm::vec3(0.0f, 1.43f, 0.0f));
    EXPECT_EQ(cry->pitch, 1.0f);
    for (const bool under : {false, true}) {
        Game g = game_at(w, at);
        g.player.head_under = under ? 1 : 0;
        begin_player_fall(g, 1.0f, 0.0f);
        const SoundCue* fall = find_cue(g, "player_fall");
        ASSERT_NE(fall, nullptr) << under;
        EXPECT_EQ(fall->position, at + glm::vec3(0.0f, 1.43f, 0.0f)) << under;
        EXPECT_EQ(fall->pitch, under ? 0.88f : 1.0f);
    }
    Game back = game_at(w, at);
    back.player.eye_height = 0.9f;
    respawn_game(back, w);
    EXPECT_EQ(back.player.eye_height, 1.61f);
    const SoundCue* chime = find_cue(back, "respawn");
    ASSERT_NE(chime, nullptr);
    EXPECT_EQ(chime->position, back.player.position + glm::vec3(0.0f, 1.15f, 0.0f));
    EXPECT_NEAR(chime->volume, 0.72f, 1e-6f);
    EXPECT_EQ(chime->pitch, 1.0f);
}

// In first person the camera is the eye; behind the player it stands 3.5 back along the view and
// in front 3.5 ahead of it, unless blocks keep it within 0.67 of the eye.
TEST(BodyView, TheCameraStandsAtTheEyeOrThreeAndAHalfAlongTheView) {
    world::World w = make_test_world(7101);
    floor_at(w);
    Game g = game_at(w, {kX, kY, kZ});
    g.player.camera_mode = 0;
    const glm::vec3 eye = camera_point(g.player, w);
    g.player.camera_mode = 1;
    EXPECT_LT(glm::distance(camera_point(g.player, w), eye + glm::vec3(0.0f, 0.0f, 3.5f)), 1e-4f);
    g.player.camera_mode = 2;
    EXPECT_LT(glm::distance(camera_point(g.player, w), eye + glm::vec3(0.0f, 0.0f, -3.5f)), 1e-4f);
    // A wall right behind the head.
    fill(w, kAreaX - 2, kAreaX + 2, kAreaY, kAreaY + 3, kAreaZ + 1, kAreaZ + 1, world::Block::Stone);
    g.player.camera_mode = 1;
    EXPECT_EQ(camera_point(g.player, w), eye);
}

// The fallen body's points lie along its heading, flat on the ground: the head, chest and hips
// on one line from the feet, the two hands level with the chest, 0.4 to either side across it.
TEST(BodyDamage, TheFallenBodysPointsLieAlongItsHeading) {
    Player player;
    player.position = {1.0f, 10.0f, -2.0f};
    for (const float heading : {0.0f, 1.0f, -2.5f})
        for (const uint8_t forward : {uint8_t{0}, uint8_t{1}}) {
            SCOPED_TRACE(::testing::Message() << heading << (forward ? " forward" : " backward"));
            PlayerFall fall;
            fall.heading = heading;
            fall.forward = forward;
            const auto p = fall_body_points(player, fall);
            const glm::vec3 line = p[0] - p[2], across = p[3] - p[1];
            EXPECT_LT(glm::length(glm::cross(p[1] - p[2], line)), 1e-5f);
            EXPECT_NEAR(line.y, 0.0f, 1e-6f);
            EXPECT_NEAR(glm::length(across), 0.4f, 1e-5f);
            EXPECT_LT(glm::length(across + (p[4] - p[1])), 1e-5f);
            EXPECT_NEAR(across.y, 0.0f, 1e-6f);
            EXPECT_NEAR(glm::dot(across, line), 0.0f, 1e-5f);
        }
}

// The free spawn spot: the spawn point itself where the body fits; else the first free cell
// around its column that a body can stand on; else the spawn raised by the first whole number of
// blocks (up to 60) that clears; else the spawn point as it was.
TEST(BodyPlacement, TheFreeSpawnSpotIsTheSpawnACellNearOrTheSpawnRaised) {
    // The test area's empty chunks keep no heights of their own: the ring search stands bodies on
    // the world's generated heights, so the scenes are built there.
    const int32_t h = world::world_height_at(make_test_world(7121), kAreaX, kAreaZ);
    const glm::vec3 spawn{kAreaX + 0.3f, static_cast<float>(h), kAreaZ + 0.7f};
    struct Case {
        const char* what;
        int32_t stone_top;              // stone fills the 13 × 13 columns around the spawn's up to h + this
        bool water_over;                // a layer of water lies over that stone
        int32_t pillar;                 // blocks of stone stacked on the spawn's own cell
        std::optional<glm::vec3> spot;  // none: the cell the ring search finds
    };
    const Case cases[] = {
        {"standing free", -1, false, 0, spawn},
        {"inside a pillar on a floor", -1, false, 2, std::nullopt},
        // Water tops every column within the rings: no cell to stand on, so the body rises.
        {"buried under a flooded floor", 3, true, 0, spawn + glm::vec3(0.0f, 4.0f, 0.0f)},
        {"a block under a flooded floor", 0, true, 0, spawn + glm::vec3(0.0f, 1.0f, 0.0f)},
        {"cleared by the 60th block", 59, true, 0, spawn + glm::vec3(0.0f, 60.0f, 0.0f)},
        {"buried deeper than 60", 70, true, 0, spawn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world::World w = make_test_world(7121);
        state_of(w).spawn_point = {spawn.x, spawn.y, spawn.z};
        fill(w, kAreaX - 6, kAreaX + 6, h - 1, h + c.stone_top, kAreaZ - 6, kAreaZ + 6, world::Block::Stone);
        if (c.water_over)
            fill(w, kAreaX - 6, kAreaX + 6, h + c.stone_top + 1, h + c.stone_top + 1, kAreaZ - 6, kAreaZ + 6,
                 world::Block::Water);
        if (c.pillar > 0) fill(w, kAreaX, kAreaX, h, h + c.pillar - 1, kAreaZ, kAreaZ, world::Block::Stone);
        glm::vec3 want = spawn;
        if (c.spot) {
            want = *c.spot;
        } else {
            const auto cell = find_free_cell_near(w, kPlayerHalfWidth, kPlayerHeight, kAreaX, kAreaZ);
            ASSERT_TRUE(cell);
            want = *cell;
        }
        const glm::vec3 got = find_free_spot(w);
        EXPECT_LT(glm::distance(got, want), 1e-5f) << got.x << " " << got.y << " " << got.z;
    }
}

// The body falls by each world's pull: 18.4 at home and in Hell, 2.944 on the Moon, and on a planet
// its share of the home world's (Dunmar 0.38).
TEST(BodyPlacement, EachWorldPullsTheBodyByItsOwnGravity) {
    using K = world::WorldKind;
    world::World w = make_test_world();
    for (const auto& [kind, gravity] :
         {std::pair{K::Islands, 18.4f}, std::pair{K::Biomes, 18.4f}, std::pair{K::Hell, 18.4f},
          std::pair{K::Moon, 2.944f}, std::pair{world::planet_world_kind(3), 0.38f * 18.4f}}) {
        state_of(w).kind = kind;
        EXPECT_NEAR(place_gravity(w), gravity, 1e-5f) << int(kind);
    }
}

// A fall and a respawn put down every transient action, the hands' and the worn gadgets' as well as
// the body's (the hook's line goes without its release sound); a fall clears the aim and a respawn
// leaves the rides.
TEST(BodyDamage, FallAndRespawnPutEveryActionDown) {
    world::World w = make_test_world(7107);
    floor_at(w);
    for (const bool respawn : {false, true}) {
        Game g = game_at(w, {kX, kY, kZ});
        g.hands.use_target = 4;
        g.hands.use_progress = 9;
        g.hands.melee_swing.item = 5;
        g.hands.queued_swing = 1;
        g.hands.swing_cooldown = 0.4f;
        g.hands.throw_item = 3;
        g.hands.throw_time = 0.2f;
        g.hands.guarding = 1;
        g.hands.guard_time = 0.5f;
        g.aim.state = 0;
        g.aim.target_kind = 2;
        g.avatar.use_gesture = 1;
        g.avatar.gliding = 1;
        g.gadgets.jetpack_on = 1;
        g.gadgets.grapple.state = 0;
        g.avatar.hang = LedgeHang{};
        g.events.sounds.clear();
        if (respawn) {
            g.ships.riding_boat = 0;
            g.vehicles.vehicle_seat = std::pair<uint32_t, uint32_t>{0, 0};
            respawn_game(g, w);
            EXPECT_FALSE(g.ships.riding_boat);
            EXPECT_FALSE(g.vehicles.vehicle_seat);
        } else {
            begin_player_fall(g, 1.0f, 0.0f);
            ASSERT_TRUE(g.avatar.fallen);
            EXPECT_EQ(g.aim.state, 2u);
            EXPECT_EQ(g.aim.target_kind, -1);
        }
        const char* what = respawn ? "respawn" : "fall";
        EXPECT_EQ(g.hands.use_target, -1) << what;
        EXPECT_EQ(g.hands.use_progress, 0u) << what;
        EXPECT_EQ(g.hands.melee_swing.item, -1) << what;
        EXPECT_EQ(g.hands.queued_swing, 255) << what;
        EXPECT_EQ(g.hands.swing_cooldown, 0.0f) << what;
        EXPECT_EQ(g.hands.throw_item, -1) << what;
        EXPECT_EQ(g.hands.throw_time, 0.0f) << what;
        EXPECT_EQ(g.hands.guarding, 0) << what;
        EXPECT_EQ(g.hands.guard_time, 0.0f) << what;
        EXPECT_EQ(g.avatar.use_gesture, 0) << what;
        EXPECT_EQ(g.avatar.gliding, 0) << what;
        EXPECT_EQ(g.gadgets.jetpack_on, 0) << what;
        EXPECT_EQ(g.gadgets.grapple.state, -2) << what;
        EXPECT_EQ(count_cues(g, "gadget_grapple_release"), 0) << what;
        EXPECT_FALSE(g.avatar.hang) << what;
    }
}

TEST(BodyDamage, ShieldFlashesOnEveryBlowAndFadesInTheTick) {
    world::World w = make_test_world(7103);
    floor_at(w);
    set_difficulty(w.seed(), world::Difficulty::Normal);
    Game g = game_at(w, {kX, kY, kZ});
    g.gadgets.shield_up = 1;
    g.gadgets.shield_charge = 1.0f;
    hurt_player(g, 0.2f, {1.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(g.gadgets.shield_hit_flash, 0.35f);
    EXPECT_NEAR(g.gadgets.shield_charge, 0.68f, 1e-6f);
    EXPECT_TRUE(g.gadgets.shield_up);
    EXPECT_EQ(g.player.health, 1.0f);
    const SoundCue* hit = find_cue(g, "gadget_shield_hit");
    ASSERT_NE(hit, nullptr);
    EXPECT_FLOAT_EQ(hit->volume, 0.7f);
    // The flash fades by a tick's time per tick; the blow's cooldown is 0.3 s, then the shield
    // takes the next one.
    step(g, w, keys(0.0f, 0.0f), 6);
    EXPECT_NEAR(g.gadgets.shield_hit_flash, 0.35f - 6.0f / 60.0f, 1e-5f);
    step(g, w, keys(0.0f, 0.0f), 16);
    EXPECT_EQ(g.gadgets.shield_hit_flash, 0.0f);
    hurt_player(g, 0.1f, {1.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(g.gadgets.shield_hit_flash, 0.35f);
    EXPECT_EQ(g.player.health, 1.0f);
}

TEST(BodyDamage, ARowedBoatTakesHalfTheBlow) {
    world::World w = make_test_world(7104);
    set_translator([](std::string_view key) -> std::string {
        return key == "chat.boat.cracks" ? "cracks {pct}" : std::string(key);
    });
    struct Case {
        const char* what;
        world::Difficulty difficulty;
        std::optional<uint64_t> aboard;
        float boat_health, damage;
        float boat_after, flash;
        const char* cue;  // the hull's sound, none when the hull was not hit
        size_t chips;
        const char* chat;
    };
    const Case cases[] = {
        {"half the blow cracks the hull", world::Difficulty::Normal, 0, 1.0f, 0.4f, 0.8f, 1.0f, "mine_wood",
         5, "cracks 80"},
        {"the scaled blow splits it", world::Difficulty::Hard, 0, 0.1f, 0.4f, 0.0f, 1.0f, "break_wood", 12,
         "chat.boat.splits"},
        {"a sunk boat takes nothing but still knocks", world::Difficulty::Normal, 0, 0.0f, 0.4f, 0.0f, 0.0f,
         "mine_wood", 5, "cracks 0"},
        {"a boat that is gone", world::Difficulty::Normal, 3, 1.0f, 0.4f, 1.0f, 0.0f, nullptr, 0, nullptr},
        {"one past the last boat", world::Difficulty::Normal, 1, 1.0f, 0.4f, 1.0f, 0.0f, nullptr, 0, nullptr},
        {"on foot", world::Difficulty::Normal, std::nullopt, 1.0f, 0.4f, 1.0f, 0.0f, nullptr, 0, nullptr},
    };
    for (const Case& c : cases) {
        set_difficulty(w.seed(), c.difficulty);
        Game g = game_at(w, {kX, kY, kZ});
        g.ships.boats = {Boat{{kX + 1.0f, kY, kZ}, c.boat_health, 0.0f, 0.0f}};
        g.ships.riding_boat = c.aboard;
        g.effects.debris.clear();
        hurt_player(g, c.damage, {1.0f, 0.0f, 0.0f});
        EXPECT_NEAR(g.ships.boats[0].health, c.boat_after, 1e-6f) << c.what;
        EXPECT_EQ(g.ships.boats[0].damage_flash, c.flash) << c.what;
        EXPECT_EQ(g.effects.debris.size(), c.chips) << c.what;
        const bool knocked = find_cue(g, "mine_wood") || find_cue(g, "break_wood");
        EXPECT_EQ(knocked, c.cue != nullptr) << c.what;
        if (c.cue) {
            const SoundCue* cue = find_cue(g, c.cue);
            ASSERT_NE(cue, nullptr) << c.what;
            EXPECT_FLOAT_EQ(cue->volume, 0.8f) << c.what;
            EXPECT_FLOAT_EQ(cue->pitch, 0.85f) << c.what;
        }
        const bool said = std::find(g.events.chat.begin(), g.events.chat.end(), c.chat ? c.chat : "") !=
                          g.events.chat.end();
        EXPECT_EQ(said, c.chat != nullptr) << c.what;
    }
    set_translator(nullptr);
    set_difficulty(w.seed(), world::Difficulty::Normal);
}

// ---- Ground movement ----

TEST(BodyGround, JumpOnceAndLandingDamageScaledByDifficulty) {
    world::World w = make_test_world(7102);
    floor_at(w);
    set_difficulty(w.seed(), world::Difficulty::Normal);
    // A held jump key jumps once; the jump rises 1.147.
    Game g = game_at(w, {kX, kY, kZ});
    float top = kY;
    int jumps = 0;
    for (int t = 0; t < 120; ++t) {
        step(g, w, keys(0, 0, true));
        top = std::max(top, g.player.position.y);
        jumps = count_cues(g, "jump");
    }
    EXPECT_EQ(jumps, 1);
    EXPECT_NEAR(top - kY, 1.147f, 0.01f);
    EXPECT_TRUE(g.player.grounded);

    // Landing at -20 after gravity: 0.6097 × the difficulty factor; at -5 only "land".
    struct Case {
        world::Difficulty difficulty;
        float speed;
        float damage;
        const char* cue;
        float volume, pitch;
    };
    const Case cases[] = {{world::Difficulty::Easy, -20.0f, 0.30485f, "land_hard", 0.92f, 0.91f},
                          {world::Difficulty::Normal, -20.0f, 0.6097f, "land_hard", 0.92f, 0.91f},
                          {world::Difficulty::Hard, -20.0f, 0.91455f, "land_hard", 0.92f, 0.91f},
                          {world::Difficulty::Normal, -10.9f, 0.0f, "land_hard", 0.91436f, 0.91136f},
                          {world::Difficulty::Normal, -5.0f, 0.0f, "land", 0.6091f, 0.9918f},
                          {world::Difficulty::Normal, -1.6f, 0.0f, nullptr, 0, 0}};
    for (const Case& c : cases) {
        set_difficulty(w.seed(), c.difficulty);
        Game l = game_at(w, {kX, kY + 0.05f, kZ});
        l.player.grounded = 0;
        l.player.velocity.y = c.speed + 18.4f / 60.0f;  // the step applies gravity before the move
        step(l, w, keys(0, 0));
        EXPECT_TRUE(l.player.grounded) << c.speed;
        EXPECT_NEAR(1.0f - l.player.health, c.damage, 2e-4f) << c.speed;
        if (c.cue) {
            const SoundCue* cue = find_cue(l, c.cue);
            ASSERT_NE(cue, nullptr) << c.speed;
            EXPECT_NEAR(cue->volume, c.volume, 1e-3f) << c.speed;
            EXPECT_NEAR(cue->pitch, c.pitch, 1e-3f) << c.speed;
        } else {
            EXPECT_EQ(find_cue(l, "land"), nullptr);
            EXPECT_EQ(find_cue(l, "land_hard"), nullptr);
        }
    }
    set_difficulty(w.seed(), world::Difficulty::Normal);
}

// Stamina comes back at 0.05 a second standing or barely moving, falls off linearly to 0.025 at
// a walk of 1.9 and to 0.0133 at 3.5, and stays there; a guard keeps 0.6 of it.
TEST(BodyGround, StaminaComesBackSlowerTheFasterTheBodyMoves) {
    struct Case {
        float speed;
        float rate;
    };
    const Case cases[] = {{0.35f, 0.05f},       {1.125f, 0.0375f},    {1.9f, 0.025f},
                          {2.7f, 0.019166667f}, {3.5f, 0.013333333f}, {9.0f, 0.013333333f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(stamina_regen_rate(c.speed, false), c.rate, 1e-6f) << c.speed;
        EXPECT_NEAR(stamina_regen_rate(c.speed, true), 0.6f * c.rate, 1e-6f) << c.speed;
    }
}

TEST(BodyGround, StaminaExhaustionAndCrouchUnderACeiling) {
    world::World w = make_test_world();
    floor_at(w, 30);
    Game g = game_at(w, {kX, kY, kZ});
    g.player.stamina = 0.05f;
    step(g, w, keys(0, 1, false, false, true), 30);
    EXPECT_TRUE(g.avatar.exhausted);
    EXPECT_LT(g.avatar.speed, 4.4f);  // walking, not running
    g.player.stamina = 0.24f;
    step(g, w, keys(0, 1, false, false, true), 60);
    EXPECT_FALSE(g.avatar.exhausted);
    EXPECT_GT(g.avatar.speed, 11.0f);
    EXPECT_NEAR(stamina_regen_rate(0.0f, false), 0.05f, 1e-6f);
    EXPECT_NEAR(stamina_regen_rate(4.3f, false), 0.0133333f, 1e-5f);
    EXPECT_NEAR(stamina_regen_rate(0.0f, true), 0.03f, 1e-6f);
    // Releasing crouch under a ceiling 1.5 above the feet keeps the player crouched.
    world::put_block(w, {kAreaX + 10, kAreaY + 1, kAreaZ}, world::Block::Stone, 2);  // a top slab
    Game c = game_at(w, {kAreaX + 10.5f, kY, kAreaZ + 2.5f});
    step(c, w, keys(0, 1, false, true), 75);  // crouch-walk under the slab
    EXPECT_TRUE(c.player.crouched);
    EXPECT_LT(c.player.position.z, kAreaZ + 1.0f);
    step(c, w, keys(0, 0), 5);
    EXPECT_TRUE(c.player.crouched);
    EXPECT_FALSE(box_hits_solid(kPlayerHalfWidth, kPlayerCrouchHeight, w, c.player.position));
}

TEST(BodyLedge, JumpAgainstAWallGrabsTheEdgeAndClimbsUp) {
    world::World w = make_test_world();
    floor_at(w);
    // A wall 3 high along x at z = kAreaZ - 2; its top at kAreaY + 3.
    fill(w, kAreaX - 6, kAreaX + 6, kAreaY, kAreaY + 2, kAreaZ - 4, kAreaZ - 2, world::Block::Stone);
    Game g = game_at(w, {kX, kY, kZ});
    step(g, w, keys(0, 1), 30);  // walk up to the wall
    bool grabbed = false;
    for (int t = 0; t < 40 && !grabbed; ++t) {
        step(g, w, keys(0, 1, t == 0));
        grabbed = g.avatar.hang.has_value();
    }
    ASSERT_TRUE(grabbed);
    EXPECT_NE(find_cue(g, "ledge_grab"), nullptr);
    EXPECT_NEAR(g.avatar.hang->top, kY + 3.0f, 1e-4f);
    EXPECT_EQ(g.avatar.hang->facing, glm::vec3(0, 0, -1));
    EXPECT_LT(g.player.stamina, 1.0f);
    // Hanging still: no fall, the body stays off the wall.
    step(g, w, keys(0, 0), 20);
    ASSERT_TRUE(g.avatar.hang);
    EXPECT_NEAR(g.player.position.y, kY + 3.0f - 1.7f, 0.01f);
    // Jump climbs up; the climb ends standing on the top.
    step(g, w, keys(0, 0, true));
    EXPECT_FALSE(g.avatar.hang);
    EXPECT_TRUE(g.avatar.climb);
    EXPECT_FLOAT_EQ(g.avatar.regrab_cooldown, 0.3f);
    step(g, w, keys(0, 0), 60);
    EXPECT_FALSE(g.avatar.climb);
    EXPECT_NEAR(g.player.position.y, kY + 3.0f, 0.01f);
    EXPECT_LT(g.player.position.z, kAreaZ - 1.0f);
    EXPECT_TRUE(g.player.grounded);
    EXPECT_FALSE(box_hits_solid(kPlayerHalfWidth, kPlayerHeight, w, g.player.position));
}

TEST(BodyLedge, HangingDrainsStaminaThenSlipsAndStaminaGatesTheClimb) {
    world::World w = make_test_world();
    floor_at(w);
    fill(w, kAreaX - 6, kAreaX + 6, kAreaY, kAreaY + 2, kAreaZ - 4, kAreaZ - 2, world::Block::Stone);
    Game g = game_at(w, {kX, kY + 1.3f, kAreaZ - 1.0f + 0.3f});
    LedgeHang h;
    h.top = kY + 3.0f;
    h.facing = {0, 0, -1};
    h.start = h.target = g.player.position;
    g.avatar.hang = h;
    g.player.stamina = 0.05f;
    step(g, w, keys(0, 0, true));  // too early to climb
    step(g, w, keys(0, 0, false), 8);
    step(g, w, keys(0, 0, true));  // 0.06 needed: refused, keeps hanging
    ASSERT_TRUE(g.avatar.hang);
    EXPECT_FALSE(g.avatar.climb);
    int ticks = 0;
    while (g.avatar.hang && ticks < 3000) {
        step(g, w, keys(0, 0));
        ++ticks;
    }
    EXPECT_NEAR((ticks + 10) / 60.0f, 0.05f / 0.045f, 0.05f);  // 0.045 per second still
    EXPECT_NE(find_cue(g, "ledge_slip"), nullptr);
    EXPECT_FLOAT_EQ(g.avatar.regrab_cooldown, 1.0f);
}

TEST(BodyLedge, ClimbsLastByKindAndRiseGrabHalfwayUpAndLandWalking) {
    // A wall two blocks high ahead (−z); the body starts against it and ends on its top.
    struct Case {
        uint8_t kind;
        float start_above;  // the start's height over the floor
        float seconds;
        float grab_pitch;
        float grab_mark;
    };
    for (const Case c : {Case{0, 1.0f, 0.24f, 1.04f, 0.26f}, Case{0, 0.4f, 0.49f, 0.92f, 0.18f},
                         Case{1, 1.0f, 0.72f, 1.04f, 0.26f}, Case{2, 0.4f, 0.86f, 0.92f, 0.18f}}) {
        world::World w = make_test_world();
        floor_at(w);
        fill(w, kAreaX - 4, kAreaX + 4, kAreaY, kAreaY + 1, kAreaZ - 3, kAreaZ - 1, world::Block::Stone);
        Game g = game_at(w, {kX, kY + c.start_above, kAreaZ + 0.3f});
        g.player.body_yaw = 1.0f;
        ClimbPlan plan;
        plan.start = plan.mid = g.player.position;
        plan.end = {kX, kY + 2.002f, kAreaZ - 0.5f};
        plan.kind = c.kind;
        g.avatar.climb = plan;
        int ticks = 0, grab_tick = -1;
        while (g.avatar.climb && ticks < 200) {
            g.events.sounds.clear();
            step(g, w, keys(0, 0));
            ++ticks;
            if (const SoundCue* cue = find_cue(g, "climb_grab")) {
                EXPECT_EQ(grab_tick, -1) << "one grab";
                grab_tick = ticks;
                EXPECT_FLOAT_EQ(cue->pitch, c.grab_pitch);
            }
            EXPECT_FALSE(box_hits_solid(kPlayerHalfWidth, kPlayerHeight, w, g.player.position)) << ticks;
        }
        const std::string at = "kind " + std::to_string(c.kind) + " from " + std::to_string(c.start_above);
        EXPECT_EQ(ticks, static_cast<int>(std::ceil(c.seconds * 60.0f - 1e-3f))) << at;
        EXPECT_EQ(grab_tick, static_cast<int>(std::ceil(c.grab_mark * c.seconds * 60.0f))) << at;
        EXPECT_NEAR(g.player.position.y, kY + 2.002f, 1e-4f) << at;
        EXPECT_NEAR(g.player.position.z, kAreaZ - 0.5f, 1e-4f) << at;
        EXPECT_TRUE(g.player.grounded) << at;
        EXPECT_NE(find_cue(g, "step_stone"), nullptr) << at;
        // Stepping off the climb along its way at 4.3 × 0.75.
        EXPECT_NEAR(g.player.velocity.z, -3.225f, 0.2f) << at;
        EXPECT_NEAR(g.player.body_yaw, 0.0f, 1e-5f) << at << ": turned to face the climb";
    }
}

TEST(BodyLedge, AClimbStopsWhereSomethingBlocksTheBody) {
    world::World w = make_test_world();
    floor_at(w);
    fill(w, kAreaX - 4, kAreaX + 4, kAreaY, kAreaY + 1, kAreaZ - 3, kAreaZ - 1, world::Block::Stone);
    Game g = game_at(w, {kX, kY, kAreaZ + 0.3f});
    // A roof right over the start: the body cannot rise.
    fill(w, kAreaX - 1, kAreaX + 1, kAreaY + 2, kAreaY + 2, kAreaZ, kAreaZ + 1, world::Block::Stone);
    ClimbPlan plan;
    plan.start = plan.mid = g.player.position;
    plan.end = {kX, kY + 2.002f, kAreaZ - 0.5f};
    g.avatar.climb = plan;
    step(g, w, keys(0, 0), 20);
    EXPECT_FALSE(g.avatar.climb);
    EXPECT_LT(g.player.position.y, kY + 0.5f);
    EXPECT_FALSE(box_hits_solid(kPlayerHalfWidth, kPlayerHeight, w, g.player.position));
}

TEST(BodyWater, MantleSpotsOnABankAboveTheWater) {
    // Water up to its top cell, a bank to the −z side; `h` the wall top the movement expects.
    struct Case {
        const char* what;
        int32_t bank_top;   // the bank's top cell over kAreaY − 1
        int32_t water_top;  // the water's top cell over kAreaY − 1
        float h;            // over kY
        float feet;         // over kY
        bool found;
        float landing;  // over kY
    };
    for (const Case c : {Case{"a bank a block over the water", 1, 0, 0.0f, -1.29f, true, 1.0f},
                         Case{"feet too deep", 1, 0, 0.0f, -1.64f, false, 0.0f},
                         Case{"a wall too high to mantle", 2, 0, 0.0f, -1.29f, false, 0.0f},
                         Case{"a shelf still under the water", 0, 1, 0.2f, -0.4f, false, 0.0f},
                         Case{"a bank level with the water", 0, 0, 0.0f, -1.29f, true, 0.0f}}) {
        world::World w = make_test_world();
        fill(w, kAreaX - 6, kAreaX + 6, kAreaY - 6, kAreaY - 6, kAreaZ - 6, kAreaZ + 6, world::Block::Stone);
        fill(w, kAreaX - 6, kAreaX + 6, kAreaY - 5, kAreaY - 1 + c.water_top, kAreaZ - 6, kAreaZ + 6,
             world::Block::Water);
        fill(w, kAreaX - 6, kAreaX + 6, kAreaY - 5, kAreaY - 1 + c.bank_top, kAreaZ - 6, kAreaZ - 1,
             world::Block::Stone);
        const glm::vec3 body{kX, kY + c.feet, kAreaZ + 0.3f};
        const auto spot = find_mantle_spot(w, body, {0, 0, -1}, kY + c.h);
        EXPECT_EQ(spot.has_value(), c.found) << c.what;
        if (!spot || !c.found) continue;
        EXPECT_NEAR(spot->y, kY + c.landing, 0.002f) << c.what;
        EXPECT_NEAR(spot->z, kAreaZ, 1e-3f) << c.what << ": the first offset, 0.3 ahead";
        EXPECT_FALSE(box_hits_solid(kPlayerHalfWidth, kPlayerHeight, w, *spot)) << c.what;
    }
}

TEST(BodyWater, ABankStepAheadOfASwimmer) {
    world::World w = make_test_world();
    fill(w, kAreaX - 6, kAreaX + 6, kAreaY - 4, kAreaY - 1, kAreaZ - 6, kAreaZ + 6, world::Block::Water);
    fill(w, kAreaX - 6, kAreaX + 6, kAreaY - 4, kAreaY - 1, kAreaZ - 6, kAreaZ - 1, world::Block::Stone);
    const glm::vec3 foot{kX, kY - 1.2f, kAreaZ + 0.3f};
    const BankClimb at_bank = bank_climb_target(1.25f, w, foot, {0, 0, -1});
    EXPECT_TRUE(at_bank.found);
    EXPECT_FLOAT_EQ(at_bank.height, std::floor(foot.y) + 1.075f);
    EXPECT_FALSE(bank_climb_target(1.25f, w, foot, {0, 0, 1}).found) << "open water behind";
    EXPECT_FALSE(bank_climb_target(1.25f, w, foot + glm::vec3(0, 0, 0.5f), {0, 0, -1}).found)
        << "too far off";
}

// ---- Water and ladders ----

TEST(BodyWater, SwimFloatDiveDrownAndSurface) {
    world::World w = make_test_world(7103);
    set_difficulty(w.seed(), world::Difficulty::Normal);
    fill(w, kAreaX - 8, kAreaX + 8, kAreaY - 11, kAreaY - 11, kAreaZ - 8, kAreaZ + 8, world::Block::Stone);
    fill(w, kAreaX - 8, kAreaX + 8, kAreaY - 10, kAreaY - 1, kAreaZ - 8, kAreaZ + 8, world::Block::Water);
    Game g = game_at(w, {kX, kY - 3.0f, kZ});
    step(g, w, keys(0, 0), 240);
    EXPECT_TRUE(g.player.submerged);
    EXPECT_NEAR(g.player.position.y, kY - 1.29f, 0.1f);  // floats with the feet 1.29 under the surface
    EXPECT_FALSE(g.player.head_under);
    // Crouch dives: at most 2.6 down, reached on the tenth tick from rest.
    g.player.velocity = glm::vec3(0.0f);
    step(g, w, keys(0, 0, false, true), 9);
    EXPECT_GT(g.player.velocity.y, -2.6f);
    step(g, w, keys(0, 0, false, true));
    EXPECT_NEAR(g.player.velocity.y, -2.6f, 1e-4f);
    // Held at the bottom, the air runs out in 10 s, then 0.09 per hurt.
    step(g, w, keys(0, 0, false, true), 100);
    ASSERT_TRUE(g.player.head_under);
    const float breath = g.avatar.breath;
    step(g, w, keys(0, 0, false, true), static_cast<int>(std::ceil(breath * 60.0f)) + 1);
    EXPECT_EQ(g.avatar.breath, 0.0f);
    EXPECT_NEAR(g.player.health, 0.91f, 1e-4f);
    step(g, w, keys(0, 0, false, true), 33);
    EXPECT_NEAR(g.player.health, 0.82f, 1e-4f);
    // Swimming toward the surface refills the 10 s of air in 3.85 s.
    step(g, w, keys(0, 0, true), 300);
    EXPECT_FALSE(g.player.head_under);
    const float air_before = g.avatar.breath;
    step(g, w, keys(0, 0, true), 60);
    EXPECT_NEAR(g.avatar.breath - air_before, 2.6f, 0.01f);
    // Crawl speed: 2.55 swimming, up to 5.1 crawling.
    step(g, w, keys(0, 1, false, false, true), 60);
    EXPECT_TRUE(g.avatar.crawling);
    EXPECT_NEAR(std::hypot(g.player.velocity.x, g.player.velocity.z), 5.1f, 0.1f);
    // In Dreamer mode the air never drops.
    Game d = game_at(w, {kX, kY - 9.0f, kZ}, GameMode::Dreamer);
    step(d, w, keys(0, 0, false, true), 120);
    EXPECT_TRUE(d.player.head_under);
    EXPECT_EQ(d.avatar.breath, 10.0f);
}

TEST(BodyWater, LevelledCellSurface) {
    world::World w = make_test_world();
    floor_at(w);
    // A level-4 cell: its surface lies 0.45 above the bottom.
    world::put_block(w, {kAreaX, kAreaY, kAreaZ}, world::Block::Water, 244);
    Game out = game_at(w, {kX, kY + 0.5f - 0.58f, kZ});
    Game in = game_at(w, {kX, kY + 0.4f - 0.58f, kZ});
    step(out, w, keys(0, 0));
    step(in, w, keys(0, 0));
    EXPECT_FALSE(out.player.submerged);
    EXPECT_TRUE(in.player.submerged);
}

TEST(BodyLadder, ClimbsAtASetSpeedWithRungSounds) {
    world::World w = make_test_world();
    floor_at(w);
    fill(w, kAreaX, kAreaX, kAreaY, kAreaY + 8, kAreaZ, kAreaZ, world::Block::Ladder);
    Game g = game_at(w, {kX, kY, kZ});
    step(g, w, keys(0, 0, true), 20);
    EXPECT_NEAR(g.player.velocity.y, 2.9f, 1e-4f);
    const float climbed = g.player.position.y - kY;
    EXPECT_NEAR(climbed, 2.9f * 19.0f / 60.0f, 0.05f);
    // Every 0.48 climbed sounds one rung.
    EXPECT_EQ(count_cues(g, "ladder_rung"), static_cast<int>(std::floor((g.player.position.y) / 0.48f)) -
                                                static_cast<int>(std::floor(kY / 0.48f)));
    // Neither key: the player holds on.
    const float y = g.player.position.y;
    step(g, w, keys(0, 0), 30);
    EXPECT_NEAR(g.player.position.y, y, 1e-4f);
}

// ---- Flight, gadgets and the sky ----

TEST(BodyFlight, DreamerFlightSpeedsAndNoGravity) {
    world::World w = make_test_world();
    floor_at(w);
    Game g = game_at(w, {kX, kY + 5.0f, kZ}, GameMode::Dreamer);
    FrameInput toggle = keys(0, 0);
    toggle.fly_key = 1;
    step(g, w, toggle);
    ASSERT_TRUE(g.player.flying);
    step(g, w, keys(0, 0), 60);
    EXPECT_NEAR(g.player.position.y, kY + 5.0f, 0.01f);  // hovers
    step(g, w, keys(0, 0, true), 3);
    EXPECT_NEAR(g.player.velocity.y, 7.0f * 0.78f, 1e-4f);
    // Sprinting boosts toward 200 in Dreamer mode: 13 × 1.5^b.
    g.player.position.y = kY + 20.0f;
    step(g, w, keys(0, 1, false, false, true), 60);
    EXPECT_NEAR(g.avatar.fly_boost, 1.0f, 1e-3f);
    g.player.mode = GameMode::Normal;
    g.avatar.fly_boost = 0.0f;
    step(g, w, keys(0, 1, false, false, true), 120);
    EXPECT_NEAR(std::hypot(g.player.velocity.x, g.player.velocity.z), 13.0f, 0.05f);
}

TEST(BodyFlight, GadgetsGliderBootsJetpackAndGrapple) {
    world::World w = make_test_world();
    floor_at(w, 40);
    // The glider caps the sink at 2.2 level.
    Game g = game_at(w, {kX, kY + 30.0f, kZ});
    set_pack_slot(g.items, g.player.mode, g.items.selected, 478, 1);  // the glider in hand
    g.items.held_item = 478;
    g.player.grounded = 0;
    step(g, w, keys(0, 0), 120);
    EXPECT_TRUE(g.avatar.gliding);
    EXPECT_NEAR(g.player.velocity.y, -2.2f, 1e-3f);
    // Gravity boots cancel 60% of gravity in the air.
    Game b = game_at(w, {kX, kY + 30.0f, kZ});
    set_pack_slot(b.items, b.player.mode, b.items.selected, 479,
                  1);  // the boots stay on only while they are in the pack
    b.gadgets.boots_on = 1;
    b.player.grounded = 0;
    step(b, w, keys(0, 0));
    EXPECT_NEAR(b.player.velocity.y, -0.4f * 18.4f / 60.0f, 1e-4f);
    // The jetpack hover climbs at 23 − 18.4 per s² until 9.
    Game j = game_at(w, {kX, kY, kZ});
    j.gadgets.jetpack_on = 1;
    step(j, w, keys(0, 0), 60);
    EXPECT_NEAR(j.player.velocity.y, 4.6f, 0.05f);
    EXPECT_NEAR(std::hypot(j.player.velocity.x, j.player.velocity.z), 1.875f, 0.01f);  // carried forward
    // A grappling line of 29 lets go on jump in the air; at 30 it holds.
    for (const float length : {29.0f, 30.0f}) {
        Game h = game_at(w, {kX, kY + 10.0f, kZ});
        set_pack_slot(h.items, h.player.mode, h.items.selected, item::GrappleHook,
                      1);  // any other item lets go
        h.player.grounded = 0;
        h.gadgets.grapple.state = 0;
        h.gadgets.grapple.anchor = h.player.position + glm::vec3(0.0f, 0.9f + length, 0.0f);
        h.gadgets.grapple.length = length;
        step(h, w, keys(0, 0, true));
        EXPECT_EQ(h.gadgets.grapple.state == -2, length < 30.0f) << length;
    }
}

TEST(BodySky, HighFallSpaceFlightAndTheirGravity) {
    world::World w = make_test_world();
    Game f = game_at(w, {kX, 900.0f, kZ});
    step(f, w, keys(0, 0));
    const float g900 = 18.4f * (1.0f - 0.9f * 0.7407407f) * std::pow(48000.0f / 48900.0f, 2.0f);
    EXPECT_NEAR(f.player.velocity.y, -g900 / 60.0f, 1e-4f);
    EXPECT_FALSE(f.player.grounded);
    // From y = 300 a fall keeps accelerating past the walking world's terminal speed cap.
    Game h = game_at(w, {kX, 400.0f, kZ});
    step(h, w, keys(0, 0), 240);
    EXPECT_LT(h.player.velocity.y, -27.0f);
    // At y = 5000 over the overworld a dreamer is in space flight: weightless, no gravity (a
    // player in Normal mode dies of the vacuum there).
    Game s = game_at(w, {kX, 5000.0f, kZ});
    s.player.mode = GameMode::Dreamer;
    step(s, w, keys(0, 0), 60);
    EXPECT_TRUE(s.avatar.weightless);
    EXPECT_NEAR(s.player.velocity.y, -0.0005f * 60.0f, 1e-4f);
    step(s, w, keys(0, 1, false, false, true), static_cast<int>(11.2f * 60.0f));
    EXPECT_NEAR(glm::length(s.player.velocity), 60.0f, 0.5f);
}

// Generated Biomes 12345 terrain: a peak whose ground lies at 570 and an enclosed cave whose
// floor cell is -12.
constexpr glm::vec3 kPeak{3251.5f, 570.0f, -435.5f};
constexpr glm::vec3 kCave{47.5f, -11.0f, 17.5f};

world::World biomes_12345() {
    return world::World::create(12345, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
}

TEST(BodySky, APeakAboveTheSkyLineIsStoodOnAndLandedOn) {
    world::World w = biomes_12345();
    ASSERT_EQ(world::world_height_at(w, 3251, -436), 570);
    // The chunk not loaded, then loaded as generated: the feet stay on the peak either way.
    for (const bool loaded : {false, true}) {
        if (loaded) {
            const world::ChunkKey key = world::chunk_key_of(3251, -436);
            state_of(w).loaded.insert_or_assign(
                key, world::generate_chunk(w.seed(), world::ForestGenerator::Models, key.cx, key.cz));
        }
        Game g = game_at(w, kPeak);
        step(g, w, keys(0, 0), 120);
        EXPECT_NEAR(g.player.position.y, 570.0f, 1e-3f) << "loaded " << loaded;
        // Dropped from 15 above, the thin-air fall hands over to the ground before it: the body
        // lands on the loaded rock, or hovers within 4 of the rock not loaded yet.
        const float rest = loaded ? 570.0f : 574.01f;
        Game d = game_at(w, kPeak + glm::vec3(0.0f, 15.0f, 0.0f));
        step(d, w, keys(0, 0), 180);
        EXPECT_GE(d.player.position.y, 570.0f - 1e-3f) << "loaded " << loaded;
        EXPECT_LE(d.player.position.y, rest + 1e-3f) << "loaded " << loaded;
        // A flier sinking onto it stops above the rock as well.
        Game f = game_at(w, kPeak + glm::vec3(0.0f, 12.0f, 0.0f), GameMode::Dreamer);
        f.player.flying = 1;
        step(f, w, keys(0, 0, false, true), 240);
        EXPECT_GE(f.player.position.y, 570.0f - 1e-3f) << "loaded " << loaded;
        EXPECT_LE(f.player.position.y, rest + 0.05f) << "loaded " << loaded;
    }
}

TEST(BodyUnloaded, GeneratedCellsFromFourBelowTheFeetToTheTopHoldTheBody) {
    world::World w = biomes_12345();
    struct Case {
        glm::vec3 feet;
        bool hits;
        const char* what;
    };
    const Case cases[] = {
        {kPeak, true, "standing on the peak: its rock lies under the feet"},
        {kPeak + glm::vec3(0.0f, 3.5f, 0.0f), true, "3.5 above: the top cell is within 4 below"},
        {kPeak + glm::vec3(0.0f, 5.0f, 0.0f), false, "5 above: air from 4 below to the head"},
        {kCave, true, "in a cave: its floor lies under the feet, the ground far above"},
        {kCave + glm::vec3(0.0f, 6.0f, 0.0f), true, "in the rock over the cave"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(box_hits_unloaded_terrain(w, c.feet, kPlayerHalfWidth, kPlayerHeight), c.hits) << c.what;
    // A loaded chunk is never tested, whatever it holds.
    const world::ChunkKey key = world::chunk_key_of(3251, -436);
    state_of(w).loaded.try_emplace(key, key);
    EXPECT_FALSE(box_hits_unloaded_terrain(w, kPeak, kPlayerHalfWidth, kPlayerHeight));
}

TEST(BodyUnloaded, AWalkerStopsAtTheEdgeOfAChunkNotLoadedYet) {
    // Islands 12345 by its spawn: chunk (1, 0) is loaded as generated, its +x neighbour is not.
    world::World w =
        world::World::create(12345, world::ForestGenerator::Models, world::WorldKind::Islands, 1, 1);
    ASSERT_EQ(world::world_height_at(w, 47, 17), 63);
    state_of(w).loaded.insert_or_assign(
        world::ChunkKey{1, 0}, world::generate_chunk(w.seed(), world::ForestGenerator::Models, 1, 0));
    Game g = game_at(w, {44.5f, 63.0f, 17.5f});
    g.player.yaw = g.player.body_yaw = base::kHalfPi;  // facing +x
    step(g, w, keys(0, 1), 120);
    EXPECT_LE(g.player.position.x + kPlayerHalfWidth, 48.0f);
    EXPECT_GT(g.player.position.x, 47.0f);
    EXPECT_GE(g.player.position.y, 63.0f - 1e-3f);
}

// ---- Moving decks ----

// The ships' decks lead the list: as they come and go, the player aboard another frame stays aboard
// it, aboard a ship's deck that stays, on it, and aboard one that is cut, on none.
TEST(BodyDeck, TheDeckAboardStaysWithItsFrameAsTheShipsDecksComeAndGo) {
    const auto ship = [] {
        MovingDeck d;
        d.footprint = DeckFootprint{};
        return d;
    };
    const auto frame = [](float x) {
        MovingDeck d;
        d.kind = DeckKind::Rocket;
        d.position.x = x;
        return d;
    };
    struct Case {
        const char* what;
        std::optional<uint32_t> aboard;
        size_t ships;
        std::optional<uint32_t> after;
    };
    // Before: two ships' decks, a frame at x 1, a frame at x 2.
    // clang-format off
    const Case cases[] = {
        {"the first frame, one more ship", 2u, 3, 3u},
        {"the last frame, one ship fewer", 3u, 1, 2u},
        {"the last frame, no ships", 3u, 0, 1u},
        {"the second ship kept", 1u, 2, 1u},
        {"the second ship cut", 1u, 1, std::nullopt},
        {"the first ship before the cut", 0u, 1, 0u},
        {"none", std::nullopt, 3, std::nullopt},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AvatarState a;
        a.decks = {ship(), ship(), frame(1.0f), frame(2.0f)};
        a.deck_aboard = c.aboard;
        arrange_ship_decks(a, c.ships);
        ASSERT_EQ(a.decks.size(), c.ships + 2);
        EXPECT_EQ(a.deck_aboard, c.after);
        // The frames follow in their order; a ship's deck beyond the old ones has no plan yet.
        EXPECT_EQ(a.decks[c.ships].position.x, 1.0f);
        EXPECT_EQ(a.decks[c.ships + 1].position.x, 2.0f);
        for (size_t i = 0; i < c.ships; ++i)
            EXPECT_EQ(a.decks[i].footprint.has_value(), i < 2) << "deck " << i;
    }
}

// A frame owner takes its decks out of the list and adds the new ones at its end: the player aboard
// a frame that stays is still aboard it at its new place, and aboard a frame that goes, on none
// until the owner says which new deck carries them.
TEST(BodyDeck, AnOwnerTakesItsDecksAndTheDeckAboardFollowsItsFrame) {
    using K = DeckKind;
    struct Case {
        const char* what;
        K kind;
        size_t count;
        std::optional<uint32_t> aboard;
        std::optional<uint32_t> taken_place;  // among the taken decks
        std::optional<uint32_t> after;
        std::vector<float> left;  // the frames left, by their x
    };
    // Before, by x: a ship's deck, a rocket, a craft, a rocket, a craft.
    // clang-format off
    const Case cases[] = {
        {"the crafts, aboard the second", K::Craft, SIZE_MAX, 4u, 1u, std::nullopt, {0, 1, 3}},
        {"the crafts, aboard a rocket after one", K::Craft, SIZE_MAX, 3u, std::nullopt, 2u, {0, 1, 3}},
        {"the last rocket, aboard the first", K::Rocket, 1, 1u, std::nullopt, 1u, {0, 1, 2, 4}},
        {"the last rocket, aboard it", K::Rocket, 1, 3u, 0u, std::nullopt, {0, 1, 2, 4}},
        {"more rockets than there are", K::Rocket, 5, 0u, std::nullopt, 0u, {0, 2, 4}},
        {"aboard none", K::Craft, SIZE_MAX, std::nullopt, std::nullopt, std::nullopt, {0, 1, 3}},
        {"aboard just past the list", K::Craft, SIZE_MAX, 5u, std::nullopt, std::nullopt, {0, 1, 3}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AvatarState a;
        const K kinds[] = {K::Ship, K::Rocket, K::Craft, K::Rocket, K::Craft};
        for (int i = 0; i < 5; ++i) {
            MovingDeck d;
            d.kind = kinds[i];
            d.position.x = static_cast<float>(i);
            a.decks.push_back(d);
        }
        a.deck_aboard = c.aboard;
        // Read beforehand, the place aboard among all of a kind's decks is the one taking them gives.
        if (c.count == SIZE_MAX) {
            EXPECT_EQ(deck_place_aboard(a, c.kind), c.taken_place);
        }
        EXPECT_EQ(take_decks(a, c.kind, c.count), c.taken_place);
        EXPECT_EQ(a.deck_aboard, c.after);
        std::vector<float> left;
        for (const MovingDeck& d : a.decks)
            left.push_back(d.position.x);
        EXPECT_EQ(left, c.left);
    }
    // The place aboard counts the kind's decks from the list's head.
    {
        AvatarState a;
        for (const K kind : {K::Craft, K::Ship, K::Craft}) {
            MovingDeck d;
            d.kind = kind;
            a.decks.push_back(d);
        }
        a.deck_aboard = 2u;
        EXPECT_EQ(deck_place_aboard(a, K::Craft), std::optional<uint32_t>(1u));
        EXPECT_EQ(take_decks(a, K::Craft), std::optional<uint32_t>(1u));
    }
    // The new decks follow the others; the player boards the one named, and a place past them
    // boards none.
    for (const auto& [place, after] : {std::pair{std::optional<uint32_t>(1u), std::optional<uint32_t>(3u)},
                                       std::pair{std::optional<uint32_t>(2u), std::optional<uint32_t>()}}) {
        AvatarState a;
        a.decks.resize(2);
        add_decks(a, std::vector<MovingDeck>(2), place);
        EXPECT_EQ(a.decks.size(), 4u);
        EXPECT_EQ(a.deck_aboard, after);
    }
}

TEST(BodyDeck, StandingOnAMovingDeckRidesItAndKeepsItsSpeedOff) {
    world::World w = make_test_world();
    Game g = game_at(w, {kX, kY + 20.0f, kZ});
    MovingDeck deck;
    deck.position = {kX, kY + 19.0f, kZ};
    deck.velocity = {5.0f, 0.0f, 0.0f};
    deck.boxes = {DeckBox{{-3.0f, 0.0f, -3.0f}, {12.0f, 1.0f, 3.0f}}};
    g.avatar.decks.push_back(deck);
    step(g, w, keys(0, 0), 30);  // settles on the deck
    ASSERT_TRUE(g.avatar.deck_aboard);
    EXPECT_TRUE(g.player.grounded);
    const float x0 = g.player.position.x;
    const float deck0 = g.avatar.decks[0].position.x;
    step(g, w, keys(0, 0), 60);
    EXPECT_NEAR(g.player.position.x - x0, g.avatar.decks[0].position.x - deck0, 0.02f);
    EXPECT_NEAR(g.player.position.x - x0, 5.0f, 0.1f);
    EXPECT_NEAR(g.player.position.y, kY + 20.0f, 0.01f);
    // Walk off the side (+z): the deck's 5 along x stays with the player.
    g.player.yaw = base::kPi;  // facing +z
    for (int t = 0; t < 120 && g.avatar.deck_aboard; ++t)
        step(g, w, keys(0, 1));
    ASSERT_FALSE(g.avatar.deck_aboard);
    EXPECT_NEAR(g.player.velocity.x, 5.0f, 0.4f);
    EXPECT_GT(g.player.velocity.z, 3.0f);
    // A short move against a box is cancelled.
    glm::vec3 p{0.0f, 1.0f, 0.0f};
    const std::vector<DeckBox> wall{DeckBox{{0.28f, 0.0f, -1.0f}, {1.0f, 3.0f, 1.0f}}};
    EXPECT_TRUE(move_body_axis_in_boxes(wall, 1.78f, p, 0, 0.003f));
    EXPECT_EQ(p.x, 0.0f);
    // A long one stops a body's half width short of the face, backed off by 0.004.
    glm::vec3 q{0.0f, 1.0f, 0.0f};
    const std::vector<DeckBox> far_wall{DeckBox{{2.0f, 0.0f, -1.0f}, {3.0f, 3.0f, 1.0f}}};
    EXPECT_TRUE(move_body_axis_in_boxes(far_wall, 1.78f, q, 0, 3.0f));
    EXPECT_NEAR(q.x, 2.0f - 0.278f - 0.004f, 0.003f);
}

// A standing rocket and a landed craft near the player each publish one deck, tick after tick:
// the crafts' decks come after the rockets', and neither is taken for the other's.
TEST(BodyDeck, ARocketAndACraftKeepOneDeckEach) {
    world::World w = make_test_world();
    Game g = game_at(w, {kX, kY, kZ});
    saved::Vessel rocket;
    rocket.position = {kX + 20.0f, kY, kZ};
    g.spacecraft.rockets.push_back(rocket);
    g.spacecraft.crafts.push_back(
        new_craft(0, {kX - 20.0f, kY + 2.0f, kZ}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f)));
    for (int t = 1; t <= 30; ++t) {
        step(g, w, keys(0, 0));
        const auto count = [&](DeckKind k) {
            return std::count_if(g.avatar.decks.begin(), g.avatar.decks.end(),
                                 [&](const MovingDeck& d) { return d.kind == k; });
        };
        ASSERT_EQ(count(DeckKind::Rocket), 1) << "tick " << t;
        ASSERT_EQ(count(DeckKind::Craft), g.spacecraft.crafts.size()) << "tick " << t;
    }
}

// A leaning rocket's deck leans with it: its frame is the rocket's own (the yaw, then the lean),
// and a player standing on its tilted floor stays where he stands on it.
TEST(BodyDeck, ALeaningRocketsDeckIsTheRocketsFrameAndIsStoodOn) {
    world::World w = make_test_world();
    Game g = game_at(w, {kX, kY, kZ});
    saved::Vessel rocket;
    rocket.position = {kX + 20.0f, kY, kZ};
    rocket.yaw = 0.7f;
    rocket.tilt = {0.3f, 0.4f};
    g.spacecraft.rockets.push_back(rocket);
    step(g, w, keys(0, 0));
    const auto deck = std::find_if(g.avatar.decks.begin(), g.avatar.decks.end(),
                                   [](const MovingDeck& d) { return d.kind == DeckKind::Rocket; });
    ASSERT_NE(deck, g.avatar.decks.end());
    const saved::Vessel& v = g.spacecraft.rockets[0];
    ASSERT_GT(glm::length(v.tilt), 0.1f);
    for (const glm::vec3 p : {glm::vec3(0.0f), glm::vec3(0.0f, 22.0f, 0.0f), glm::vec3(1.5f, 9.0f, -2.0f)}) {
        EXPECT_LT(glm::distance(deck_world(*deck, p), rocket_local_to_world(v, p)), 1e-3f);
        EXPECT_LT(glm::distance(deck_local(*deck, rocket_local_to_world(v, p)), p), 1e-3f);
    }

    // A floor leaning 0.35 rad toward +x: the player stands on it and does not slide off.
    Game h = game_at(w, {kX, kY + 20.0f, kZ});
    MovingDeck floor;
    floor.kind = DeckKind::Rocket;
    floor.position = {kX, kY + 19.0f, kZ};
    floor.tilt = {0.35f, 0.0f};
    floor.boxes = {DeckBox{{-5.0f, 0.0f, -5.0f}, {5.0f, 1.0f, 5.0f}}};
    h.avatar.decks.push_back(floor);
    h.player.position = deck_world(floor, {0.0f, 1.02f, 0.0f});
    h.player.prev_position = h.player.position;
    step(h, w, keys(0, 0), 60);
    ASSERT_TRUE(h.avatar.deck_aboard);
    saved::Vessel same;
    same.position = floor.position;
    same.tilt = floor.tilt;
    EXPECT_LT(glm::distance(h.player.position, rocket_local_to_world(same, {0.0f, 1.0f, 0.0f})), 0.05f);
}

TEST(BodyDeck, RocketsTakeTheWholeVelocityAndCraftsTheirTurn) {
    world::World w = make_test_world();
    // A rocket floor climbing at 20: the player stands on it, not falling through.
    Game g = game_at(w, {kX, kY + 20.0f, kZ});
    MovingDeck rocket;
    rocket.kind = DeckKind::Rocket;
    rocket.position = {kX, kY + 19.0f, kZ};
    rocket.velocity = {0.0f, 20.0f, 0.0f};
    rocket.boxes = {DeckBox{{-5.0f, 0.0f, -5.0f}, {5.0f, 1.0f, 5.0f}}};
    g.avatar.decks.push_back(rocket);
    step(g, w, keys(0, 0), 60);
    ASSERT_TRUE(g.avatar.deck_aboard);
    EXPECT_NEAR(g.player.position.y - g.avatar.decks[0].position.y, 1.0f, 0.05f);

    // The frame velocities: a ship's horizontal part, a rocket's whole, a craft's turn at the point.
    MovingDeck ship = rocket;
    ship.kind = DeckKind::Ship;
    ship.velocity = {3.0f, 2.0f, -1.0f};
    EXPECT_EQ(deck_point_velocity(ship, {}), glm::vec3(3.0f, 0.0f, -1.0f));
    // A ship's turn moves a point on it: rolling at 0.5 rad/s about z, a point 2 above its place
    // moves 1 m/s toward −x; yawing at 0.5 rad/s (ω along −y), its bow 4 ahead (−z) swings toward +x.
    const auto expect_near_vec = [](glm::vec3 got, glm::vec3 want, float tol) {
        EXPECT_NEAR(got.x, want.x, tol);
        EXPECT_NEAR(got.y, want.y, tol);
        EXPECT_NEAR(got.z, want.z, tol);
    };
    ship.position = {};
    ship.spin = {0.0f, 0.0f, 0.5f};
    expect_near_vec(deck_point_velocity(ship, {0.0f, 2.0f, 0.0f}), {2.0f, 0.0f, -1.0f}, 1e-6f);
    ship.spin = {0.0f, -0.5f, 0.0f};
    expect_near_vec(deck_point_velocity(ship, {0.0f, 0.0f, -4.0f}), {5.0f, 0.0f, -1.0f}, 1e-6f);
    ship.spin = {};
    rocket.velocity = ship.velocity;
    EXPECT_EQ(deck_point_velocity(rocket, {}), ship.velocity);
    MovingDeck craft;
    craft.kind = DeckKind::Craft;
    craft.velocity = {1.0f, 0.0f, 0.0f};
    craft.yaw_rate = 0.5f;
    const glm::vec3 v = deck_point_velocity(craft, {0.0f, 0.0f, 2.0f});
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);  // 1 − 0.5 × 2
    EXPECT_NEAR(v.z, 0.0f, 1e-6f);

    // A craft's layout is tested in its own frame: a long box along x, turned a quarter about y,
    // lies along z in the world.
    craft.position = {10.0f, 0.0f, 10.0f};
    craft.yaw = base::kHalfPi;
    const std::vector<DeckBox> layout{DeckBox{{-4.0f, 0.0f, -0.5f}, {4.0f, 1.0f, 0.5f}}};
    const DeckBox along_z{{9.8f, 0.2f, 12.8f}, {10.2f, 0.8f, 13.2f}};
    const DeckBox along_x{{12.8f, 0.2f, 9.8f}, {13.2f, 0.8f, 10.2f}};
    EXPECT_TRUE(craft_layout_overlaps(layout, along_z, craft));
    EXPECT_FALSE(craft_layout_overlaps(layout, along_x, craft));
    // Walking inside it stops at its boxes as on any deck.
    CraftBody body{{0.0f, 1.0f, 0.0f}, 1.78f};
    const std::vector<DeckBox> wall{DeckBox{{2.0f, 0.0f, -1.0f}, {3.0f, 3.0f, 1.0f}}};
    EXPECT_TRUE(craft_move_axis(wall, 0, 3.0f, body));
    EXPECT_NEAR(body.feet.x, 2.0f - 0.278f - 0.004f, 0.003f);
}

// ---- Hazards and trips ----

TEST(BodyHazard, LavaBurnsInNormalAndOnlySlowsInDreamer) {
    world::World w = make_test_world(7104);
    set_difficulty(w.seed(), world::Difficulty::Normal);
    floor_at(w);
    fill(w, kAreaX - 2, kAreaX + 2, kAreaY, kAreaY, kAreaZ - 2, kAreaZ + 2, world::Block::Lava);
    Game g = game_at(w, {kX, kY, kZ});
    step(g, w, keys(0, 0));
    ASSERT_FALSE(g.events.sounds.empty());
    EXPECT_EQ(g.events.sounds.front().name, "lava_sear");
    int ticks = 1;
    while (g.player.health > 0.0f && ticks < 600) {
        step(g, w, keys(0, 0));
        ++ticks;
    }
    EXPECT_NEAR(ticks / 60.0f, 1.0f / 0.32f, 0.05f);
    ASSERT_TRUE(g.avatar.fallen);
    EXPECT_EQ(g.avatar.fallen->cause, FallCause::Lava);
    EXPECT_GE(count_cues(g, "player_hurt"), 5);

    Game d = game_at(w, {kX, kY, kZ}, GameMode::Dreamer);
    d.player.velocity.x = 4.0f;
    step(d, w, keys(0, 0), 30);
    EXPECT_EQ(d.player.health, 1.0f);
    EXPECT_TRUE(d.avatar.in_lava);
    EXPECT_EQ(d.avatar.burn_time, 0.0f);
}

TEST(BodyHazard, AbyssSwallowsIntoAPendingTripAndFallingOutKills) {
    // The Belt has no floor anywhere: every column is void, and the abyss sends the player home to
    // the surface. A Biomes world's floor cells opened to the void send the player to the depths.
    struct AbyssCase {
        const char* what;
        bool belt;
        uint8_t target;
        const char* chat;
    };
    for (const AbyssCase& c : {AbyssCase{"The Belt", true, kTargetHomeSurface, "chat.abyss.into_space"},
                               AbyssCase{"a Biomes world", false, kTargetDepths, "chat.abyss.swallows"}}) {
        SCOPED_TRACE(c.what);
        world::World v = c.belt ? world::World::create(7106, world::ForestGenerator::Models,
                                                       world::planet_world_kind(5), 1, 1)
                                : make_test_world(7107);
        if (c.belt) {
            world::register_world_kind(v.seed(), world::planet_world_kind(5));
            const world::ChunkKey k = world::chunk_key_of(kAreaX, kAreaZ);
            for (int32_t cx = k.cx - 2; cx <= k.cx + 2; ++cx)
                for (int32_t cz = k.cz - 2; cz <= k.cz + 2; ++cz)
                    state_of(v).loaded.try_emplace(world::ChunkKey{cx, cz}, world::ChunkKey{cx, cz});
        }
        for (int32_t x = kAreaX - 3; x <= kAreaX + 3; ++x)
            for (int32_t z = kAreaZ - 3; z <= kAreaZ + 3; ++z)
                state_of(v).edits[world::chunk_key_of(x, z)][world::BlockPos{x, -60, z}] = world::Block::Air;
        ASSERT_TRUE(c.belt ? world::column_is_void(v.seed(), kAreaX, kAreaZ)
                           : world::floor_cell_is_open(v, kAreaX, kAreaZ));
        // The Belt has no air: a Normal player without a suit dies there at once; the Dreamer falls.
        Game g = game_at(v, {kX, -61.0f, kZ}, c.belt ? GameMode::Dreamer : GameMode::Normal);
        int ticks = 0;
        while (!trip_pending(g.trip) && ticks < 2000) {
            step(g, v, keys(0, 0));
            ++ticks;
        }
        ASSERT_TRUE(trip_pending(g.trip));
        const PendingTrip trip = peek_trip(g.trip);
        EXPECT_EQ(trip.kind, kTripAbyss);
        EXPECT_EQ(trip.target, c.target);
        EXPECT_GE(count_cues(g, "abyss_wind"), 1);
        EXPECT_FALSE(g.avatar.fallen);
        EXPECT_NEAR(ticks / 60.0f, 13.3f, 0.05f);  // swallowed after 13.3 s (before reaching -502)
        // Swallowed once: while the trip is pending, further ticks in the abyss count nothing more.
        for (int i = 0; i < 30; ++i)
            step(g, v, keys(0, 0));
        EXPECT_EQ(g.avatar.abyss_falls, 1u);
        EXPECT_EQ(std::count(g.events.chat.begin(), g.events.chat.end(), std::string(c.chat)), 1);
        EXPECT_EQ(peek_trip(g.trip).target, c.target);
    }
    world::World w = make_test_world(7105);
    set_difficulty(w.seed(), world::Difficulty::Normal);
    // Below -74 with no free place within reach (buried): Normal falls, Dreamer respawns.
    fill(w, kAreaX + 19, kAreaX + 21, -59, 101, kAreaZ - 1, kAreaZ + 1, world::Block::Stone);
    Game n = game_at(w, {kX + 20.0f, -75.0f, kZ});
    step(n, w, keys(0, 0));
    EXPECT_TRUE(n.avatar.fallen);
    Game d = game_at(w, {kX + 20.0f, -75.0f, kZ}, GameMode::Dreamer);
    step(d, w, keys(0, 0));
    EXPECT_FALSE(d.avatar.fallen);
    EXPECT_GT(d.player.position.y, -74.0f);
    EXPECT_NE(find_cue(d, "respawn"), nullptr);
}

TEST(BodyTrip, FirstRequestWinsAndAPendingTripHoldsThePlayer) {
    world::World w = make_test_world();
    floor_at(w, 30);
    Game g = game_at(w, {kX, kY, kZ});
    request_trip(g.trip, kTargetMoon, kTripChat);
    request_trip(g.trip, kTargetHomeSurface, kTripShrine);
    PendingTrip p = peek_trip(g.trip);
    EXPECT_EQ(p.kind, kTripChat);
    EXPECT_EQ(p.target, kTargetMoon);
    // A running player stops at once while the trip waits.
    g.player.velocity = {0.0f, 0.0f, -12.8f};
    step(g, w, keys(0, 1, false, false, true));
    EXPECT_EQ(g.player.velocity.z, 0.0f);
    EXPECT_EQ(take_trip(g.trip)->target, kTargetMoon);
    EXPECT_FALSE(take_trip(g.trip));
    // The shrine of Hell lifts once, then waits 6 s.
    state_of(w).kind = world::WorldKind::Hell;
    world::put_block(w, {kAreaX, kAreaY - 1, kAreaZ}, world::Block::AscensionCore, 0);
    Game h = game_at(w, {kX, kY, kZ});
    step(h, w, keys(0, 0));
    p = peek_trip(h.trip);
    EXPECT_EQ(p.kind, kTripShrine);
    EXPECT_EQ(p.target, kTargetHomeSurface);
    EXPECT_EQ(h.events.chat.back(), "chat.shrine.lifts");
    EXPECT_TRUE(take_trip(h.trip));
    step(h, w, keys(0, 0), 60);
    EXPECT_FALSE(trip_pending(h.trip));
    // Each game holds its own trip: the other game has none waiting.
    EXPECT_FALSE(trip_pending(g.trip));
    state_of(w).kind = world::WorldKind::Biomes;
}

// ---- Placement and beasts ----

TEST(BodyPlacement, PlayerLiftedOutOfBlocksAndViewReduced) {
    world::World w = make_test_world();
    fill(w, kAreaX - 1, kAreaX + 1, kAreaY, kAreaY + 29, kAreaZ - 1, kAreaZ + 1, world::Block::Stone);
    Game g = game_at(w, {kX, kY, kZ});
    const glm::vec3 at = testing::place_game(g, w, {kX, kY, kZ}, -base::kHalfPi, 3.0f);
    EXPECT_EQ(at.y, kY + 30.0f);
    EXPECT_EQ(g.player.position, at);
    EXPECT_NEAR(g.player.yaw, 3.0f * base::kHalfPi, 1e-5f);
    EXPECT_EQ(g.player.pitch, 1.4f);
    EXPECT_EQ(g.player.velocity, glm::vec3(0.0f));
}

TEST(BodyPlacement, BeastsArePlacedFromTheSeedAlone) {
    // Natural terrain: columns come from the generator.
    const auto populate = [](uint64_t seed, glm::vec3 where) {
        world::World w =
            world::World::create(seed, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
        Game g = new_game(w, false);
        g.creatures.hostiles.clear();
        g.wait_for_chunks = 0;
        g.player.position = where;
        populate_beasts_around(g.creatures, w, g.player.position, g.wait_for_chunks != 0);
        return g.creatures.hostiles;
    };
    const glm::vec3 far{3000.5f, 80.0f, -2000.5f};
    const std::vector<HostileCreature> a = populate(4242, far);
    const std::vector<HostileCreature> b = populate(4242, far);
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].id, b[i].id);
        EXPECT_EQ(a[i].kind, b[i].kind);
        EXPECT_EQ(a[i].position, b[i].position);
        EXPECT_EQ(a[i].yaw, b[i].yaw);
        EXPECT_NE(a[i].id >> 63, 0u);
        EXPECT_LE(std::abs(a[i].region[0] - static_cast<int32_t>(std::floor(far.x / 48.0f))), 1);
    }
    const std::vector<HostileCreature> other = populate(4243, far);
    EXPECT_TRUE(other.empty() || other[0].id != a[0].id);

    world::World w =
        world::World::create(4242, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    Game g = new_game(w, false);
    g.creatures.hostiles.clear();
    g.wait_for_chunks = 0;
    g.player.position = far;
    populate_beasts_around(g.creatures, w, g.player.position, g.wait_for_chunks != 0);
    const size_t count = g.creatures.hostiles.size();
    // Moving inside the cell changes nothing; a defeated beast never returns.
    g.creatures.defeated.insert(g.creatures.hostiles[0].id);
    const uint64_t gone = g.creatures.hostiles[0].id;
    g.creatures.hostiles.erase(g.creatures.hostiles.begin());
    g.player.position.x += 1.0f;
    populate_beasts_around(g.creatures, w, g.player.position, g.wait_for_chunks != 0);
    EXPECT_EQ(g.creatures.hostiles.size(), count - 1);
    g.creatures.populated_cell_set = false;
    populate_beasts_around(g.creatures, w, g.player.position, g.wait_for_chunks != 0);
    EXPECT_TRUE(std::none_of(g.creatures.hostiles.begin(), g.creatures.hostiles.end(),
                             [&](const HostileCreature& c) { return c.id == gone; }));
    // On the Moon the list empties.
    state_of(w).kind = world::WorldKind::Moon;
    g.creatures.populated_cell_set = false;
    populate_beasts_around(g.creatures, w, g.player.position, g.wait_for_chunks != 0);
    EXPECT_TRUE(g.creatures.hostiles.empty());
}

TEST(BodyPlacement, FreeCellsStandOnGroundOutOfWater) {
    world::World w = make_test_world();
    floor_at(w);
    const auto spot = find_free_cell_near(w, 0.32f, 1.84f, kAreaX, kAreaZ);
    // The test area's empty chunks keep no heights: the search follows the world's heights.
    const int32_t h = world::world_height_at(w, kAreaX, kAreaZ);
    if (h == kAreaY) {
        ASSERT_TRUE(spot);
        EXPECT_EQ(*spot, glm::vec3(kX, kY, kZ));
    }
    // With every column blocked, nothing within the 13 × 13 area qualifies.
    world::World full = make_test_world();
    fill(full, kAreaX - 7, kAreaX + 7, kAreaY - 5, kAreaY + 5, kAreaZ - 7, kAreaZ + 7, world::Block::Stone);
    EXPECT_FALSE(find_free_cell_near(full, 0.32f, 1.84f, kAreaX, kAreaZ) &&
                 world::world_height_at(full, kAreaX, kAreaZ) <= kAreaY + 5);
}

// A ray through a cell's edge, where two axes are crossed at the same distance, crosses x before
// y and before z, and y before z: both neighbours are solid and the first crossed is hit.
TEST(BodyCollision, ARayThroughAnEdgeCrossesXFirstThenY) {
    const int32_t x = kAreaX, y = kAreaY + 10, z = kAreaZ;
    const float s = 0.70710677f;
    struct Case {
        const char* what;
        glm::vec3 dir;
        std::array<int32_t, 3> a, b;  // the two neighbours across the edge
        std::array<int32_t, 3> cell, normal;
    } cases[] = {
        {"x and y tied", {s, s, 0}, {x + 1, y, z}, {x, y + 1, z}, {x + 1, y, z}, {-1, 0, 0}},
        {"x and z tied", {s, 0, s}, {x + 1, y, z}, {x, y, z + 1}, {x + 1, y, z}, {-1, 0, 0}},
        {"y and z tied", {0, s, s}, {x, y + 1, z}, {x, y, z + 1}, {x, y + 1, z}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        world::World w = make_test_world();
        fill(w, c.a[0], c.a[0], c.a[1], c.a[1], c.a[2], c.a[2], world::Block::Stone);
        fill(w, c.b[0], c.b[0], c.b[1], c.b[1], c.b[2], c.b[2], world::Block::Stone);
        const BlockRayHit r = cast_block_ray(w, {x + 0.5f, y + 0.5f, z + 0.5f}, c.dir, 4.0f);
        ASSERT_TRUE(r.hit) << c.what;
        EXPECT_EQ(r.cell, c.cell) << c.what;
        EXPECT_EQ(r.normal, c.normal) << c.what;
        EXPECT_NEAR(r.distance, 0.5f / s, 1e-4f) << c.what;
    }
}

// A parry's sparks: each within 0.14 of the point on every axis, thrown at (2.2·u1, 1.1·u2 + 2,
// 2.2·u3) and sized 0.035 + 0.042·|u3| by the same u3, short-lived spark pieces of the colour.
TEST(BodyEffects, EachSparkOfABurstFollowsItsDraws) {
    const glm::vec3 at{10.0f, 20.0f, 30.0f};
    const std::array<float, 4> colour{0.92f, 0.68f, 0.29f, 1.0f};
    EffectsState fx;
    spark_burst(fx, 2.0f, at, 7, colour, 11);
    ASSERT_EQ(fx.debris.size(), 11u);
    float widest = 0.0f;
    for (const DebrisPiece& p : fx.debris) {
        for (int a = 0; a < 3; ++a)
            EXPECT_LE(std::fabs(p.position[a] - at[a]), 0.14f + 1e-5f) << a;
        EXPECT_LE(std::fabs(p.velocity.x), 2.2f);
        EXPECT_LE(std::fabs(p.velocity.y - 2.0f), 1.1f + 1e-6f);
        EXPECT_LE(std::fabs(p.velocity.z), 2.2f);
        const float u3 = p.velocity.z / 2.2f;
        EXPECT_NEAR(p.size.x, 0.035f + 0.042f * std::fabs(u3), 1e-6f);
        EXPECT_EQ(p.size.x, p.size.y);
        EXPECT_EQ(p.size.x, p.size.z);
        EXPECT_EQ(p.kind, 0);
        EXPECT_FLOAT_EQ(p.life, 0.4f);
        EXPECT_EQ(p.color, colour);
        widest = std::max(widest, std::fabs(u3));
    }
    EXPECT_GT(widest, 0.3f) << "the draws spread";
}

// The approach's bundle reaches 0.13 to each side of the line, across and up and down: a block met
// by one side ray alone still stops the point 0.12 short of its face.
TEST(BodyCollision, EachSideRayOfTheApproachStopsThePoint) {
    const int32_t x = kAreaX, y = kAreaY + 10, z = kAreaZ;
    struct Case {
        const char* what;
        float line_y, line_z;  // the line's offset in its cell
        std::array<int32_t, 3> block;
    } cases[] = {
        {"beside, +z", 0.5f, 0.95f, {x + 2, y, z + 1}},
        {"beside, -z", 0.5f, 0.05f, {x + 2, y, z - 1}},
        {"above", 0.95f, 0.5f, {x + 2, y + 1, z}},
        {"below", 0.05f, 0.5f, {x + 2, y - 1, z}},
    };
    for (const Case& c : cases) {
        world::World w = make_test_world();
        const glm::vec3 from{x + 0.5f, y + c.line_y, z + c.line_z};
        const glm::vec3 to = from + glm::vec3(5.0f, 0.0f, 0.0f);
        EXPECT_NEAR(approach_point(w, from, to).x, to.x, 1e-4f) << c.what << ": nothing in the way";
        fill(w, c.block[0], c.block[0], c.block[1], c.block[1], c.block[2], c.block[2], world::Block::Stone);
        const glm::vec3 got = approach_point(w, from, to);
        EXPECT_NEAR(got.x, from.x + 1.5f - 0.12f, 1e-4f) << c.what;
        EXPECT_EQ(got.y, from.y) << c.what;
        EXPECT_EQ(got.z, from.z) << c.what;
    }
}

// A splash rings its point: every droplet starts 0.028 above it at a radius (r′ + 1)·0.045 + 0.22
// + 0.1·m, flies out at 0.49·r′ + 0.78 + 0.9·m with the same r′ plus 0.31 of the drift, rises at
// 1.15 + 1.65·m ± 0.66 (0.9 more for every third), lives 0.7 + 0.29·m and is 0.06 (every third
// 0.035) × (1 ± 0.28) large; one draw for the phase and two per droplet made.
TEST(BodyEffects, SplashDropletsRingThePointAsTheirDrawsSay) {
    world::World w = make_test_world();
    // Near the origin, where floats resolve the ring finely.
    const glm::vec3 at{0.5f, 40.0f, 0.5f};
    for (const float m : {0.0f, 0.6f, 1.4f}) {
        SplashState still, drifting;
        still.counter = drifting.counter = 40;
        spawn_splash(still, w, at, 0.0f, 0.0f, m, 9);
        spawn_splash(drifting, w, at, 2.0f, -1.0f, m, 9);
        ASSERT_EQ(still.droplets.size(), 9u) << m;
        EXPECT_EQ(still.counter, 40u + 1u + 2u * 9u) << m;
        // Replayed from the counter: after the phase draw each droplet's first draw r gives its
        // jitter, spread and rise from bits 0-9, 10-19 and 20-29 (v / 511.5 - 1), its second the turn.
        uint64_t replay = 40;
        (void)splash_draw(replay);
        for (size_t i = 0; i < 9; ++i) {
            const uint64_t r = splash_draw(replay);
            (void)splash_draw(replay);
            const auto field = [r](int shift) { return float((r >> shift) & 1023) / 511.5f - 1.0f; };
            const SplashDroplet& d = still.droplets[i];
            const float lift = i % 3 == 0 ? 0.9f : 0.0f;
            EXPECT_NEAR(std::hypot(d.position.x - at.x, d.position.z - at.z),
                        (field(10) + 1.0f) * 0.045f + 0.22f + 0.1f * m, 1e-5f)
                << i;
            EXPECT_NEAR(d.velocity.y, 0.66f * field(20) + 1.15f + 1.65f * m + lift, 1e-4f) << i;
            EXPECT_NEAR(d.size, (i % 3 == 0 ? 0.035f : 0.06f) * (1.0f + 0.28f * field(0)), 1e-6f) << i;
        }
        for (size_t i = 0; i < 9; ++i) {
            SCOPED_TRACE(::testing::Message() << "m " << m << " droplet " << i);
            const SplashDroplet& d = still.droplets[i];
            EXPECT_FLOAT_EQ(d.position.y, at.y + 0.028f);
            const float radius = std::hypot(d.position.x - at.x, d.position.z - at.z);
            EXPECT_GE(radius, 0.22f + 0.1f * m - 1e-5f);
            EXPECT_LT(radius, 0.31f + 0.1f * m + 1e-5f);
            const float r1 = (radius - 0.22f - 0.1f * m) / 0.045f - 1.0f;
            EXPECT_NEAR(std::hypot(d.velocity.x, d.velocity.z), 0.49f * r1 + 0.78f + 0.9f * m, 1e-3f);
            // Outward, away from the point.
            EXPECT_GT(d.velocity.x * (d.position.x - at.x) + d.velocity.z * (d.position.z - at.z), 0.0f);
            const float lift = i % 3 == 0 ? 0.9f : 0.0f;
            EXPECT_LE(std::fabs(d.velocity.y - lift - 1.15f - 1.65f * m), 0.66f + 1e-5f);
            EXPECT_FLOAT_EQ(d.life, 0.7f + 0.29f * m);
            const float base = i % 3 == 0 ? 0.035f : 0.06f;
            EXPECT_LE(std::fabs(d.size / base - 1.0f), 0.28f + 1e-5f);
            EXPECT_EQ(d.age, 0.0f);
            const SplashDroplet& e = drifting.droplets[i];
            EXPECT_EQ(e.position, d.position);
            EXPECT_NEAR(e.velocity.x - d.velocity.x, 0.62f, 1e-5f);
            EXPECT_NEAR(e.velocity.z - d.velocity.z, -0.31f, 1e-5f);
            EXPECT_EQ(e.velocity.y, d.velocity.y);
        }
        // The draw r that scales a droplet's size also turned its place on the ring by 0.28·r of a
        // slot (2π/9): taking that turn back leaves every droplet at the one random phase.
        std::vector<float> phases;
        for (size_t i = 0; i < 9; ++i) {
            const SplashDroplet& d = still.droplets[i];
            const float r = (d.size / (i % 3 == 0 ? 0.035f : 0.06f) - 1.0f) / 0.28f;
            const float angle = std::atan2(d.position.x - at.x, d.position.z - at.z);
            phases.push_back(angle - (static_cast<float>(i) + 0.28f * r) * base::kTwoPi / 9.0f);
        }
        for (size_t i = 1; i < 9; ++i) {
            const float apart = std::remainder(phases[i] - phases[0], base::kTwoPi);
            EXPECT_NEAR(apart, 0.0f, 2e-3f) << "m " << m << " droplet " << i;
        }
    }
}

// A droplet falls at 9.8 m/s² and moves by its new speed each tick; it goes at the end of its life.
TEST(BodyEffects, SplashDropletsFallAtNinePointEight) {
    world::World w = make_test_world();
    SplashState s;
    spawn_splash(s, w, {0.5f, 40.0f, 0.5f}, 0.0f, 0.0f, 0.5f, 4);
    ASSERT_EQ(s.droplets.size(), 4u);
    const std::vector<SplashDroplet> before = s.droplets;
    advance_splashes(s, w);
    ASSERT_EQ(s.droplets.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const SplashDroplet& d = s.droplets[i];
        EXPECT_NEAR(d.velocity.y, before[i].velocity.y - 9.8f / 60.0f, 1e-5f) << i;
        EXPECT_NEAR(d.position.y, before[i].position.y + d.velocity.y / 60.0f, 1e-5f) << i;
        EXPECT_FLOAT_EQ(d.age, 1.0f / 60.0f) << i;
    }
    s.droplets[0].age = s.droplets[0].life - 0.5f / 60.0f;
    advance_splashes(s, w);
    EXPECT_EQ(s.droplets.size(), 3u);
}

// A wall takes the droplets whose start cell lies in it, and a full list takes none; each still
// spends the phase draw.
TEST(BodyEffects, AWallAndAFullListKeepSplashDroplets) {
    world::World w = make_test_world();
    const int32_t x = kAreaX, y = kAreaY + 20, z = kAreaZ;
    fill(w, x + 1, x + 1, y, y, z - 1, z + 1, world::Block::Stone);
    SplashState s;
    spawn_splash(s, w, {x + 0.85f, y + 0.5f, z + 0.5f}, 0.0f, 0.0f, 0.5f, 12);
    EXPECT_GT(s.droplets.size(), 0u);
    EXPECT_LT(s.droplets.size(), 12u);
    for (const SplashDroplet& d : s.droplets)
        EXPECT_LT(d.position.x, x + 1.0f);
    SplashState full;
    full.droplets.resize(kMaxSplashDroplets);
    full.counter = 5;
    spawn_splash(full, w, {x + 0.5f, y + 5.5f, z + 0.5f}, 0.0f, 0.0f, 0.5f, 12);
    EXPECT_EQ(full.droplets.size(), kMaxSplashDroplets);
    EXPECT_EQ(full.counter, 6u);
    SplashState none;
    spawn_splash(none, w, {x + 0.5f, y + 5.5f, z + 0.5f}, 0.0f, 0.0f, 0.5f, 0);
    EXPECT_TRUE(none.droplets.empty());
    EXPECT_EQ(none.counter, 1u);
}

// A body stands on ground when its box lowered by 0.025 meets a block: up to 0.025 above the top,
// and over the edge of a one-block pillar while any part of the box still lies over it, on every
// side.
TEST(BodyGround, ABodyStandsWhileItsBoxLoweredByAFortiethOverlapsTheBlock) {
    world::World w = make_test_world();
    const int32_t x = kAreaX, y = kAreaY, z = kAreaZ;
    fill(w, x, x, y, y, z, z, world::Block::Stone);
    const float top = y + 1.0f, hw = kPlayerHalfWidth;
    const struct {
        const char* what;
        glm::vec3 feet;
        bool stands;
    } cases[] = {
        {"on the middle", {x + 0.5f, top, z + 0.5f}, true},
        {"0.02 above", {x + 0.5f, top + 0.02f, z + 0.5f}, true},
        {"0.03 above", {x + 0.5f, top + 0.03f, z + 0.5f}, false},
        {"0.05 over the +x edge", {x + 1.0f + hw - 0.05f, top, z + 0.5f}, true},
        {"0.05 past the +x edge", {x + 1.0f + hw + 0.05f, top, z + 0.5f}, false},
        {"0.05 over the -x edge", {x - hw + 0.05f, top, z + 0.5f}, true},
        {"0.05 past the -x edge", {x - hw - 0.05f, top, z + 0.5f}, false},
        {"0.05 over the +z edge", {x + 0.5f, top, z + 1.0f + hw - 0.05f}, true},
        {"0.05 past the +z edge", {x + 0.5f, top, z + 1.0f + hw + 0.05f}, false},
        {"0.05 over the -z edge", {x + 0.5f, top, z - hw + 0.05f}, true},
        {"0.05 past the -z edge", {x + 0.5f, top, z - hw - 0.05f}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stands_on_ground(hw, kPlayerHeight, w, c.feet), c.stands) << c.what;
}

// A cave prop's blocking box counts only a true overlap: a box touching one of its six faces is
// free, the same box 0.01 into it is blocked.
TEST(BodyCollision, ABoxTouchingACavePropsFaceIsFree) {
    world::World w = make_test_world();
    world::StandingProp p;
    p.cell = {kAreaX + 1, kAreaY, kAreaZ};
    p.position = {kX + 1.5f, kY, kZ};
    p.height = 1.2f;
    p.half_width = p.half_x = p.half_z = 0.4f;
    p.scale = 1.0f;
    p.present = true;
    state_of(w).cave_props.cells[p.cell] = p;
    const float px = p.position[0], y = p.position[1], pz = p.position[2];
    const float ex = p.scale * p.half_x * 0.8f;
    const float base = y + 0.02f, top = y + 0.92f * p.scale * p.height;
    using Box = std::pair<std::array<float, 3>, std::array<float, 3>>;
    // A 0.2 box against a face, `into` inside it.
    const auto against = [&](int face, float into) -> Box {
        std::array<float, 3> lo{px - 0.1f, y + 0.5f, pz - 0.1f}, hi{px + 0.1f, y + 0.7f, pz + 0.1f};
        switch (face) {
            case 0:
                hi[0] = px - ex + into;
                lo[0] = hi[0] - 0.2f;
                break;
            case 1:
                lo[0] = px + ex - into;
                hi[0] = lo[0] + 0.2f;
                break;
            case 2:
                hi[2] = pz - ex + into;
                lo[2] = hi[2] - 0.2f;
                break;
            case 3:
                lo[2] = pz + ex - into;
                hi[2] = lo[2] + 0.2f;
                break;
            case 4:
                hi[1] = base + into;
                lo[1] = hi[1] - 0.2f;
                break;
            default:
                lo[1] = top - into;
                hi[1] = lo[1] + 0.2f;
                break;
        }
        return {lo, hi};
    };
    const char* names[] = {"-x", "+x", "-z", "+z", "base", "top"};
    for (int face = 0; face < 6; ++face)
        for (const float into : {0.0f, 0.01f}) {
            const auto [lo, hi] = against(face, into);
            EXPECT_EQ(box_hits_props_or_trees(w, lo, hi), into > 0.0f) << names[face] << " " << into;
        }
}

// A ground prop turned by 45° is passed by its own length axis: a small box just beyond its end
// along that axis (x turned to (cos, −sin)) is free, though the world's axes and the prop's width
// axis all see the two overlap; just inside the end it hits.
TEST(BodyCollision, AGroundPropsEndIsPassedAlongItsOwnAxis) {
    world::World w = make_test_world();
    const auto& sizes = world::ground_prop_sizes();
    uint16_t kind = 0;
    float best = 0.0f;
    for (uint16_t k = 0; k < sizes.size(); ++k)
        if (sizes[k].top > 0.1f && sizes[k].half_z > 0.1f && sizes[k].half_x / sizes[k].half_z > best) {
            best = sizes[k].half_x / sizes[k].half_z;
            kind = k;
        }
    ASSERT_GE(best, 1.5f) << "a prop long along its own x";
    world::GroundProp prop;
    prop.x = 10.0f;
    prop.y = 50.0f;
    prop.z = 20.0f;
    prop.scale = 1.0f;
    prop.kind = kind;
    prop.yaw = base::kQuarterPi;
    state_of(w).ground_prop_cells.solid_props = {prop};
    const float end = 0.85f * sizes[kind].half_x;
    const float c = std::cos(prop.yaw), s = std::sin(prop.yaw);
    for (const float along : {end - 0.03f, end + 0.03f}) {
        const float x = prop.x + along * c, z = prop.z - along * s;
        EXPECT_EQ(box_hits_props_or_trees(w, {x - 0.02f, 50.0f, z - 0.02f}, {x + 0.02f, 50.5f, z + 0.02f}),
                  along < end)
            << along;
    }
}

}  // namespace
}  // namespace mf::game
