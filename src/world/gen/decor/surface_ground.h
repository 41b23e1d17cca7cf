#pragma once
// The natural ground of the generated surface, as the placement of flora and of ground props
// reads it: one table, two questions. Ground props keep to the soils and rocks of the first
// overworld; flora also takes the stone and ice surfaces and the ground of the later biomes,
// hells and planets. The sets differ on purpose: the placed props and plants are world data.
#include <cstdint>

#include "world/core/block.h"

namespace mf::world {

enum class SurfaceGround : uint8_t {
    None = 0,   // built, crafted, fluid or tree blocks: nothing is placed on them
    Flora = 1,  // flora grows on it, ground props do not stand on it
    Props = 2,  // flora grows on it and ground props stand on it
};

SurfaceGround surface_ground(Block b);

// Flora placement: whether a column's surface is natural ground.
inline bool natural_surface(Block b) {
    return surface_ground(b) != SurfaceGround::None;
}

// Ground-prop placement: whether a prop may stand on the surface.
inline bool holds_ground_props(Block b) {
    return surface_ground(b) == SurfaceGround::Props;
}

}  // namespace mf::world
