#include "probe/terrain/defect_scan.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/json.h"
#include "base/num.h"
#include "probe/terrain/defect_report.h"
#include "world/gen/column/spawn_point.h"
#include "world/seeds/world_kind.h"

namespace mf::probe {
namespace {

using base::json::Value;
using world::Block;

constexpr uint64_t kScanSeed = 0x5CA2'D001;
constexpr uint64_t kScanFlatSeed = 0x5CA2'D003;

uint64_t scan_count(const Value& v, std::string_view key) {
    const Value* f = v.find(key);
    if (!f) ADD_FAILURE() << "missing " << key;
    const auto* u = f ? std::get_if<uint64_t>(&f->data) : nullptr;
    if (f && !u) ADD_FAILURE() << key << " is not a count";
    return u ? *u : 0;
}

double scan_number(const Value& v, std::string_view a, std::string_view b) {
    const Value* f = v.find(a);
    const Value* g = f ? f->find(b) : nullptr;
    const auto* d = g ? std::get_if<double>(&g->data) : nullptr;
    if (!d) ADD_FAILURE() << a << "." << b << " is not a float";
    return d ? *d : -1.0;
}

uint64_t scan_sum_of(const Value& v, std::string_view key) {
    uint64_t s = 0;
    for (const auto& [k, c] : *v.find(key)->as_object())
        s += std::get<uint64_t>(c.data);
    return s;
}

TEST(DefectScan, SupportExcludesLeavesAndEveryNonSolidKind) {
    EXPECT_TRUE(is_support_block(Block::Stone));
    EXPECT_TRUE(is_support_block(Block::Log));
    for (const Block b : {Block::Leaves, Block::GoldLeaves, Block::Air, Block::Water, Block::Lava,
                          Block::Torch, Block::Branch, Block::WheatRipe})
        EXPECT_FALSE(is_support_block(b)) << world::block_name(b);
    int kinds = 0;
    for (const std::string_view name : world::block_names())
        kinds += is_support_block(*world::block_from_name(name)) ? 0 : 1;
    EXPECT_EQ(kinds, 18);
}

TEST(DefectScan, KeysAndOneChunkRegion) {
    world::register_world_kind(kScanSeed, world::WorldKind::Biomes);
    const Value r = scan_world_defects(kScanSeed, 2, -3, 1);
    std::set<std::string> keys;
    for (const auto& [k, v] : *r.as_object())
        keys.insert(k);
    const std::set<std::string> expected{"corner_chunk",
                                         "chunks",
                                         "floating_pieces",
                                         "floating_cells",
                                         "floating_size_histogram",
                                         "floating_by_cause",
                                         "floating_examples",
                                         "water_wall_cells",
                                         "water_wall_cells_underground",
                                         "river_step_cells",
                                         "water_over_air_cells",
                                         "water_wall_examples",
                                         "surface_pits_1x1",
                                         "surface_spikes_1x1",
                                         "pit_spike_examples",
                                         "cave_openings",
                                         "cave_openings_small_1_4_columns",
                                         "cave_openings_note",
                                         "small_opening_examples",
                                         "seam_mismatch_cells",
                                         "seam_cells_checked",
                                         "steps_4m_per_1000_pairs"};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(*r.find("corner_chunk"), (Value(Value::Array{Value(2), Value(-3)})));
    EXPECT_EQ(scan_count(r, "chunks"), 1u);
    // A lone chunk's border ring lies outside the volume, and no pair crosses a chunk border.
    EXPECT_EQ(scan_count(r, "seam_cells_checked"), 0u);
    EXPECT_EQ(scan_number(r, "steps_4m_per_1000_pairs", "chunk_borders"), 0.0);
}

// A flat world is level ground everywhere: nothing floats, no pits, spikes, steps or holes.
TEST(DefectScan, FlatWorldHasNoDefects) {
    world::register_world_kind(kScanFlatSeed, world::WorldKind::Islands);
    world::GeneratorOptions flat;
    flat.world_type = world::WorldType::Flat;
    world::register_world_settings(kScanFlatSeed, flat);
    const Value r = scan_world_defects(kScanFlatSeed, -1, -1, 2);
    for (const std::string_view key :
         {"floating_pieces", "floating_cells", "water_wall_cells", "water_over_air_cells", "surface_pits_1x1",
          "surface_spikes_1x1", "cave_openings", "seam_mismatch_cells"})
        EXPECT_EQ(scan_count(r, key), 0u) << key;
    // Two chunks a side: each chunk's ring reaches 49 columns into its neighbours (25 + 25, the
    // shared corner once), at all 1084 levels.
    EXPECT_EQ(scan_count(r, "seam_cells_checked"), uint64_t{4 * 49 * 1084});
    EXPECT_EQ(scan_number(r, "steps_4m_per_1000_pairs", "chunk_borders"), 0.0);
    EXPECT_EQ(scan_number(r, "steps_4m_per_1000_pairs", "inside_chunks"), 0.0);
}

// Three chunks a side around the first cliff lip the report finds for this seed: the counts are
// this generator's output, recorded; the sums and limits hold whatever the terrain.
TEST(DefectScan, BiomesRegionCounts) {
    world::register_world_kind(kScanSeed, world::WorldKind::Biomes);
    const Value r = scan_world_defects(kScanSeed, -58, -1, 3);
    EXPECT_EQ(scan_sum_of(r, "floating_size_histogram"), scan_count(r, "floating_pieces"));
    EXPECT_EQ(scan_sum_of(r, "floating_by_cause"), scan_count(r, "floating_pieces"));
    EXPECT_LE(r.find("floating_examples")->as_array()->size(), 6u);
    EXPECT_LE(r.find("water_wall_examples")->as_array()->size(), 4u);
    EXPECT_LE(r.find("pit_spike_examples")->as_array()->size(), 8u);
    EXPECT_LE(scan_count(r, "water_wall_cells_underground"), scan_count(r, "water_wall_cells"));
    EXPECT_LE(scan_count(r, "cave_openings_small_1_4_columns"), scan_count(r, "cave_openings"));
    EXPECT_GE(scan_count(r, "floating_cells"), scan_count(r, "floating_pieces"));

    struct Row {
        std::string_view key;
        uint64_t value;
    };
    const Row rows[] = {
        // Ring columns inside the region: 49 per corner chunk, 74 per edge chunk, 100 in the middle.
        {"seam_cells_checked", (4 * 49 + 4 * 74 + 100) * 1084},
        {"seam_mismatch_cells", 0},
        {"floating_pieces", 1},
        {"floating_cells", 605},
        {"water_wall_cells", 0},
        {"river_step_cells", 0},
        {"water_over_air_cells", 0},
        {"surface_pits_1x1", 0},
        {"surface_spikes_1x1", 6},
        {"cave_openings", 0},
        {"cave_openings_small_1_4_columns", 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(scan_count(r, row.key), row.value) << row.key;
    EXPECT_EQ(*r.find("floating_size_histogram"), Value(Value::Object{{"257+", Value(1)}}));
    EXPECT_EQ(*r.find("floating_by_cause"), Value(Value::Object{{"cave", Value(1)}}));
    EXPECT_EQ(base::json::to_compact(*r.find("floating_examples")),
              R"([{"at":[-1376,-17,12],"block":"Dripstone","cause":"cave","cells":605}])");
    // The first spike gives the example; the next six do not (one every seventh).
    EXPECT_EQ(base::json::to_compact(*r.find("pit_spike_examples")),
              R"([{"around":[20,23,20,23],"at":[-1336,27,-7],"kind":"spike","lip":null,"surface":"Grass",)"
              R"("terrain_height":28,"zone":"crags"}])");
}

// Two chunks a side at a few places of seed 12345, recorded from this generator: a lake shore
// near the spawn (water against air beside river steps), rough ground with pits and spikes,
// trees whose trunks hang from leaves (floating above the terrain) and an open cave mouth.
TEST(DefectScan, RegionTable) {
    world::register_world_kind(12345, world::WorldKind::Biomes);
    struct Row {
        int32_t cx, cz;
        uint64_t walls, river_steps, pieces, cells, pits, spikes, openings, small;
        double borders, inside;
    };
    const Row rows[] = {
        {-3, 2, 23, 15, 0, 0, 0, 0, 0, 0, 163.0, 17.4},
        {40, -10, 0, 0, 0, 0, 2, 5, 0, 0, 119.6, 83.6},
        {30, 20, 0, 0, 13, 94, 0, 7, 0, 0, 119.6, 67.6},
        {-10, -40, 0, 0, 0, 0, 0, 0, 1, 0, 87.0, 84.3},
    };
    for (const Row& row : rows) {
        const Value r = scan_world_defects(12345, row.cx, row.cz, 2);
        SCOPED_TRACE(::testing::Message() << "region " << row.cx << ", " << row.cz);
        EXPECT_EQ(scan_count(r, "water_wall_cells"), row.walls);
        EXPECT_EQ(scan_count(r, "water_wall_cells_underground"), 0u);
        EXPECT_EQ(scan_count(r, "river_step_cells"), row.river_steps);
        EXPECT_EQ(scan_count(r, "water_over_air_cells"), 0u);
        EXPECT_EQ(scan_count(r, "floating_pieces"), row.pieces);
        EXPECT_EQ(scan_count(r, "floating_cells"), row.cells);
        EXPECT_EQ(scan_count(r, "surface_pits_1x1"), row.pits);
        EXPECT_EQ(scan_count(r, "surface_spikes_1x1"), row.spikes);
        EXPECT_EQ(scan_count(r, "cave_openings"), row.openings);
        EXPECT_EQ(scan_count(r, "cave_openings_small_1_4_columns"), row.small);
        EXPECT_EQ(scan_count(r, "seam_mismatch_cells"), 0u);
        EXPECT_EQ(scan_number(r, "steps_4m_per_1000_pairs", "chunk_borders"), row.borders);
        EXPECT_EQ(scan_number(r, "steps_4m_per_1000_pairs", "inside_chunks"), row.inside);
        EXPECT_EQ(scan_sum_of(r, "floating_by_cause"), row.pieces);
        if (row.pieces > 0) {
            EXPECT_EQ(*r.find("floating_by_cause"),
                      Value(Value::Object{{"above-terrain", Value(row.pieces)}}));
            EXPECT_EQ(*r.find("floating_size_histogram"),
                      Value(Value::Object{{"1", Value(1)}, {"2-4", Value(6)}, {"5-16", Value(6)}}));
            EXPECT_EQ(r.find("floating_examples")->as_array()->size(), 6u);
        }
        if (row.walls > 0) {
            const auto& examples = *r.find("water_wall_examples")->as_array();
            ASSERT_EQ(examples.size(), 4u);
            EXPECT_EQ(
                base::json::to_compact(examples.front()),
                R"j({"at":[-62,9,68],"sides":["Some(Air)","Some(Water)","Some(Water)","Some(Air)"],"underground":false})j");
        }
    }
}

TEST(DefectReport, EmptySeedListAndTotals) {
    const Value empty = write_defect_report({}, 8);
    EXPECT_EQ(base::json::to_compact(empty), R"({"chunks_per_region_side":8,"regions":[],"totals":{}})");

    const uint64_t seeds[] = {kScanSeed};
    const Value report = write_defect_report(seeds, 1);
    const auto& regions = *report.find("regions")->as_array();
    ASSERT_FALSE(regions.empty());
    EXPECT_EQ(*regions.front().find("region"), Value("spawn"));
    std::string names;
    for (const Value& r : regions) {
        EXPECT_EQ(*r.find("seed"), Value(kScanSeed));
        names += *r.find("region")->as_string() + " ";
    }
    EXPECT_EQ(names, "spawn crevasse rift-river cliff-lips ");
    // Each region lands under its own site: the spawn's region
    // starts at the spawn's chunk, and every region is the scan of its corner.
    const auto [sx, sz] = world::world_spawn_point(kScanSeed);
    EXPECT_EQ(
        base::json::to_compact(*regions.front().find("corner_chunk")),
        "[" + std::to_string(base::floor_div(sx, 24)) + "," + std::to_string(base::floor_div(sz, 24)) + "]");
    for (const Value& r : regions) {
        const auto& corner = *r.find("corner_chunk")->as_array();
        const auto i = [](const Value& v) {
            if (const auto* u = std::get_if<uint64_t>(&v.data)) return int32_t(*u);
            return int32_t(std::get<int64_t>(v.data));
        };
        Value alone = scan_world_defects(kScanSeed, i(corner[0]), i(corner[1]), 1);
        (*alone.as_object())["seed"] = Value(kScanSeed);
        (*alone.as_object())["region"] = *r.find("region");
        EXPECT_EQ(base::json::to_compact(alone), base::json::to_compact(r));
    }
    const Value* totals = report.find("totals");
    ASSERT_EQ(totals->as_object()->size(), 8u);
    for (const auto& [key, total] : *totals->as_object()) {
        uint64_t sum = 0;
        for (const Value& r : regions)
            sum += scan_count(r, key);
        EXPECT_EQ(std::get<uint64_t>(total.data), sum) << key;
    }
}

}  // namespace
}  // namespace mf::probe

namespace mf::probe {
namespace {

// A 5 × 5 grid of ground at level 10 (terrain height 11) with the given columns opened.
struct OpeningGrid {
    std::vector<uint8_t> opened = std::vector<uint8_t>(25, 0);
    std::vector<int32_t> hm = std::vector<int32_t>(25, 10);
    std::vector<int32_t> top = std::vector<int32_t>(25, 10);

