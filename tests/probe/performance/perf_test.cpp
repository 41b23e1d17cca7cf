#include "probe/performance/perf.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "base/json.h"

namespace mf::probe {
namespace {

using base::json::Value;

std::vector<std::string_view> names_of(const std::vector<PerfSpot>& spots) {
    std::vector<std::string_view> out;
    for (const PerfSpot& s : spots)
        out.push_back(s.name);
    return out;
}

PerfPlaces places() {
    PerfPlaces p;
    p.beach = {100, 40};
    p.wood = {-20, 30};
    p.peak = {300, -300};
    p.focus = {10.5f, 60.0f, 40.0f};
    p.town = {50, 50};
    return p;
}

TEST(PerfSpots, TheSevenSpotsStandOnTheirPlacesWithTheirViews) {
    // Every column but the peak lies below 3: its eye height counts from 3.
    const auto height = [](int32_t x, int32_t z) { return x == 300 && z == -300 ? 80 : -5; };
    const std::vector<PerfSpot> spots = perf_spots(places(), height);
    EXPECT_EQ(names_of(spots),
              (std::vector<std::string_view>{"town", "forest", "coast_water", "mountain_far",
                                             "mountain_far_ultra", "town_rain", "forest_night"}));
    EXPECT_EQ(spots[0].eye, (std::array<float, 3>{24.5f, 12.0f, 24.5f}));
    EXPECT_EQ(spots[0].target, (std::array<float, 3>{24.5f + 42.426407f, 6.0f, 24.5f + 42.426407f}));
    EXPECT_EQ(spots[1].eye, (std::array<float, 3>{-19.5f, 3.0f + 1.7f, 30.5f}));
    // The coast looks away from the focus: the beach is straight +x of it.
    EXPECT_EQ(spots[2].target, (std::array<float, 3>{100.5f + 120.0f, 3.0f, 40.5f}));
    EXPECT_EQ(spots[3].eye[1], 83.0f);
    EXPECT_EQ(spots[4].view_chunks, 12);
    EXPECT_EQ(spots[4].eye, spots[3].eye);
    EXPECT_TRUE(spots[5].rain);
    EXPECT_EQ(spots[5].eye, spots[0].eye);
    EXPECT_EQ(spots[6].clock, 704.0f);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(spots[i].clock, 220.0f);

    // A beach on the focus point looks straight down.
    PerfPlaces p = places();
    p.focus = {100.0f, 0.0f, 40.0f};
    const PerfSpot coast = perf_spots(p, height)[2];
    EXPECT_EQ(coast.target, (std::array<float, 3>{coast.eye[0], coast.eye[1] - 6.0f, coast.eye[2]}));

    EXPECT_DOUBLE_EQ(perf_minutes_of_day(220.0f), 288.0);
    EXPECT_NEAR(perf_minutes_of_day(704.0f), 921.6, 1e-9);
    EXPECT_NEAR(perf_minutes_of_day(-220.0f), 1152.0, 1e-9);
}

TEST(PerfSpots, TheListKeepsTableOrderAndExactNames) {
    struct Case {
        std::string_view list;
        std::vector<std::string_view> kept;
    };
    const Case cases[] = {
        {"forest_night,town", {"town", "forest_night"}},
        {"town, forest", {"town"}},
        {"Town", {}},
        {"", {}},
        {"forest,forest,,nowhere", {"forest"}},
        {"coast_water,mountain_far_ultra", {"coast_water", "mountain_far_ultra"}},
    };
    for (const Case& c : cases) {
        std::vector<PerfSpot> spots = perf_spots(places(), [](int32_t, int32_t) { return 10; });
        retain_listed_spots(spots, c.list);
        EXPECT_EQ(names_of(spots), c.kept) << c.list;
    }
}

models::PosedPart part(uint32_t material, uint16_t shape, float x) {
    models::PosedPart p;
    p.packed_material = material;
    p.shape = shape;
    p.model[3] = glm::vec4(x, 0.0f, 0.0f, 1.0f);
    return p;
}

TEST(PerfParts, MaterialsAreRankedByTrianglesAndCutAtFourteen) {
    const std::vector<uint64_t> index_counts{30, 3};  // shape 1: 10 triangles, shape 2: 1
    EXPECT_TRUE(part_stats_by_material({}, {}, index_counts).as_array()->empty());
    EXPECT_EQ(distinct_part_shapes({}), 0u);

    // Fifteen materials: 0 and 1 tie at the fewest triangles and the higher id goes.
    std::vector<models::PosedPart> parts;
    for (uint32_t m = 0; m < 15; ++m)
        for (uint32_t k = 0; k < (m < 2 ? 1 : m); ++k)
            parts.push_back(part(m, 2, 1.0f));
    const Value rows = part_stats_by_material(parts, {}, index_counts);
    ASSERT_EQ(rows.as_array()->size(), 14u);
    EXPECT_EQ(*rows.as_array()->front().find("material"), Value(14));
    EXPECT_EQ(*rows.as_array()->back().find("material"), Value(0));

    // Shape 0 adds 12 triangles, a shape beyond the atlas none but still counts.
    const std::vector<models::PosedPart> odd{part(5, 0, 10.4f), part(5, 9, 20.6f), part(6, 1, 2.5f)};
    const Value r = part_stats_by_material(odd, {0.0f, 0.0f, 0.0f}, index_counts);
    ASSERT_EQ(r.as_array()->size(), 2u);
    const Value& five = (*r.as_array())[0];
    EXPECT_EQ(*five.find("material"), Value(5));
    EXPECT_EQ(*five.find("triangles"), Value(12));
    EXPECT_EQ(*five.find("parts"), Value(2));
    EXPECT_EQ(*five.find("nearest_m"), Value(10.0));
    EXPECT_EQ(*five.find("median_m"), Value(21.0));
    EXPECT_EQ(*(*r.as_array())[1].find("nearest_m"), Value(3.0));  // 2.5 rounds away from zero
    EXPECT_EQ(distinct_part_shapes(odd), 3u);
}

TEST(PerfReport, LightCountersCompareBeforeAndAfter) {
    const auto report = [](uint64_t revision, uint64_t bakes, std::optional<double> ms) {
        Value::Object o{{"light_revision", Value(revision)}, {"field_bakes_shown", Value(bakes)}};
        if (ms) o.emplace("field_bake_ms", Value(*ms));
        return Value(std::move(o));
    };
    EXPECT_EQ(base::json::to_compact(light_field_activity(report(4, 2, 1.5), report(9, 3, 2.5))),
              R"({"bakes_shown":1,"last_bake_ms":2.5,"revision_bumps":5})");
    // Lower after than before gives 0; no bake time after gives null; a missing before leaves after.
    EXPECT_EQ(base::json::to_compact(light_field_activity(report(9, 3, {}), report(4, 2, {}))),
              R"({"bakes_shown":0,"last_bake_ms":null,"revision_bumps":0})");
    EXPECT_EQ(base::json::to_compact(light_field_activity(Value(nullptr), report(4, 2, {}))),
              R"({"bakes_shown":2,"last_bake_ms":null,"revision_bumps":4})");
}

TEST(PerfReport, SpotMediansThresholdsAndNonFiniteValues) {
    PerfSpot spot{"forest", {1, 2, 3}, {4, 5, std::numeric_limits<float>::infinity()}, 6, 220.0f, false};
    PerfSamples s;
    for (float v = 1; v <= 10; ++v)
        s.parts["sim_step"].push_back(v);
    s.parts["submit_and_wait"] = {100.0f};
    s.parts["weather"] = {std::numeric_limits<float>::quiet_NaN()};
    s.stages["avatar"] = {0.05f};
    s.stages["creatures"] = {0.051f};
    s.stages["n_hits"] = {3, 1};
    s.far_voxel_wait_s = std::numeric_limits<float>::infinity();
    const Value r = perf_spot_report(spot, s, {}, Value(nullptr), 0);
    const Value& cpu = *r.find("cpu_ms");
    EXPECT_EQ(*cpu.find("sim_step"), Value(6.0));  // the sixth smallest of ten
    EXPECT_TRUE(cpu.find("weather")->is_null());
    // The NaN part adds nothing; submit_and_wait is left out.
    EXPECT_EQ(*r.find("cpu_game_and_record_ms"), Value(6.0));
    const Value& stages = *r.find("sim_step_ms");
    EXPECT_EQ(stages.find("avatar"), nullptr);
    EXPECT_EQ(base::json::to_compact(*stages.find("creatures")), "0.050999999046325684");
    EXPECT_EQ(*stages.find("n_hits"), Value(3.0));
    // Passes that never reported give 0.0.
    EXPECT_EQ(*r.find("gpu_ms")->find("terrain"), Value(0.0));
    EXPECT_EQ(r.find("gpu_ms")->as_object()->size(), 14u);
    EXPECT_EQ(*r.find("gpu_total_ms"), Value(0.0));
    EXPECT_TRUE(r.find("work")->find("far_voxel_wait_s")->is_null());
    EXPECT_EQ(base::json::to_compact(*r.find("target")), "[4.0,5.0,null]");

    PerfSamples only_wait;
    only_wait.parts["submit_and_wait"] = {3.0f};
    EXPECT_EQ(base::json::to_compact(
                  *perf_spot_report(spot, only_wait, {}, Value(nullptr), 0).find("cpu_game_and_record_ms")),
              "-0.0");
}

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        path = std::filesystem::temp_directory_path() / ("perf_test_" + std::to_string(::getpid()));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

void write_bytes(const std::filesystem::path& p, size_t n) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << std::string(n, 'x');
}

TEST(PerfReport, DiskBytesCountOnlyTheFilesOfTheCacheFolders) {
    TempDir dir;
    EXPECT_EQ(far_voxel_disk_bytes(std::nullopt), 0u);
    EXPECT_EQ(far_voxel_disk_bytes(dir.path / "missing"), 0u);
    write_bytes(dir.path / "loose.bin", 1000);
    write_bytes(dir.path / "seed-a" / "t1", 30);
    write_bytes(dir.path / "seed-a" / "t2", 12);
    write_bytes(dir.path / "seed-b" / "t1", 5);
    write_bytes(dir.path / "seed-b" / "deeper" / "t", 700);
    EXPECT_EQ(far_voxel_disk_bytes(dir.path), 47u);
}

TEST(PerfReport, TheReportFileIsWrittenWholeEvenWithoutSpots) {
    TempDir dir;
    write_bytes(dir.path / "perf.json", 5000);
    auto doc = write_perf_report(dir.path, {}, 1280, 720, true);
    ASSERT_TRUE(doc) << doc.error().chain();
    std::ifstream in(dir.path / "perf.json");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, base::json::to_pretty(*doc));
    EXPECT_EQ(base::json::to_compact(*doc),
              R"({"adapter_software":true,"frames":10,"resolution":[1280,720],"spots":{}})");
    Value::Object spots{{"forest", Value(1)}, {"coast_water", Value(2)}};
    auto two = write_perf_report(dir.path, std::move(spots), 2, 1, false);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->find("spots")->as_object()->begin()->first, "coast_water");
    // A report folder that is a file stops the write; the old report is kept whole.
    write_bytes(dir.path / "taken", 3);
    EXPECT_FALSE(write_perf_report(dir.path / "taken", {}, 1, 1, false));
    std::ifstream again(dir.path / "perf.json");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), base::json::to_pretty(*two));
}

}  // namespace
}  // namespace mf::probe
