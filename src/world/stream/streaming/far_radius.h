#pragma once
// How far the far terrain must reach around the focus, and the hand-off by which each pump call
// tells the horizon bake and the far voxels where the focus is.
#include <cstdint>

#include "world/stream/world_fwd.h"

namespace mf::world {

struct StreamResult;

// The far radius in blocks for the world's view radius, capped on small round worlds.
float far_radius(const World& world);
// The far radius for a view radius and world kind byte, as far_radius computes it.
float far_radius_for(int32_t view_radius, uint8_t kind);

// When set, small round worlds are not capped. Process-wide, false at start.
void set_far_cap_override(bool on);
bool far_cap_override();

// Whether the world wants its distance drawn with far-voxel tiles; while it does (on Islands and
// Biomes worlds, far voxels not switched off) the horizon worker bakes the far map only. A new
// far-voxel state, as reset_world_caches makes, starts without it.
void set_far_voxel_option(World& world, bool on);

// Right after the finite-world wrap moved the player by (dx, dz) blocks: waits for the running far
// bake, keeps its far map moved by the shift and makes the next pump bake it again.
void adopt_far_map_bake(World& world, int32_t dx, int32_t dz);
// After a wrap: the streaming look-ahead starts again (no motion, no last focus sample) and the
// wanted chunks are chosen afresh on the next pump.
void forget_stream_look_ahead(World& world);
// Whether a far-map bake is running on the horizon worker.
bool far_bake_in_flight(const World& world);

// Updates far_voxels_active, asks the horizon bake and the far voxels to cover the focus
// (clamped, in chunk (cx, cz)) and puts a finished horizon into `out`.
void far_hand_off(World& world, float x, float y, float z, int32_t cx, int32_t cz, StreamResult& out);

// The far half of a pump call and nothing else: keeps the horizon bake and the far voxels of a
// world going around (x, y, z) while its chunks are not streamed (a trip that leaves the world's
// chunks behind). The first call for a world starts both workers, later calls poll and move
// them. The result has no chunks; it carries a finished horizon bake when one came in. A
// non-finite position does nothing.
StreamResult start_far_workers(World& world, float x, float y, float z);

}  // namespace mf::world
