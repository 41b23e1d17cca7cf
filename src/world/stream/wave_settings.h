#pragma once
// Setting the sea's waves from outside the streaming: the probe scenes hold the sea still or rough.
#include "world/stream/world_fwd.h"

namespace mf::world {

// Sets the wave clock and the wind the waves feel.
void set_world_waves(World& world, float clock, float strength);

}  // namespace mf::world
