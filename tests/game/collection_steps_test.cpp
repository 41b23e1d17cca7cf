#include "game/core/collection_steps.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

#include "game/creatures/species.h"
#include "game/ships/sailing/hull.h"
#include "models/creatures/legion.h"

namespace mf::game {
namespace {

TEST(CollectionSteps, SamplesStrictlyBelowTheLevelKeepTheirOrder) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    const std::vector<HullSample> samples = {
        {0.0f, 0.0f, 1.0f, -1.0f, 2.0f},   // crosses 0.5
        {1.0f, 0.0f, 1.0f, 0.5f, 2.0f},    // its bottom on the level: out
        {2.0f, 0.0f, 1.0f, kNaN, 2.0f},    // NaN: out
        {3.0f, 0.0f, 1.0f, -3.0f, -2.0f},  // wholly below: in
        {4.0f, 0.0f, 1.0f, 0.6f, 2.0f},
    };
    const auto kept = samples_below_level(std::span<const HullSample>(samples), 0.5f);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(&kept[0].get(), &samples[0]) << "references, not copies";
    EXPECT_EQ(&kept[1].get(), &samples[3]);
    struct Case {
        const char* what;
        std::vector<HullSample> samples;
        float level;
    };
    for (const Case& c : {Case{"none", {}, 1.0f}, Case{"all above", {samples[4]}, 0.5f},
                          Case{"a NaN level", samples, kNaN}}) {
        const auto none = samples_below_level(std::span<const HullSample>(c.samples), c.level);
        EXPECT_TRUE(none.empty()) << c.what;
        EXPECT_EQ(none.capacity(), 0u) << c.what << ": nothing allocated";
    }
}

TEST(CollectionSteps, OneTablePerKindAndOneRecordPerRowInOrder) {
    std::array<uint16_t, 5> kinds{3, 0, 76, 3, 12};
    const auto tables = rig_clip_tables_for_kinds(kinds, [](uint16_t k) { return int(k) * 10; });
    EXPECT_EQ(tables, (std::vector<int>{30, 0, 760, 30, 120}));
    EXPECT_EQ(tables.capacity(), 5u);
    EXPECT_TRUE(rig_clip_tables_for_kinds(std::span<const uint16_t>(), [](uint16_t k) { return k; }).empty());

    const std::vector<models::Row>& rows = models::legion_species();
    const std::vector<SpeciesRecord> records =
        collect_species_records(std::span<const models::Row>(rows), species_record_of);
    ASSERT_EQ(records.size(), rows.size());
    ASSERT_EQ(roster_species().size(), rows.size());
    if (rows.size() >= 3) {
        // The third row's record is kind 79's.
        EXPECT_EQ(species_of(uint16_t(kBuiltinSpecies + 2)).key, species_record_of(rows[2]).key);
        EXPECT_EQ(records[2].key, roster_species()[2].key);
    }
    const std::vector<models::Row> no_rows;
    EXPECT_TRUE(collect_species_records(std::span<const models::Row>(no_rows), species_record_of).empty());
}

}  // namespace
}  // namespace mf::game
