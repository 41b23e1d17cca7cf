#pragma once
// The words of the "/spaceship" command; the crafts' own code carries them out.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mf::game {

// A "/spaceship" word as a code: 0 list (or nothing), 1 random, 2 board, 3 burn, 4 fleet, 5 + n
// catalogue entry n by its id, name or class; none when nothing matches.
std::optional<uint16_t> parse_spacecraft_word(std::string_view text);
// The word of a code: the five command words, else the entry's id (empty beyond the catalogue).
std::string spacecraft_word(uint16_t code);

}  // namespace mf::game
