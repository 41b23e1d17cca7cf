#pragma once
// What the energy shots strike belongs to the creatures (the creature list and the hunting
// beasts), and a kill's reward reaches further systems still. The energy steps ask and strike
// through hooks the assembly fills (energy_fire.h); each runs at the point of the step where it is
// called, so every sound, chat line and drop keeps its order. The shots and the arrows ask the same
// of the services the tick hands their stages (game/core/strike_services.h).
#include <cstddef>
#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

#include "game/core/strike_services.h"
#include "game/core/world_probes.h"

namespace mf::game {

// What a beam meets: tag 0 a creature (target its id), 1 a beast (target its index), 2 nothing
// (then `block` is the block ray's answer); `end` is where the beam stops.
struct BeamHit {
    uint32_t tag = 2;
    uint64_t target = 0;
    BlockRayHit block;
    glm::vec3 end{0.0f};
};

}  // namespace mf::game
