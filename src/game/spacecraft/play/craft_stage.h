#pragma once
// The crafts' share of the game tick: each craft near the player (or carrying it, or burning) takes
// its flight step, carries the player inside along, and its step's events become cues and chat.
#include <cstdint>
#include <glm/vec3.hpp>
#include <utility>
#include <vector>

#include "game/core/core_fwd.h"
#include "game/spacecraft/flight/craft.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct SpacecraftState;

// The pilot's controls from the frame's input.
CraftControls pilot_controls(const FrameInput& input);

// A burst of debris the tick throws where a craft hit something.
struct CraftDebrisBurst {
    glm::vec3 point{0.0f};
    uint64_t seed = 0;
};

// What the stage leaves for the game to throw: debris where crafts hit something, and explosion
// puffs where crafts broke up.
struct CraftStageThrows {
    std::vector<CraftDebrisBurst> bursts;
    std::vector<std::pair<glm::vec3, float>> puffs;  // centre and radius
};

// Steps the crafts in list order, moves the player inside one along with it (turning the view of a
// passenger with the craft), reports their events, keeps burning crafts smoking and popping, and
// refills the air of a pilot or of a passenger in a cabin. `start` is the player's place at the
// stage's start. A craft destroyed breaks up.
CraftStageThrows advance_crafts(SpacecraftState& spacecraft, Player& player, float& air_supply,
                                Events& events, float clock, const world::World& world, CraftSky sky,
                                const CraftControls& pilot);

}  // namespace mf::game
