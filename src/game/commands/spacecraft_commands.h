#pragma once
// The "/spaceship" command: the spacecraft catalogue listed, a craft put ahead, boarded, burnt or
// located. Until the spacecraft catalogue lands it holds no entry.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace mf::game {

struct Events;
namespace saved {
struct Craft;
}

// A "/spaceship" word as a code: 0 list (or nothing), 1 random, 2 board, 3 burn, 4 fleet, 5 + n
// catalogue entry n by its id or class; none when nothing matches.
std::optional<uint16_t> parse_spacecraft_word(std::string_view text);
// The word of a code: the five command words, else the entry's id (empty beyond the catalogue).
std::string spacecraft_word(uint16_t code);
// Stand-in for the crafts' own code: the player, seated at `local` in craft `index` (a valid
// index), brings its reactor back up and takes its controls (`craft_piloted`, `cockpit`).
void revive_craft_reactor(std::optional<uint32_t>& craft_piloted, uint8_t& cockpit, Events& events,
                          uint64_t index, glm::vec3 local);
// Carries a "/spaceship" word out among the world's `crafts` around `me`, answering in the chat.
void spacecraft_chat_command(std::span<const saved::Craft> crafts, glm::vec3 me, Events& events,
                             std::string_view word);

}  // namespace mf::game
