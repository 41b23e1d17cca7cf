#pragma once
// The scanner's pulse: the living bodies and the ores around the player, summed up in one chat
// line and left as marks that fade over 8 s; and the compass word of a direction it lists ores by.
#include <glm/vec3.hpp>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "game/core/core_fwd.h"
#include "game/core/reach/gadget_reach.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct GadgetsState;

// The translated eight-way compass word of a direction (y ignored): north is toward −z, east
// toward +x; "chat.scan.dir." and one of n, ne, e, se, s, sw, w, nw. A NaN direction is north.
std::string compass_label(glm::vec3 direction);

// One text per (text, count) in order: the text alone for a count below 2, else the count, a
// space and the text.
std::vector<std::string> scan_entry_texts(std::span<const std::pair<std::string, size_t>> entries);

// The pulse from `centre` (the player's middle): `bodies` within 64 of it are counted by name in
// the order first met; the ores of the 33-block cube round it are listed by kind with the nearest
// one's distance and direction; at most 160 marks are kept once ores join them (bodies always
// mark). The chat line "chat.scan.result", the marks replacing the last scan's, the 2 s
// cooldown and the pulse's sound at `hand`. Nothing while the cooldown runs.
void scan_pulse(GadgetsState& gadgets, Events& events, const world::World& world, glm::vec3 centre,
                std::span<const ScanBody> bodies, glm::vec3 hand);

}  // namespace mf::game
