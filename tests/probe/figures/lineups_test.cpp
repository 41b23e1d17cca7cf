// Creature lineups: the asked names, the kinds found for them, the archive pages and the census
// records.
#include "probe/figures/lineups.h"

#include <gtest/gtest.h>

#include "models/creatures/legion.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::Value;

TEST(MobNames, TheListIsSplitAtCommasTrimmedAndEmptyPiecesDropped) {
    const std::pair<std::string_view, std::vector<std::string>> cases[] = {
        {"  bear ,, fox ,", {"bear", "fox"}},
        {"", {}},
        {" , ,", {}},
        {"slime", {"slime"}},
        {"\tlava_golem\n,eagle", {"lava_golem", "eagle"}},
    };
    for (const auto& [text, names] : cases)
        EXPECT_EQ(parse_name_list(text), names) << text;
    EXPECT_EQ(parse_name_list(default_mob_list()).size(), 8u);
}

TEST(MobLineups, EveryDefaultKindIsFoundAndUnknownNamesGiveNothing) {
    world::World w =
        world::World::create(12345, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    const std::vector<std::string> names = {"bear", "no_such_beast", "fox"};
    const auto entries = legion_probe_run(w, names);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "bear");
    EXPECT_EQ(entries[1].name, "fox");
    const auto all = legion_probe_run(w, parse_name_list(default_mob_list()));
    EXPECT_EQ(all.size(), 8u);
    for (const MobLineupEntry& e : all) {
        EXPECT_GT(e.shaped_bones, 0u) << e.name;
        ASSERT_NE(e.model, nullptr);
        // The camera stands in front of the model and above its feet.
        EXPECT_GT(e.camera.eye[2], e.camera.target[2]) << e.name;
    }
}

TEST(LegionPages, APageHoldsAtMost24KindsAndExpectsEveryShapedBone) {
    world::World w =
        world::World::create(12345, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    const auto& archive = models::load_legion_archive();
    const LegionLineup page = legion_probe_setup(w, 0, 24);
    uint64_t bones = 0;
    for (size_t i = 0; i < 24; ++i)
        for (size_t b = 0; b < archive.models[i].bones.size(); ++b)
            bones += models::bone_shape_id(archive.models[i], b) ? 1 : 0;
    EXPECT_EQ(page.parts_expected, bones);
    EXPECT_LE(page.parts.size(), page.parts_expected);
    // Past the archive's end a page is empty.
    const LegionLineup beyond = legion_probe_setup(w, archive.models.size(), 24);
    EXPECT_EQ(beyond.parts_expected, 0u);
    EXPECT_TRUE(beyond.parts.empty());
}

TEST(Census, TheRecordCountsEverySpeciesMetButListsTheFirst40) {
    CensusRun none;
    EXPECT_EQ(base::json::to_compact(census_run_record(none)),
              R"({"alive":0,"legion_alive":0,"legion_species_met":0,"met":[]})");
    CensusRun many;
    many.alive = 60;
    many.legion_alive = 45;
    for (int i = 0; i < 45; ++i)
        many.met.push_back("s" + std::to_string(100 + i));
    const Value r = census_run_record(many);
    EXPECT_EQ(base::json::to_compact(*r.find("legion_species_met")), "45");
    ASSERT_EQ(r.find("met")->as_array()->size(), 40u);
    EXPECT_EQ(*r.find("met")->as_array()->back().as_string(), "s139");
}

TEST(Census, PlacesAreOrderedByNameAndPlanetsAreTheWorldPlaces) {
    const auto places = place_census();
    ASSERT_FALSE(places.empty());
    EXPECT_TRUE(std::is_sorted(places.begin(), places.end()));
    uint64_t hell = 0;
    for (const models::Row& r : models::legion_species())
        hell += r.hell ? 1 : 0;
    const auto it =
        std::find_if(places.begin(), places.end(), [](const auto& p) { return p.first == "hell"; });
    EXPECT_EQ(it == places.end() ? 0 : it->second, hell);
}

}  // namespace
}  // namespace mf::probe
