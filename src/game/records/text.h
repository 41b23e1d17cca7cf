#pragma once
// Chat lines are translated texts; the shell says how to translate a message key.
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "world/core/block.h"

namespace mf::game {

// A text with process lifetime; equal texts share one copy.
std::string_view intern_text(std::string_view text);

// Without a translator the key itself is the text.
void set_translator(std::function<std::string(std::string_view key)> translate);
std::string translate_key(std::string_view key);
// The translation of "creatures." and the key, else the English fallback.
std::string creature_text(std::string_view key, std::string_view fallback);
// The key's text with every "{name}" replaced by its value.
std::string fill_key(std::string_view key,
                     std::initializer_list<std::pair<std::string_view, std::string>> args);
// A name as a message-key word: its ASCII letters and digits in lower case, every run of other
// characters one "_", none at either end ("Arming sword" → "arming_sword").
std::string text_key(std::string_view text);
// A variant name in snake case: "_" before every capital but the first, capitals made small
// ("DarkStone" → "dark_stone").
std::string snake_key(std::string_view text);
// The name of a biome, sea or cave key ("boulder-fields" → "Boulder fields" without a translation).
std::string biome_text(std::string_view key);
// A block's name in the player's language, else its English display name.
std::string block_text(world::Block block);
// The name of a thing of the world, else the English name itself.
std::string world_thing_text(std::string_view name);

}  // namespace mf::game
