#include "water_tools.h"

#include <cmath>
#include <cstdio>

#include "probe/gameplay/open_sea.h"
#include "world/gen/waters/waves.h"
#include "world/seeds/world_kind.h"

namespace mf::tools {

int run_open_sea(uint64_t seed, std::array<float, 3> reef) {
    world::register_world_kind(seed, world::WorldKind::Biomes);
    const auto spot = probe::find_open_sea_spot(seed, reef);
    if (!spot) {
        std::fprintf(stderr, "worldtool: no open sea near the reef for the ships\n");
        return 1;
    }
    const auto cell = [&](float v) { return static_cast<int32_t>(std::floor(v / 8.0f)); };
    std::printf("open sea at (%.2f, 3.0, %.2f), %.1f m from the reef; openness of its cell %.3f\n",
                double((*spot)[0]), double((*spot)[2]),
                double(std::hypot((*spot)[0] - reef[0], (*spot)[2] - reef[2])),
                double(world::wave_openness(seed, cell((*spot)[0]), cell((*spot)[2]))));
    return 0;
}

}  // namespace mf::tools
