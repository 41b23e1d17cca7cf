#include "sky/dimension_report.h"

#include <cmath>
#include <string>

#include "base/num.h"
#include "sky/planets.h"
#include "world/hell/hell_regions.h"
#include "world/planets/moon.h"
#include "world/planets/planet_columns.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"

namespace mf::sky {

base::json::Value dimension_report(const world::World& world, float x, float z) {
    using base::json::Value;
    const int32_t cx = base::floor_to<int32_t>(x), cz = base::floor_to<int32_t>(z);
    Value::Object o;
    switch (const world::WorldKind kind = world.kind()) {
        case world::WorldKind::Hell: {
            const auto region = world::hell_relief_height(world.seed(), float(cx), float(cz)).first;
            o["dimension"] = "hell";
            o["biome"] = std::string(world::hell_region_display_name(region));
            break;
        }
        case world::WorldKind::Moon: {
            const world::MoonColumn c = world::moon_column(world.seed(), cx, cz);
            o["dimension"] = "moon";
            o["surface"] = std::string(world::block_name(c.surface));
            o["mare"] = std::isfinite(c.mare) ? Value(double(c.mare)) : Value(nullptr);
            break;
        }
        case world::WorldKind::Islands:
        case world::WorldKind::Biomes:
            o["dimension"] = "overworld";
            break;
        default: {
            const auto planet = uint8_t(kind);
            o["dimension"] = std::string(PLANETS[planet & 7].id);
            o["height"] = world::planet_surface_blocks(planet, world.seed(), cx, cz).ground_height;
            break;
        }
    }
    return o;
}

}  // namespace mf::sky
