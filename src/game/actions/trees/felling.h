#pragma once
// Felling a standing tree: each tick of striking it with a felling tool brings it closer to
// toppling, with a chop (sound and wood chips) every 0.42 s; once done, the tree leaves the world,
// its roots burst from the ground and it falls away from the player, to lie still and leave its
// pieces as drops. In the Dreamer mode a struck tree topples at once and leaves nothing.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "game/actions/trees/falling_trees.h"
#include "game/actions/trees/tree_felling.h"
#include "game/core/core_fwd.h"
#include "game/core/sight/view_ray.h"
#include "game/records/items/slot.h"
#include "game/records/saved/player_values.h"
#include "world/gen/trees/tree_layout.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct EffectsState;
struct HandsState;
struct HatchetGuide;
struct LooseBlock;
struct TreeTarget;

// The tree step of one tick, as far as felling without a tool goes: while `acting` on the aimed,
// standing tree with no felling tool `held` (Normal mode), an idle hand swings with a dull knock,
// then the axe help opens (`guide`, at the game `clock`).
void strike_tree_without_tool(HandsState& hands, const AimRecord& aim, Player& player, Events& events,
                              Slot held, HatchetGuide& guide, float clock, const world::World& world,
                              bool acting);
// The felling step of one tick; `acting` is the tick's action flag and `held` the item in hand. A
// strike with a felling tool swings the hand and brings the aimed tree closer to toppling; without
// one, the strike without a tool (`strike_tree_without_tool`, the axe help through `guide`); in the
// Dreamer mode the tree topples at once.
void advance_tree_felling(HandsState& hands, const AimRecord& aim, Player& player, Events& events,
                          EffectsState& effects, Slot held, HatchetGuide& guide, float clock,
                          world::World& world, bool acting);

// The felling step in two halves around the swing of the hand.
struct FellingStep {
    enum class Kind : uint8_t {
        Idle,     // nothing aimed or struck: the step is over
        Topple,   // the Dreamer's strike: the aimed tree topples at once
        NoTool,   // no felling tool in hand: the strike without a tool takes over
        Working,  // the felling goes on: `finish_felling_step` follows
    };
    Kind kind = Kind::Idle;
    bool swing = false;    // the hand is idle: a hand-action swing starts
    bool chopped = false;  // a chop falls this tick
    float elapsed = 0.0f;  // seconds of felling done
    world::PlacedTree tree;
};
// The first half: the felling ages and idles out, the shake is cleared, and a strike with the
// felling tool `held` on the aimed standing tree advances it.
FellingStep begin_felling_step(HandsState& hands, const TreeTarget& aimed, GameMode mode, Slot held,
                               glm::vec3 position, const world::World& world, bool acting);
// The second half of a working felling: the shake of the struck tree, the chop (seen from the
// player's `eye`) and, once done, the tree topples.
void finish_felling_step(HandsState& hands, const FellingStep& step, const TreeTarget& aimed, glm::vec3 eye,
                         const Player& player, Events& events, EffectsState& effects, float clock,
                         world::World& world);

// A fresh strike at the foliage of a standing tree: the nearest leaf or vine along the aim `ray`,
// short of the aimed block or trunk, is broken off for good with a rustle and a puff of leaves
// (seeded by the game `clock`). True when a piece came off.
bool break_tree_leaves(const AimRecord& aim, const ViewRay& ray, Events& events, EffectsState& effects,
                       float clock, world::World& world);

// Takes the standing tree at that cell out of the world, bursts its roots and sets it falling away
// from the player (its roots and, in the Normal mode, its drops go to the hands' lists).
void topple_tree(HandsState& hands, const Player& player, Events& events, EffectsState& effects,
                 world::World& world, int32_t cell_x, int32_t cell_z);

// Lifts a small body (a cube 0.25 on a side) out of solid blocks by resting it on the top of the
// block it is in, four times at most.
glm::vec3 lift_out_of_blocks(const world::World& world, glm::vec3 position);

// The HUD's marker of the tree the player is felling (its packed value carries the trunk's strength
// and the felling progress); none while no tree is under work.
std::optional<world::TreeWorkMarker> tree_hud_marker(const TreeFelling& felling);

// One tick of every falling tree: it turns under gravity until a contact point meets solid
// ground, rebounds a little and settles; a settled tree leaves its pieces as drops.
void advance_falling_trees(std::vector<FallingTree>& falling_trees, std::vector<LooseBlock>& loose_blocks,
                           const world::World& world);

}  // namespace mf::game
