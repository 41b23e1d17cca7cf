// The world objects and bodies the frame draws, part for part, on a game holding a few of each: the
// digests were taken from the drawing as the shell did it before each system drew its own list.
#include <gtest/gtest.h>

#include <vector>

#include "app/scene/actors.h"
#include "app/scene/cosmetics_state.h"
#include "app/scene/tree_parts.h"
#include "base/hash.h"
#include "cosmetics/worn.h"
#include "game/creatures/beasts/hostile.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/species.h"
#include "game/game.h"
#include "models/posed_part.h"
#include "world/mesh/fixture_instances.h"

namespace mf::app {
namespace {

// The parts' fields (not their padding), in order.
uint64_t parts_digest(const std::vector<models::PosedPart>& parts) {
    uint64_t h = base::kFnvOffset;
    const auto add = [&](const void* p, size_t n) {
        h = base::fnv1a64(std::string_view(static_cast<const char*>(p), n), h);
    };
    for (const models::PosedPart& p : parts) {
        add(&p.model, sizeof p.model);
        add(&p.neighbours, sizeof p.neighbours);
        add(&p.tint, sizeof p.tint);
        add(&p.packed_material, sizeof p.packed_material);
        add(&p.shape, sizeof p.shape);
        add(&p.sway, sizeof p.sway);
    }
    return h;
}

game::Game busy_game() {
    game::Game g;
    g.clock = 37.25f;
    g.player.position = {2.0f, 64.0f, 3.0f};
    g.player.camera_mode = 0;
    g.items.workbenches = {{{10, 64, -3}, 0.0f}, {{-4, 63, 7}, 1.1f}};
    game::Furnace cold, lit;
    cold.cell = {5, 64, 5};
    lit.cell = {-6, 64, 2};
    lit.yaw = 2.0f;
    lit.burn = 4.0f;
    lit.heat = 420.0f;
    lit.door = 0.6f;
    g.items.furnaces = {cold, lit};
    g.ships.boats.resize(2);
    g.ships.boats[0].position = {1, 62, 1};
    g.ships.boats[1].position = {-9, 62, 14};
    g.ships.boats[1].yaw = 0.7f;
    game::saved::Vessel near, far, gone;
    near.position = {20, 64, 0};
    far.position = {0, 64, 600};
    far.tilt = {0.2f, 0.1f};
    gone.position = {0, 64, 4000};
    g.spacecraft.rockets = {near, far, gone};
    game::HostileCreature hound, wolf, away;
    hound.id = 3;
    hound.kind = game::CreatureKind::Thornhound;
    hound.position = {6, 64, 6};
    wolf.id = 4;
    wolf.kind = game::CreatureKind::Rirarod;
    wolf.position = {-8, 64, 2};
    wolf.yaw = 1.3f;
    away = hound;
    away.id = 5;
    away.position = {200, 64, 0};
    g.creatures.hostiles = {hound, wolf, away};
    const uint16_t zombie = *game::builtin_kind_of_key("zombie");
    g.creatures.creatures.push_back(game::new_creature(11, zombie, {4, 64, -6}, 0.5f));
    // A reef shark at rest at its latest update, its clip phase that of its id, and a loose tool.
    game::WildCreature fish;
    fish.id = 21;
    fish.kind = 5;
    fish.phase = float(21 % 13) * 0.29f;
    fish.previous = fish.position = {0, 60, 0};
    fish.shown = 1;
    fish.fresh = 0;
    game::WildCreature prop = fish;
    prop.kind = 9;
    g.creatures.wildlife.creatures = {fish, prop};
    g.hands.leaf_emitters = {{10.0f, 80.0f, 5.0f, 1.2f, 1.0f, 0.0f}, {0.0f, 70.0f, 0.0f, 0.8f, 0.2f, 0.5f}};
    g.hands.felling.active = true;
    g.hands.felling.progress = 0.4f;
    g.hands.felling.tree.x = 3.0f;
    g.hands.felling.tree.y = 64.0f;
    game::FallingTree falling;
    falling.tree.x = 8.0f;
    falling.tree.y = 64.0f;
    falling.pivot = {8.5f, 64.0f, 0.0f};
    falling.angle = 0.6f;
    g.hands.falling_trees = {falling};
    game::ToppleBody body;
    body.pivot = {0, 64, 9};
    body.angle = 0.3f;
    body.blocks = {{{0, 0.5f, 0}, uint8_t(world::Block::Log)}, {{0, 1.5f, 0}, uint8_t(world::Block::Leaves)}};
    g.hands.toppling = {body};
    game::ThrownItem block, spear;
    block.item = game::item::Log;
    block.position = {1, 66, 1};
    spear.item = game::item::Spear;
    spear.point_first = 1;
    spear.position = {2, 67, 0};
    spear.rotation = {0.0f, 0.3826834f, 0.0f, 0.9238795f};
    g.hands.thrown = {block, spear};
    game::LooseBlock stone, drop;
    stone.position = {3, 64.2f, 3};
    stone.block = uint8_t(world::Block::Stone);
    stone.spin = 1.0f;
    drop.item = game::item::Log;
    g.hands.loose_blocks = {stone, drop};
    return g;
}

TEST(SceneParts, EachSystemDrawsItsObjectsAsTheShellDid) {
    const game::Game g = busy_game();
    const glm::vec3 viewer{0.0f, 66.0f, 0.0f};
    std::vector<world::ShapeInstance> instances;
    std::vector<models::PosedPart> actors, objects, felled, leaves;
    CosmeticsState trail_pet;
    gather_actor_parts(g, cosmetics::Equipped{}, trail_pet, viewer, 64.0f, instances, actors);
    gather_object_parts(g, viewer, instances, objects);
    gather_felled_tree_parts(g.hands, viewer, felled);
    gather_falling_leaf_parts(g.hands, 2.75f, leaves);
    // The counts first: a digest of too few parts would prove little.
    EXPECT_EQ(leaves.size(), 2u);
    EXPECT_EQ(instances.size(), 0u);
    // The loose tool among the wildlife draws as its static shape: one part more than before it did.
    EXPECT_EQ(actors.size(), 45u);
    // The lit furnace draws its fire (bed, coals, flame, smoke) and both furnaces their body and
    // door models; the rockets their 151-box hull, the near one its decks and fittings too; each
    // rowboat its hull, three deck parts and two oars. The loose stone lies among the world's pickups, drawn
    // with the objects, no longer with the felled trees; so do the thrown log (a cube of its block) and spear
    // (its own model). The stone and the log show their own side tiles, under a white tint; so do
    // the toppling log and leaves, and the notch shows its planks and bark under its own tints.
    EXPECT_EQ(objects.size(), 414u);
    EXPECT_EQ(felled.size(), 14u);
    EXPECT_EQ(parts_digest(actors), 0xbe3f3920a38c8e96ull);
    EXPECT_EQ(parts_digest(objects), 0xab5967824221b2caull);
    EXPECT_EQ(parts_digest(felled), 0x5c7aaac2ec502a40ull);
    EXPECT_EQ(parts_digest(leaves), 0xda55642764c3ee8full);

    // The partner of a paired finish lurches with the script, the other beasts stand.
    game::Game held = busy_game();
    game::Finish f;
    f.creature_id = 3;
    f.sequence = game::Sequence::Leap;
    f.time = 0.4f;
    f.side = -1.0f;
    held.player.paired_finish = f;
    std::vector<models::PosedPart> lurching;
    gather_actor_parts(held, cosmetics::Equipped{}, trail_pet, viewer, 64.0f, instances, lurching);
    EXPECT_EQ(lurching.size(), 45u);
    EXPECT_EQ(parts_digest(lurching), 0x2a20145246b497c1ull);
}

}  // namespace
}  // namespace mf::app
