#pragma once
// The two encounter beasts' kinds, shared by the creature lists and the saved finishing move.
#include <cstdint>

namespace mf::game {

enum class CreatureKind : uint8_t { Rirarod = 0, Thornhound = 1 };

}  // namespace mf::game
