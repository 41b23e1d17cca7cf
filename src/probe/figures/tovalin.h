#pragma once
// The pet creature's scene: one Tovalin summoned beside the player of an otherwise empty game,
// its behaviour without a lure, with Berries and after a strike, its drawing, its share of the
// daytime animal spawn lists and how many appear on their own in a minute.
#include <cstdint>
#include <string>

#include "base/json.h"
#include "game/creatures/creatures_view.h"
#include "world/stream/world_fwd.h"

namespace mf::probe {

// A spawn list's share of the pet: "w/total" (w the weight of its first entry, 0 when it has
// none), or "" when the zone has no list.
std::string pet_spawn_weight(const game::SpawnList* list);

// The scene's figures ("tovalin" in the report); {"summoned": false} when there was no room.
// Two games of its own are made on the world and dropped at the end.
base::json::Value biome_creature_probe(world::World& world);

}  // namespace mf::probe
