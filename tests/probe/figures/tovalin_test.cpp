#include "probe/figures/tovalin.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::Value;

TEST(PetScene, SpawnWeightIsThePetsFirstEntryOverTheListTotal) {
    struct Case {
        const char* what;
        std::optional<game::SpawnList> list;
        std::string text;
    };
    const Case cases[] = {
        {"no list for the zone", std::nullopt, ""},
        {"an empty list", game::SpawnList{}, "0/0"},
        {"no pet in the list", game::SpawnList{{3, 10}, {5, 7}}, "0/17"},
        {"the pet among others", game::SpawnList{{3, 10}, {76, 4}, {5, 6}}, "4/20"},
        {"the first of two pet entries", game::SpawnList{{76, 2}, {76, 9}}, "2/11"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pet_spawn_weight(c.list ? &*c.list : nullptr), c.text) << c.what;
}

double number(const Value& o, std::string_view key) {
    const Value* v = o.find(key);
    if (!v) return -1.0;
    if (const auto* d = std::get_if<double>(&v->data)) return *d;
    if (const auto* u = std::get_if<uint64_t>(&v->data)) return double(*u);
    return -1.0;
}

// The whole scene on a small world: the pet comes to Berries, runs from a strike, never hurts the
// player, plays named clips once each and is drawn.
TEST(PetScene, APetSummonedBesideThePlayerFollowsBerriesAndFleesAStrike) {
    world::World w =
        world::World::create(12345, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    const Value r = biome_creature_probe(w);
    ASSERT_EQ(*r.find("summoned"), Value(true)) << base::json::to_compact(r);
    EXPECT_EQ(*r.find("temper"), Value("passive"));
    EXPECT_EQ(*r.find("finite"), Value(true));
    EXPECT_EQ(*r.find("fleeing_after_struck"), Value(true)) << base::json::to_compact(r);
    EXPECT_EQ(*r.find("ranger_health_start"), *r.find("ranger_health_end"));
    EXPECT_LT(number(r, "gap_after_8s_berries"), 2.5) << base::json::to_compact(r);
    EXPECT_GT(number(r, "gap_after_struck_3s"), number(r, "gap_after_8s_berries"));
    EXPECT_GT(number(r, "metres_walked"), 1.0);
    EXPECT_GT(number(r, "parts_drawn"), 0.0);
    EXPECT_GT(number(r, "clips_in_model"), 0.0);

    const auto* clips = r.find("clips_played")->as_array();
    ASSERT_NE(clips, nullptr);
    ASSERT_FALSE(clips->empty());
    std::vector<std::string> names;
    for (const Value& c : *clips)
        names.push_back(*c.as_string());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());

    const Value* weights = r.find("spawn_weight_animals_day");
    for (const char* zone : {"forest", "plains", "meadow", "cherry-grove", "taiga"})
        EXPECT_NE(weights->find(zone), nullptr) << zone;
    const Value* natural = r.find("natural_spawn_60s");
    ASSERT_NE(natural, nullptr);
    EXPECT_NE(natural->find("zone")->as_string(), nullptr);
    EXPECT_LE(number(*natural, "tovalin"), number(*natural, "animals"));
}

}  // namespace
}  // namespace mf::probe
