#pragma once
// The wildlife: fish, rays, turtles, sharks, jellyfish and crabs in the sea round the player and
// loose stones on rocky ground. Each creature is a pure function of the seed, its 16-block cell
// and the clock; only the ids the player took are remembered. Cells are made inline, or by the
// "morrowfen-wildlife-cells" worker while streaming is strained.
#include <array>
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/channel.h"
#include "world/core/block.h"
#include "world/stream/world_fwd.h"
#include "world/water/column.h"

namespace mf::game {

// 0–7 sea creatures (animated), 8–10 loose tools (never made here), 11–14 stones.
using WildKind = uint16_t;
inline constexpr WildKind kWildKinds = 15;
inline constexpr WildKind kWildCrab = 7;
inline constexpr WildKind kFirstWildStone = 11;

// The name the interface shows for a kind; empty past the table.
std::string_view wild_kind_name(WildKind kind);

struct WildCreature {
    uint64_t id = 0;
    int32_t cell_x = 0, cell_z = 0;
    int32_t ground_x = 0, ground_z = 0;  // the column whose ground height is cached
    glm::vec3 base{0.0f};                // centre of its path
    float phase = 0.0f;                  // path phase; a stone's fixed yaw
    float size = 1.0f;
    float ground = 0.0f;
    glm::vec3 previous{0.0f};
    glm::vec3 position{0.0f};
    float previous_yaw = 0.0f;
    float yaw = 0.0f;  // from +z toward +x
    WildKind kind = 0;
    uint8_t fresh = 1;
    uint8_t shown = 0;
};

struct WildJob {
    uint64_t seed = 0;
    int32_t x = 0, z = 0;
    uint32_t generation = 0;
};
struct WildCellResult {
    int32_t x = 0, z = 0;
    uint32_t generation = 0;
    std::vector<WildCreature> creatures;
};

struct WildSound {
    std::string name;
    glm::vec3 position{0.0f};
    float volume = 0.0f;
};

// How the world streams round the player this tick.
struct WildStreaming {
    bool fluids_on = true;       // the fluids switch
    bool fast_travel = false;    // the avatar moves faster than 15 blocks a second
    float loaded_margin = 1e9f;  // blocks to the nearest wanted chunk not loaded yet
};

struct Wildlife {
    std::optional<base::Sender<WildJob>> jobs;  // present while there is a worker
    std::optional<base::Receiver<WildCellResult>> results;
    std::vector<std::pair<int32_t, int32_t>> pending;  // cells asked of the worker
    uint32_t generation = 0;
    std::vector<WildCreature> creatures;
    std::set<uint64_t> taken;  // collected ids; never produced again this game
    bool has_cell = false;
    int32_t last_cell_x = 0, last_cell_z = 0;
    float last_update = 0.0f;
    float next_sound = 0.0f;
    // The ground sample of a cell; the column sampler of the terrain unless a test gives its own.
    world::GroundSampler sampler = nullptr;
};

// What the creature update reads of the world at a block column or cell.
struct WildGround {
    std::function<int32_t(int32_t x, int32_t z)> height;
    std::function<world::Block(int32_t x, int32_t y, int32_t z)> block;
    std::function<uint8_t(int32_t x, int32_t y, int32_t z)> cell_block;  // 0xFF: chunk not loaded
};

// The creatures of one cell (none, 1, 2, 3 or 5), appended; `sampler` null means the terrain's
// cached column sampler.
void populate_wild_cell(uint64_t seed, int32_t cell_x, int32_t cell_z, std::vector<WildCreature>& out,
                        world::GroundSampler sampler = nullptr);

// One wildlife step at `now`: the window of 7 × 7 cells round the player, the finished worker
// results, the creatures' paths every 0.16 s and at most one sound.
std::optional<WildSound> tick_wildlife(Wildlife& wildlife, const WildGround& ground, uint64_t seed,
                                       glm::vec3 player, float now, const WildStreaming& streaming);
std::optional<WildSound> tick_wildlife(Wildlife& wildlife, const world::World& world, glm::vec3 player,
                                       float now, WildStreaming streaming);

// The worker's body: makes the cells it is sent until every sender or the receiver is gone.
void wildlife_worker(base::Receiver<WildJob> jobs, base::Sender<WildCellResult> results,
                     world::GroundSampler sampler = nullptr);

// The drawing blend between the last two updates at `clock`.
float wild_blend(const Wildlife& wildlife, float clock);

// Takes the shown creature with this id out of the list and into the taken set; its drawn
// position at `clock`, or none when there is no such creature.
std::optional<glm::vec3> take_wild_creature(Wildlife& wildlife, uint64_t id, float clock);

}  // namespace mf::game
