#pragma once
// The shell's side of travel between worlds: the player's saved record is split into what goes
// with the player and what stays with the place left behind, and joined again at arrival; a save
// made on another body gives its spacecraft back to the home world once when it is opened; and
// the two crossfade slots through which the view being left fades into the new world.
#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <vector>

#include "app/worlds/dimension_trip.h"
#include "game/game_states.h"
#include "save/places.h"
#include "save/player_record.h"
#include "world/stream/world.h"

namespace mf::gpu {
struct UiTexture;
}
namespace mf::save {
struct Saved;
struct WorldSession;
}  // namespace mf::save

namespace mf::app {

// Takes the objects bound to the place out of the player's record: loose blocks, furnaces,
// boats, workbenches, ships, remains, the parked rockets and every craft but the berth's, which
// stays as the only craft. Boat and ship berths end.
save::Placed stash_place_objects(save::GameSave& player);

// Puts a place's objects back into the player's record, replacing its own; arriving rockets and
// crafts keep their places ahead of the stash's.
void restore_place_objects(save::GameSave& player, save::Placed stash);

// The world and game the player arrives in.
struct Arrival {
    world::World world;
    game::GameHandle game;

    ~Arrival();
};

// Takes the player from the open world to the world of `target`. The world left becomes a snapshot
// in the session's register with the objects bound to it; the target's world is built from its
// snapshot (or fresh) and replaces the session's explored map; a new game there gets the player's
// record, without the objects left behind and with the target's own, at `arrival`. The worked
// rocks and the game clock go along. The left world and game are not changed.
Arrival travel_to_world(const world::World& left, const game::Game& game, save::WorldSession& session,
                        const save::Dimension& target, glm::vec3 arrival, int32_t view_radius,
                        uint64_t workers, world::ChunkPacker pack = {});

// Gives the crafts of a save made away from the home world (all but the berth's) to the home
// world's stored record. `done` marks the opened save: once set, later calls return false at
// once. Whether crafts were moved.
bool return_crafts_to_overworld(save::Saved& save, bool& done);

// Moves a save made in the asteroid belt, which is no place of its own any more, back to the
// overworld: the belt leaves the visited planets, the overworld's world (its snapshot, or a fresh
// one) becomes the save's, and the player floats in the orbit band above the overworld
// (12590 high, twice as far from the axis, kept within 7300..11200). Whether it moved the save.
bool migrate_belt_save(save::Saved& save);

// Stores the picture the next crossfade fades from (none clears it) and releases the texture a
// running crossfade holds.
void reset_crossfade_slots(CrossfadeSlots& slots, std::optional<CrossfadePicture> picture);

// The crossfade's side of the slots: it takes the stored picture (leaving none) to upload it,
// and holds the texture it made until the next reset.
std::optional<CrossfadePicture> take_crossfade_picture(CrossfadeSlots& slots);
void hold_crossfade_texture(CrossfadeSlots& slots, std::shared_ptr<gpu::UiTexture> texture);

}  // namespace mf::app
