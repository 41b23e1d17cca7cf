#pragma once
// Chat lines are translated texts; the shell says how to translate a message key.
#include <functional>
#include <string>
#include <string_view>

namespace mf::game {

// Without a translator the key itself is the text.
void set_translator(std::function<std::string(std::string_view key)> translate);
std::string translate_key(std::string_view key);

}  // namespace mf::game
