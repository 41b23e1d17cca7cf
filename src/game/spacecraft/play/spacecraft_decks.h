#pragma once
// The spacecraft as moving frames the avatar walks in: the rockets and the crafts near the player.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "game/core/decks.h"

namespace mf::game {

struct SpacecraftState;

// The rockets as decks, in rocket order: near ones (within 200 m of the player) with their solid
// boxes from 2 m up (standing by the fins, feet and bell is standing on the ground) and their
// climbing boxes, far ones bare. The rockets' own stage carries the player in flight, so the decks
// stand still. Notes their count in `rocket_decks`.
std::vector<MovingDeck> rocket_decks(SpacecraftState& s, glm::vec3 player);

// The crafts within their layout's radius and 30 m of the player, but the piloted one, as decks in
// craft order with the boxes of the parts in the way; `was_aboard` is the place among the last
// tick's craft decks of the one the player stood on. Notes the craft of each deck in `craft_decks`
// and, unless piloting, the craft the player is in or on in `craft_aboard`: that of the deck
// aboard, else the one whose inside holds them. Gives the decks and the place of the one aboard.
std::pair<std::vector<MovingDeck>, std::optional<uint32_t>> craft_decks(SpacecraftState& s,
                                                                        std::optional<uint32_t> was_aboard,
                                                                        glm::vec3 player, bool flying);

}  // namespace mf::game