    void open(int32_t dx, int32_t dz) {
        opened[dx + 5 * dz] = 1;
        hm[dx + 5 * dz] = -20;  // the cave below
    }
    std::vector<OpeningGroup> groups() const { return group_openings(5, opened, hm, top); }
};

TEST(DefectScan, OpeningGroupsAndEnclosure) {
    {
        // A one-column hole with the ground at full height around it is enclosed; a neighbour at
        // exactly terrain height − 1 keeps it so, one level lower breaks it.
        OpeningGrid g;
        g.open(2, 2);
        auto groups = g.groups();
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups[0].size, 1u);
        EXPECT_TRUE(groups[0].enclosed);
        g.hm[3 + 5 * 2] = 9;
        EXPECT_FALSE(g.groups()[0].enclosed);
    }
    {
        // Five columns in a row make one group, not small; its first column is the lowest dz, dx.
        OpeningGrid g;
        for (int32_t dx = 0; dx < 5; ++dx)
            g.open(dx, 3);
        g.open(4, 1);
        const auto groups = g.groups();
        ASSERT_EQ(groups.size(), 2u);
        EXPECT_EQ(std::make_pair(groups[0].dx, groups[0].dz), std::make_pair(4, 1));
        EXPECT_EQ(groups[0].size, 1u);
        EXPECT_EQ(std::make_pair(groups[1].dx, groups[1].dz), std::make_pair(0, 3));
        EXPECT_EQ(groups[1].size, 5u);
        // Neighbours outside the grid never break the enclosure.
        EXPECT_TRUE(groups[1].enclosed);
    }
    {
        // An L of three joined columns is one group; diagonal columns are not joined.
        OpeningGrid g;
        g.open(1, 1);
        g.open(2, 1);
        g.open(2, 2);
        g.open(3, 3);
        const auto groups = g.groups();
        ASSERT_EQ(groups.size(), 2u);
        EXPECT_EQ(groups[0].size, 3u);
        EXPECT_EQ(groups[1].size, 1u);
    }
}

}  // namespace
}  // namespace mf::probe
