#pragma once
// The creatures as the "/mobs" census counts them: what the creatures offer the commands.
#include <cstdint>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

namespace mf::game {

// One creature as the census sees it.
struct CensusBody {
    glm::vec3 position{0.0f};
    bool alive = false;
    uint16_t kind = 0;  // its species (the walkers only)
};
// What the census reads of a species: its name, and its family and temper for the tallies.
struct CensusKind {
    std::string name;
    uint8_t family = 0;  // 5 bird, 6 fish
    uint8_t temper = 0;  // 0 hostile
};
using CensusKindOf = CensusKind (*)(uint16_t kind);
// The creatures the census counts: the walkers, the older hunting beasts, and whether the
// creature simulation runs.
struct CreatureCensus {
    std::vector<CensusBody> creatures;
    std::vector<CensusBody> beasts;
    bool bestiary = true;
};

}  // namespace mf::game
