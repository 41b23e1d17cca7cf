#pragma once
// The shell's side of travel between worlds: the player's saved record is split into what goes
// with the player and what stays with the place left behind, and joined again at arrival; a save
// made on another body gives its spacecraft back to the home world once when it is opened; and
// the two crossfade slots through which the view being left fades into the new world.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "save/places.h"
#include "save/player_record.h"

namespace mf::gpu {
struct UiTexture;
}
namespace mf::save {
struct Saved;
}

namespace mf::app {

// Takes the objects bound to the place out of the player's record: loose blocks, furnaces,
// boats, workbenches, ships, remains, the parked rockets and every craft but the berth's, which
// stays as the only craft. Boat and ship berths end.
save::Placed stash_place_objects(save::GameSave& player);

// Puts a place's objects back into the player's record, replacing its own; arriving rockets and
// crafts keep their places ahead of the stash's.
void restore_place_objects(save::GameSave& player, save::Placed stash);

// Gives the crafts of a save made away from the home world (all but the berth's) to the home
// world's stored record. `done` marks the opened save: once set, later calls return false at
// once. Whether crafts were moved.
bool return_crafts_to_overworld(save::Saved& save, bool& done);

// A thumbnail of the view being left: one RGBA value per pixel.
struct CrossfadePicture {
    std::vector<uint32_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
};

// Stores the picture the next crossfade fades from (none clears it) and releases the texture a
// running crossfade holds.
void reset_shared_state(std::optional<CrossfadePicture> picture);

// The crossfade's side of the slots: it takes the stored picture (leaving none) to upload it,
// and holds the texture it made until the next reset.
std::optional<CrossfadePicture> take_crossfade_picture();
void hold_crossfade_texture(std::shared_ptr<gpu::UiTexture> texture);

}  // namespace mf::app
