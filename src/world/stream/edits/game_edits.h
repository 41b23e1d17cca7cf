#pragma once
// How game actions change the world: the block writer with its ground rules, and the ground
// props placed in the world with the prop the player is striking.
#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "world/core/block.h"
#include "world/core/pos.h"
#include "world/stream/world_fwd.h"

namespace mf::world {

// Writes a block under the ground rules: breaking sea ice lets the sea back in, grass under an
// opaque block is stored as dirt, and an opaque block turns the grass below it into dirt. Cells
// beyond ±1,048,576, above 1023 or below -60 (-60 only on an open floor cell) are refused.
bool set_block_by_game(World& world, const BlockPos& cell, Block block);

// Gives cells back the forms a saved world recorded for them: a fluid level (241..248) on Water or
// Lava, a surface form (1..10) or snow layer (218..221) on a solid block, within the writable
// limits; any other entry is passed over.
void restore_forms(World& world, const std::vector<std::pair<BlockPos, uint8_t>>& forms);

// The game's view of a ground prop: `cell` holds its identity (tile x, tile z, index), which the
// aim, the save's broken list and the struck marker name it by.
struct GroundPropRecord {
    uint16_t kind = 0;  // 0..94
    BlockPos cell;
    std::array<float, 3> position{};
    float scale = 1.0f;
    bool present = true;
};

// A planted sapling waiting for the crop stage to grow it.
struct Sapling {
    BlockPos cell;
    float growth = 0.0f;
    float light = 1.0f;  // 0.25, 0.55 or 1.0
};

// The prop being struck, for the wobble the renderer draws.
struct StruckProp {
    bool present = false;
    BlockPos cell;
    float wobble = 0.0f;
};

// Puts a prop into the streamed cells by hand (tools and tests), under its identity; one the
// player has broken stays taken.
void place_ground_prop(World& world, const GroundPropRecord& prop);
// A copy of the standing prop with this identity, when its cell is streamed in.
std::optional<GroundPropRecord> ground_prop_at(const World& world, const BlockPos& id);
// The standing props of the streamed cells whose base lies within `radius` of `centre` (3-D,
// inclusive), in identity order.
std::vector<GroundPropRecord> ground_props_within(const World& world, std::array<float, 3> centre,
                                                  float radius);
// The standing "Exposed roots" props (kind 15) among those, which go with a felled tree's stump.
inline constexpr uint16_t kExposedRootsKind = 15;
std::vector<GroundPropRecord> exposed_roots_near(const World& world, std::array<float, 3> point,
                                                 float radius);
// Takes the standing prop out of the world for good (its identity joins the broken set) and
// clears the struck marker on it.
std::optional<GroundPropRecord> take_ground_prop(World& world, const BlockPos& id);

struct PropRayHit {
    BlockPos cell;
    float distance = 0.0f;
};
// The nearest standing ground prop whose box (its kind's size at its scale) the ray meets.
std::optional<PropRayHit> ground_prop_ray_hit(const World& world, std::array<float, 3> origin,
                                              std::array<float, 3> direction, float max_distance);

// The game's view of a standing cave prop, as the cave prop feed places it in the store: one per
// identity cell, by catalogue index; the store keeps the shake of the one being mined.
struct StandingProp {
    uint32_t entry = 0;  // catalogue index
    BlockPos cell;
    std::array<float, 3> position{};  // the base point
    float scale = 1.0f;
    float height = 0.5f;      // catalogue height at scale 1
    float half_width = 0.3f;  // at scale 1
    // A cave prop's footprint: its half extents along its own x and z at scale 1, turned by `yaw`.
    float half_x = 0.3f, half_z = 0.3f;
    float yaw = 0.0f;
    bool ceiling = false;  // a cave prop hanging from the ceiling
    bool present = true;
};

struct PropStore {
    absl::flat_hash_map<BlockPos, StandingProp> cells;
    absl::flat_hash_set<BlockPos> broken;  // cells whose prop the player took; saved with the world
    StruckProp shake;
};

// Records a placed prop; one on a broken cell stays taken.
void place_standing_prop(PropStore& store, const StandingProp& prop);

std::optional<StandingProp> standing_prop_at(const PropStore& store, const BlockPos& cell);
std::optional<StandingProp> take_standing_prop(PropStore& store, const BlockPos& cell);
// The broken cells of the ground, cave and flora props, each sorted by position.
struct BrokenProps {
    std::vector<BlockPos> ground;
    std::vector<BlockPos> cave;
    std::vector<BlockPos> flora;
};
BrokenProps collect_broken_props(const World& world);
// Replaces the three broken sets (as a saved world is opened); props held on those cells are taken.
void replace_broken_props(World& world, const BrokenProps& broken);

std::optional<PropRayHit> standing_prop_ray_hit(const PropStore& store, std::array<float, 3> origin,
                                                std::array<float, 3> direction, float max_distance);

// Marks the ground prop being struck ({} for none), for the renderer's wobble.
void strike_ground_prop(World& world, const StruckProp& struck);

// The two kinds of standing prop the player mines: cave props and flora props.
enum class PropSet : uint8_t { Cave, Flora };
// The standing cave props, for the game's aim and collisions.
const PropStore& cave_prop_store(const World& world);
// Takes the standing prop at the cell for good; its cell joins the broken set.
std::optional<StandingProp> take_standing_prop(World& world, PropSet set, const BlockPos& cell);
// Sets the shake of the prop being mined ({} for none), for the renderer's wobble.
void shake_standing_prop(World& world, PropSet set, const StruckProp& shake);

// Whether the tree of key (x, z) has been felled or burnt down.
bool tree_felled(const World& world, int32_t key_x, int32_t key_z);
// The felled tree keys, sorted; and replacing them (as a saved world is opened or a world is
// rebuilt from a snapshot): the set holds exactly `keys` (duplicates collapse) and the tree feed
// sorts its standing and felled trees anew at its next pass.
std::vector<std::array<int32_t, 2>> collect_felled_trees(const World& world);
void replace_world_cell_set(World& world, const std::vector<std::array<int32_t, 2>>& keys);
// The planted saplings in planting order; and replacing them (as a saved world is opened).
std::vector<Sapling> collect_saplings(const World& world);
void replace_saplings(World& world, std::vector<Sapling> saplings);

// The blocks now at `cells`, in their order: one edit per position holding what `block_at` reads
// there (what an action must write back to undo its own edits).
std::vector<BlockEdit> current_blocks(const World& world, std::span<const BlockPos> cells);

}  // namespace mf::world
