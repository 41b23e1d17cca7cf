#pragma once
// Trees built of world blocks: breaking a wooden block cuts every wooden piece around it that no
// longer touches the ground out of the world, with its foliage, as one rigid body that topples away
// from the player, crashes, may bounce twice and after a moment breaks up into loose blocks.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <span>
#include <utility>
#include <vector>

#include "audio/sound_cue.h"
#include "game/core/core_fwd.h"
#include "world/core/pos.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct EffectsState;
struct LooseBlock;

struct ToppleBlock {
    glm::vec3 offset{0.0f};  // from the pivot to the block's centre, upright
    uint8_t block = 0;
};

// One block structure falling over: its pose is the turn by `angle` about `axis` through `pivot`.
struct ToppleBody {
    std::vector<ToppleBlock> blocks;  // wood in discovery order, then foliage
    uint8_t landed = 0;
    float landed_time = 0.0f;
    glm::vec3 pivot{0.0f};
    glm::vec3 axis{1.0f, 0.0f, 0.0f};  // unit, horizontal
    float angle = 0.0f;
    float angular_speed = 0.32f;
    float push = 0.0f;  // angular acceleration factor
    uint8_t drops = 0;  // leaves its blocks behind (Normal mode)
    uint8_t bounces = 0;
};

// The cells of the list whose y is `level`, in list order (the bottom layer for its lowest y).
std::vector<const world::BlockPos*> cells_at_level(std::span<const world::BlockPos> cells, int32_t level);

// The unit quaternion (x, y, z, w) of a turn by `angle` about `axis`.
glm::vec4 turn_about(glm::vec3 axis, float angle);
// Rotates v by the unit quaternion q.
glm::vec3 rotate_by(const glm::vec4& q, glm::vec3 v);

// Called when a wooden block at `cell` was broken: every unsupported wooden piece around it falls,
// away from the player, onto `toppling`.
void fell_trees_around(std::vector<ToppleBody>& toppling, const Player& player,
                       std::vector<audio::SoundCue>& sounds, world::World& world,
                       const std::array<int32_t, 3>& cell);
// Whether one block of the body, turned by q about the pivot, meets a cell that stops the fall.
bool body_point_block(const ToppleBody& body, const glm::vec4& q, const world::World& world,
                      const ToppleBlock& block);
// The blocks a removed body leaves behind at their final places: all wood and every fifth block.
std::vector<std::pair<glm::vec3, uint8_t>> falling_tree_yield(const ToppleBody& body, const glm::vec4& q);

// One tick of every toppling body: it turns, crashes with its cues and debris, bounces or lands,
// and 1.2 s after landing breaks up.
// `clock` is the game time, which seeds the leaf debris.
void advance_toppling(std::vector<ToppleBody>& toppling, std::vector<LooseBlock>& loose_blocks,
                      EffectsState& effects, std::vector<audio::SoundCue>& sounds, float clock,
                      const world::World& world);

}  // namespace mf::game
