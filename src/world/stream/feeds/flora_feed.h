#pragma once
// The flora prop feed: the flora props of the 12-block tiles around the player, which of them
// still stand, and the standing props whose kind collides solid or soft. Tiles arrive through a
// cell feed; the standing flags are recomputed from the blocks on a schedule (every sixth pass,
// after a move to another tile, and for tiles as they arrive).
#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "world/biomes/flora_prop.h"
#include "world/core/pos.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/feeds/cell_feeds.h"
#include "world/stream/world_fwd.h"

namespace mf::world {

inline constexpr int32_t kFloraCellSide = 12;

// A prop's identity: its tile as one number and its serial within the tile.
struct FloraPropId {
    uint64_t tile = 0;
    uint32_t index = 0;

    auto operator<=>(const FloraPropId&) const = default;

    template <class H>
    friend H AbslHashValue(H h, const FloraPropId& id) {
        return H::combine(std::move(h), id.tile, id.index);
    }
};

uint64_t flora_tile_key(int32_t tx, int32_t tz);
FloraPropId identity_of(const FloraProp& prop);

// The block cell the game names a prop by (aim, mining, the save's broken list): the air cell
// the prop stands in, or for a hanging prop the air cell under its anchor.
BlockPos flora_prop_cell(const FloraProp& prop);

using FloraTile = std::vector<FloraProp>;

struct FloraFeed {
    CellFeed<FloraTile> feed;
    absl::flat_hash_map<CellKey, FloraTile> cells;
    // Copies of the standing ground props whose kind collides solid, and soft.
    std::vector<FloraProp> solid_props;
    std::vector<FloraProp> soft_props;
    // Props the player took; they never stand again.
    absl::flat_hash_set<FloraPropId> picked;
    std::optional<CellKey> centre;
    int32_t radius = 0;
    uint32_t passes = 0;
    bool busy = false;
    // The save names taken props by cell; a prop on one of these cells counts as taken.
    absl::flat_hash_set<BlockPos> broken;
    // The prop being struck; cleared when it is taken.
    StruckProp shake;
};

// The process-wide detail level of the detail-distance setting (world/core/detail_level.h), the
// default until the application sets it, and its distance factor.
uint8_t detail_level();
void set_detail_level(uint8_t level);
float detail_factor();

// The keep radius in tiles for a detail factor: clamp(ceil(50 · factor / 12), 4, 12).
int32_t flora_keep_radius(float detail);

// The props of a tile as the feed keeps them: the shared tile list, copied, without the ground
// props within 5 blocks of the spawn point.
std::vector<FloraProp> flora_tile_props(uint64_t seed, std::array<float, 3> spawn, int32_t tx, int32_t tz);
// Drops the props not on a trunk whose (x, z) lies within 5 blocks of the spawn point's; the
// others keep their order.
void clear_spawn_of_props(std::vector<FloraProp>& props, std::array<float, 3> spawn);

// Whether the prop stands in the world as its blocks are now: its support blocks below, and air
// in up to three blocks of its headroom (hanging props: air under the anchor). A prop on a trunk
// stands while its tree stands.
bool flora_prop_present(const World& world, const FloraProp& prop);

// Recomputes the standing flags of one tile's props; a taken prop never stands again.
void refresh_flora_standing(const FloraFeed& feed, const World& world, FloraTile& tile);

// One pass around the focus, on the thread that owns the world.
void update_flora_feed(FloraFeed& feed, const World& world, float x, float y, float z);

// The same with the process values given (tests use this one).
struct FloraPassEnv {
    CellPassEnv cells;
    bool enabled = true;  // MORROWFEN_FLORA
    float detail = 1.6f;
};
void update_flora_feed_in(const FloraPassEnv& env, FloraFeed& feed, const World& world, float x, float y,
                          float z);

// ---- What the game asks of the standing props ----

// A copy of the standing prop with that identity.
std::optional<FloraProp> find_flora_prop(const FloraFeed& feed, FloraPropId id);
// Takes the standing prop with that identity for good: it stops standing, joins `picked` and
// `broken`, leaves both lists and the shake. Nothing when its tile is not kept or it is not
// standing.
std::optional<FloraProp> take_flora_prop(FloraFeed& feed, FloraPropId id);

// The standing prop in a block cell, as the game's prop record.
std::optional<StandingProp> standing_prop_at(const FloraFeed& feed, const BlockPos& cell);
std::optional<StandingProp> take_standing_prop(FloraFeed& feed, const BlockPos& cell);
// The nearest standing prop whose box the ray meets within max_distance.
std::optional<PropRayHit> standing_prop_ray_hit(const FloraFeed& feed, std::array<float, 3> origin,
                                                std::array<float, 3> direction, float max_distance);
// The cells of the standing props whose position lies within r of p.
std::vector<BlockPos> standing_flora_within(const FloraFeed& feed, std::array<float, 3> p, float r);
// After `broken` was replaced (a saved world opened): the props on broken cells are taken.
void take_broken_flora(FloraFeed& feed);

// Whether the prop, its footprint turned by its yaw with half extents k · scale · the kind's,
// from 0.02 above its base up to 0.92 of its height, overlaps the box (touching does not).
bool flora_prop_overlaps_box(const FloraProp& prop, std::array<float, 3> lo, std::array<float, 3> hi,
                             float k);
// Whether the box touches a modelled cactus: a prop whose catalogue id begins with "flora_cac_",
// overlapping at three quarters of its footprint.
bool touches_cactus(const FloraProp& prop, std::array<float, 3> lo, std::array<float, 3> hi);
// The walker's speed factor in the box: the smallest of the soft props it overlaps (0.7 in a
// sapling, 0.85 down to 0.45 in taller plants), 1 outside them.
float flora_slowdown(const FloraFeed& feed, std::array<float, 3> lo, std::array<float, 3> hi);

// The World's flora props, for the game's aim and walking.
const FloraFeed& flora_feed_of(const World& world);

}  // namespace mf::world
