#pragma once
// The "/vehicle" and "/vehicles" commands: the vehicle catalogue listed by class, or a vehicle put
// ahead of the player (Dreamer mode only).
#include <cstdint>
#include <optional>
#include <string_view>

#include "game/core/core_fwd.h"

namespace mf::game {

// A "/vehicle" word as a code: 0 the list (also for nothing), 1 random, 2 + n catalogue entry n
// by its id, else by its class; none when nothing matches.
std::optional<uint16_t> parse_vehicle_word(std::string_view text);
// Carries a vehicle code out (`dreamer`: the player is in Dreamer mode), answering in the chat;
// the catalogue entry to put ahead of the player, when there is one. A random pick follows the
// game clock.
std::optional<uint16_t> vehicle_chat_command(bool dreamer, Events& events, uint16_t code, float clock);

}  // namespace mf::game
