#include "probe/terrain/geography.h"

#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <numeric>
#include <utility>

namespace mf::probe {
namespace {

namespace fs = std::filesystem;

// A made-up terrain: meadow at height 10 everywhere but the listed columns.
struct Terrain {
    std::map<std::pair<int32_t, int32_t>, GeographyColumn> cells;

    Terrain& set(int32_t x, int32_t z, int32_t h, uint8_t type) {
        cells[{x, z}] = {h, type};
        return *this;
    }
    GeographySampler sampler() const {
        return [this](int32_t x, int32_t z) {
            const auto it = cells.find({x, z});
            return it == cells.end() ? GeographyColumn{10, 3} : it->second;
        };
    }
};

// Every landscape type, a peak of 80 and a sea floor of −20, far from the spawn.
Terrain qualifying() {
    Terrain t;
    t.set(1000, 1000, -20, 0)    // ocean
        .set(1000, 1008, 5, 1)   // beach
        .set(1000, 1016, 0, 2)   // river
        .set(1000, 1024, 12, 4)  // woodland
        .set(1000, 1032, 30, 5)  // highlands
        .set(1000, 1040, 80, 6);
    return t;
}

fs::path private_dir() {
    char name[] = "/tmp/geography-XXXXXX";
    const char* made = ::mkdtemp(name);
    return made ? fs::path(made) : fs::path();
}

std::vector<uint8_t> read_rgb(const fs::path& file, uint32_t& w, uint32_t& h) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> px(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, px.data(), 0, nullptr)) return {};
    w = image.width;
    h = image.height;
    return px;
}

using Spot = std::array<int32_t, 3>;

TEST(GeographySpots, NearestSpotsFirstMetOnTiesAndTheirHeights) {
    Terrain t = qualifying();
    // Rivers: two at the same distance (the smaller z wins), a low river raised to 3.
    t.set(16, -8, -4, 2).set(-8, 16, 0, 2);
    // Woodland: equal z and distance, the smaller x wins.
    t.set(24, 0, 14, 4).set(-24, 0, 15, 4);
    // Beaches: the nearest is too low to be the coast.
    t.set(8, 0, 2, 1).set(0, 24, 3, 1);
    // Sea floors: −1 and −8 are no reef; −7 and −2 tie and the smaller x wins.
    t.set(40, 40, -1, 0).set(48, 0, -8, 0).set(-56, 0, -7, 0).set(56, 0, -2, 0);
    // Two peaks of one height: the first in the scan (the smaller z) stays.
    t.set(800, 400, 90, 6).set(-1000, 800, 90, 6);

    const GeographyScan scan = scan_geography(t.sampler(), {0.0f, 20.0f, 0.0f});
    const ProbeWorldReport& r = scan.report;
    EXPECT_TRUE(scan.river_found && scan.coast_found);
    EXPECT_EQ(r.river, (Spot{16, 3, -8}));
    EXPECT_EQ(r.wood, (Spot{-24, 15, 0}));
    EXPECT_EQ(r.coast, (Spot{0, 3, 24}));
    EXPECT_EQ(r.reef, (Spot{-56, -7, 0}));
    EXPECT_EQ(r.peak, (Spot{800, 90, 400}));
    EXPECT_EQ(r.deepest_ocean, -20);
    const uint32_t total = std::accumulate(r.biomes.begin(), r.biomes.end(), 0u,
                                           [](uint32_t n, const auto& kv) { return n + kv.second; });
    EXPECT_EQ(total, 103041u);
    EXPECT_EQ(r.biomes.at("ocean"), 5u);
    EXPECT_EQ(r.biomes.at("alpine"), 3u);

    const auto doc = write_probe_world_report(r);
    EXPECT_EQ(base::json::to_compact(doc),
              R"({"biomes":{"alpine":3,"beach":3,"highlands":1,"meadow":103023,"ocean":5,"river":3,)"
              R"("woodland":3},"coast":[0,3,24],"deepest_ocean":-20,"peak":[800,90,400],"reef":[-56,-7,0],)"
              R"("river":[16,3,-8],"spawn":[0.0,20.0,0.0],"wood":[-24,15,0]})");
}

TEST(GeographySpots, ARiverOfHeightFiveStandsAtSevenAndUnmatchedSpotsStayAtTheOrigin) {
    Terrain t;
    t.set(8, 8, 5, 2);
    const ProbeWorldReport r = scan_geography(t.sampler(), {0.0f, 0.0f, 0.0f}).report;
    EXPECT_EQ(r.river, (Spot{8, 7, 8}));
    EXPECT_EQ(r.reef, (Spot{}));
    EXPECT_EQ(r.wood, (Spot{}));
    EXPECT_EQ(r.deepest_ocean, 3);
    // A lone sea floor at −2 is a reef.
    t.set(-16, 16, -2, 0);
    EXPECT_EQ(scan_geography(t.sampler(), {0.0f, 0.0f, 0.0f}).report.reef, (Spot{-16, -2, 16}));
    EXPECT_EQ(r.peak, (Spot{-1280, 10, -1280}));
}

