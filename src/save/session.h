#pragma once
// The save side of the open world: what is kept beside the `World` and the `Game` until the next
// save (its explored map, sky record and register of places), building the world's save from
// them and applying a loaded save to a freshly opened world.
#include <cstdint>
#include <memory>
#include <optional>

#include "base/error.h"
#include "save/map.h"
#include "save/places.h"
#include "save/sky_records.h"
#include "save/store.h"
#include "save/world_save.h"
#include "world/stream/world.h"
#include "world/stream/world_fwd.h"

namespace mf::game {
struct Game;
}

namespace mf::save {

struct WorldSession {
    explicit WorldSession(uint64_t seed) : map(std::make_unique<MapState>(seed)) {}
    std::unique_ptr<MapState> map;
    std::optional<Stored> environment;
    DimensionSave dimension;
};

// The world save of the open world and its player.
Saved build_saved(const world::World& world, const game::Game& game, const WorldSession& session);
// Restores a fresh world and game (and the session) from a loaded save.
void apply_saved(const Saved& saved, world::World& world, game::Game& game, WorldSession& session);

// A world left behind: its identity, the changes the player made to it, its explored map and the
// objects left in it (`placed`, moved in). The world is not changed.
WorldSnapshot snapshot_world(const world::World& world, const MapState& map, Placed placed);

// A world brought back from its snapshot, with its explored map; the snapshot's `placed` is the
// caller's to hand to the game. Nothing is loaded yet: the world streams its chunks again.
struct PlaceWorld {
    world::World world;
    std::unique_ptr<MapState> map;
};
PlaceWorld world_from_snapshot(const WorldSnapshot& snapshot, int32_t view_radius, uint64_t workers,
                               world::ChunkPacker pack = {});

// Saves the open world, then rewrites its metadata (a metadata failure is only logged).
Result<void> save_open_world(SaveStore& store, const world::World& world, const game::Game& game,
                             const WorldSession& session);

}  // namespace mf::save
