#pragma once
// The watchdog hand-off at entry, with the crash box speaking the player's language.
#include <optional>

namespace mf::app {

// Answers the exit code when this process acted as the watchdog parent and must end now; nothing
// in the game process.
std::optional<int> hand_over_to_watchdog(int argc, char** argv);

}  // namespace mf::app