TEST(GeographySpots, WorldsWithoutTheirLandscapesOrShoreAreRefusedAndDrawNoPlan) {
    struct Case {
        const char* what;
        std::vector<std::pair<Spot, uint8_t>> changes;  // (x, h, z) and type
        const char* error;                              // nullptr: passes
    };
    const char* kTypes = "Seed 77 does not expose its seven landscape types";
    const char* kShore = "No exposed river and shore in the starting watershed";
    const std::vector<Case> cases = {
        {"every type", {}, nullptr},
        {"no alpine", {{{1000, 30, 1040}, 5}}, kTypes},
        {"peak 55", {{{1000, 55, 1040}, 6}}, kTypes},
        {"peak 56", {{{1000, 56, 1040}, 6}}, nullptr},
        {"sea floor -9", {{{1000, -9, 1000}, 0}}, kTypes},
        {"sea floor -10", {{{1000, -10, 1000}, 0}}, nullptr},
        {"beaches of height 2", {{{1000, 2, 1008}, 1}}, kShore},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Terrain t = qualifying();
        for (const auto& [at, type] : c.changes)
            t.set(at[0], at[2], at[1], type);
        const fs::path dir = private_dir();
        ASSERT_FALSE(dir.empty());
        const auto r = find_geography_spots(dir, 77, {0.0f, 0.0f, 0.0f}, t.sampler());
        if (c.error) {
            ASSERT_FALSE(r.has_value());
            EXPECT_EQ(r.error().chain(), c.error);
        } else {
            EXPECT_TRUE(r.has_value()) << r.error().chain();
        }
        EXPECT_EQ(fs::exists(dir / "island-survey.png"), c.error == nullptr);
        fs::remove_all(dir);
    }
}

TEST(GeographySpots, ThePlanShadesReliefAndDepthAndMarksTheSpawn) {
    Terrain t = qualifying();
    t.set(-1272, -1272, 12, 3);   // raised over its west and north neighbours
    t.set(-1256, -1272, -20, 0);  // deep water
    t.set(-1240, -1272, 64, 6);   // low alpine
    const fs::path dir = private_dir();
    ASSERT_FALSE(dir.empty());
    // An older file is replaced.
    {
        std::FILE* f = std::fopen((dir / "island-survey.png").c_str(), "w");
        std::fputs("old", f);
        std::fclose(f);
    }
    ASSERT_TRUE(find_geography_spots(dir, 5, {0.0f, 0.0f, 0.0f}, t.sampler()).has_value());
    uint32_t w = 0, h = 0;
    const std::vector<uint8_t> px = read_rgb(dir / "island-survey.png", w, h);
    ASSERT_EQ(w, 321u);
    ASSERT_EQ(h, 321u);
    EXPECT_EQ(px, scan_geography(t.sampler(), {0.0f, 0.0f, 0.0f}).plan);
    auto at = [&](int col, int row) {
        const size_t i = (size_t(row) * 321 + col) * 3;
        return std::array<int, 3>{px[i], px[i + 1], px[i + 2]};
    };
    using Rgb = std::array<int, 3>;
    EXPECT_EQ(at(2, 2), (Rgb{146, 166, 98}));   // flat meadow: its own colour
    EXPECT_EQ(at(1, 1), (Rgb{181, 205, 121}));  // g = 1 + 0.06 (24 − 20)
    EXPECT_EQ(at(3, 1), (Rgb{21, 59, 70}));     // f = 1 − 0.022 · 23
    EXPECT_EQ(at(5, 1), (Rgb{224, 224, 208}));  // alpine at 64 and below, its shade held at 1.33
    // The spawn's plus sign: 13 pixels centred on column 160, row 160.
    const Rgb marker{254, 118, 58};
    int marked = 0;
    for (int row = 0; row < 321; ++row)
        for (int col = 0; col < 321; ++col)
            marked += at(col, row) == marker;
    EXPECT_EQ(marked, 13);
    EXPECT_EQ(at(160, 157), marker);
    EXPECT_EQ(at(163, 160), marker);
    EXPECT_NE(at(161, 161), marker);
    // Half a block east of the origin, columns x = 0 and x = 8 both lie within 8 of it.
    const std::vector<uint8_t> shifted = scan_geography(t.sampler(), {0.5f, 0.0f, 0.0f}).plan;
    EXPECT_EQ(shifted[(size_t(157) * 321 + 161) * 3], 254);
    EXPECT_EQ(shifted[(size_t(157) * 321 + 159) * 3], 146);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace mf::probe
