#include "sky/dimension_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "world/hell/hell_regions.h"
#include "world/planets/moon.h"
#include "world/planets/planet_columns.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"

namespace mf::sky {
namespace {

std::string text_of(const base::json::Value& report, const char* key) {
    const auto* o = report.as_object();
    if (!o || !o->contains(key)) return "<missing>";
    const auto* s = o->at(key).as_string();
    return s ? *s : "<not text>";
}

TEST(DimensionReport, EachPlaceDescribesTheCellUnderThePoint) {
    constexpr uint64_t seed = 4242;
    const float x = -310.7f, z = 95.2f;  // the cell (-311, 95)
    {
        auto w = world::World::create(seed, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
        const auto r = dimension_report(w, x, z);
        EXPECT_EQ(text_of(r, "dimension"), "overworld");
        EXPECT_EQ(r.as_object()->size(), 1u);
    }
    {
        auto w = world::World::create(seed, world::ForestGenerator::Models, world::WorldKind::Hell, 1, 1);
        const auto r = dimension_report(w, x, z);
        EXPECT_EQ(text_of(r, "dimension"), "hell");
        const auto region = world::hell_relief_height(seed, -311.0f, 95.0f).first;
        EXPECT_EQ(text_of(r, "biome"), world::hell_region_display_name(region));
    }
    {
        auto w = world::World::create(seed, world::ForestGenerator::Models, world::WorldKind::Moon, 1, 1);
        const auto r = dimension_report(w, x, z);
        const world::MoonColumn c = world::moon_column(seed, -311, 95);
        EXPECT_EQ(text_of(r, "dimension"), "moon");
        EXPECT_EQ(text_of(r, "surface"), world::block_name(c.surface));
        const auto* mare = std::get_if<double>(&r.as_object()->at("mare").data);
        ASSERT_TRUE(mare);
        EXPECT_FLOAT_EQ(float(*mare), c.mare);
    }
    {
        auto w =
            world::World::create(seed, world::ForestGenerator::Models, world::planet_world_kind(2), 1, 1);
        const auto r = dimension_report(w, x, z);
        EXPECT_EQ(text_of(r, "dimension"), "glacia");
        const base::json::Value want = world::planet_surface_blocks(2, seed, -311, 95).ground_height;
        EXPECT_EQ(r.as_object()->at("height"), want);
    }
}

}  // namespace
}  // namespace mf::sky
