#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/json.h"
#include "base/panic.h"
#include "game/ships/sailing/hull.h"
#include "game/ships/survey/survey.h"

namespace mf::game {
namespace {

using base::json::Value;

HullFile tiny_hull(std::string id) {
    HullFile f;
    f.id = std::move(id);
    f.colliders = {{-1, 0, -2, 1, 2, 2}};
    f.samples = {{0.5f, -1.0f, 1.0f, 0.0f, 1.0f}};
    f.footprint = {1.0f, -1.0f, -2.0f, 2, 1, {0.25f, -1.0f}};
    f.deck = 1.0f;
    f.waterline = 0.5f;
    f.top = 2.0f;
    f.helm = {0, 1, 1};
    f.wheel = {0, 2, 0};
    return f;
}

TEST(HullTable, TheEmbeddedHullsComeOutAtTheirShipsSizes) {
    struct Case {
        ShipKind kind;
        const char* id;
        float scale, length, beam, mass, waterline, deck;
        size_t colliders, ladders, samples, cells;
    };
    const Case cases[] = {
        {ShipKind::Sloop, "ship-sloop", 3.0f, 27.0f, 9.0f, 91900.0f, 0.9f, 5.25f, 310, 0, 8, 432},
        {ShipKind::Cog, "ship-cog", 3.0f, 36.0f, 12.19f, 220800.0f, 0.975f, 6.75f, 320, 9, 18, 864},
        {ShipKind::Galleon, "ship-galleon", 2.6f, 58.54f, 15.90f, 1098900.0f, 2.347f, 10.4f, 310, 0, 44,
         2392},
    };
    ASSERT_EQ(load_ship_hulls().size(), 3u);
    for (const Case& c : cases) {
        const HullSpec& h = hull_spec(c.kind);
        EXPECT_EQ(h.id, c.id);
        EXPECT_EQ(h.scale, c.scale) << c.id;
        EXPECT_NEAR(h.length, c.length, 0.01f) << c.id;
        EXPECT_NEAR(h.beam, c.beam, 0.01f) << c.id;
        EXPECT_NEAR(h.mass, c.mass, 0.005f * c.mass) << c.id;
        EXPECT_NEAR(h.waterline, c.waterline, 0.001f) << c.id;
        EXPECT_NEAR(h.deck, c.deck, 0.001f) << c.id;
        EXPECT_EQ(h.colliders.size(), c.colliders) << c.id;
        EXPECT_EQ(h.ladders.size(), c.ladders) << c.id;
        EXPECT_EQ(h.samples.size(), c.samples) << c.id;
        EXPECT_EQ(h.footprint.bottom.size(), c.cells) << c.id;
        EXPECT_EQ(h.fires.size(), 8u) << c.id;
        EXPECT_GT(h.heave_freq, 0.0f) << c.id;
    }
    // The sloop's helm at scale; its wheel beside it at the fixed enlargement.
    const HullSpec& sloop = hull_spec(ShipKind::Sloop);
    EXPECT_NEAR(sloop.helm.y, 3.0f, 1e-5f);
    EXPECT_NEAR(sloop.helm.z, 11.1f, 1e-5f);
    EXPECT_NEAR(sloop.wheel.y, 4.169f, 0.001f);
    EXPECT_NEAR(sloop.wheel.z, 10.569f, 0.001f);
    EXPECT_NEAR(sloop.samples[0].x, -0.431f * 3.0f, 1e-5f);
    EXPECT_NEAR(sloop.samples[0].area, 1.6875f * 9.0f, 1e-4f);
}

TEST(HullTable, EntriesPairWithTheKindsByTheirPlaceInTheDocument) {
    struct Case {
        const char* what;
        std::vector<std::string> ids;
        std::vector<float> scales;
    };
    const Case cases[] = {
        {"four entries: the fourth is dropped", {"a", "b", "c", "d"}, {3.0f, 3.0f, 2.6f}},
        {"two entries: sloop and cog", {"a", "b"}, {3.0f, 3.0f}},
        // The place decides the scale, not the id.
        {"a galleon first is scaled as a sloop",
         {"ship-galleon", "ship-cog", "ship-sloop"},
         {3.0f, 3.0f, 2.6f}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<HullFile> files;
        for (const std::string& id : c.ids)
            files.push_back(tiny_hull(id));
        const std::vector<HullSpec> table = scale_hull_table(std::move(files));
        ASSERT_EQ(table.size(), c.scales.size()) << c.what;
        for (size_t i = 0; i < table.size(); ++i) {
            EXPECT_EQ(table[i].id, c.ids[i]) << c.what;
            EXPECT_EQ(table[i].scale, c.scales[i]) << c.what;
            EXPECT_EQ(table[i].length, 4.0f * c.scales[i]) << c.what;
        }
    }
}

TEST(HullTable, EntriesOutOfKindOrderStopTheLoader) {
    std::vector<HullFile> files;
    for (const char* id : {"ship-sloop", "ship-galleon", "ship-cog"})
        files.push_back(tiny_hull(id));
    try {
        checked_hull_table(std::move(files));
        ADD_FAILURE() << "no panic";
    } catch (const mf::Panic& p) {
        EXPECT_NE(std::string(p.what()).find("ships.json order"), std::string::npos) << p.what();
    }
    std::vector<HullFile> two;
    for (const char* id : {"ship-sloop", "ship-cog"})
        two.push_back(tiny_hull(id));
    EXPECT_EQ(checked_hull_table(std::move(two)).size(), 2u);
}

TEST(HullTable, ScalingKeepsTheEmptyFootprintCellsAndDerivesTheBody) {
    const HullSpec h = scale_hull(tiny_hull("t"), 2.0f);
    EXPECT_EQ(h.footprint.bottom, (std::vector<float>{0.5f, -1.0f}));
    EXPECT_EQ(h.footprint.cell, 2.0f);
    EXPECT_EQ(h.footprint.x0, -2.0f);
    EXPECT_EQ(h.footprint.nx, 2u);
    EXPECT_EQ(h.samples[0].area, 4.0f);
    EXPECT_EQ(h.samples[0].bottom, 0.0f);
    // Wheel: helm (0, 2, 2) plus the document's offset (0, 1, −1) enlarged by (1.25, 1.1, 1.25).
    EXPECT_FLOAT_EQ(h.wheel.y, 3.1f);
    EXPECT_FLOAT_EQ(h.wheel.z, 0.75f);
    EXPECT_EQ(h.bounds_min, glm::vec3(-2, 0, -4));
    EXPECT_EQ(h.bounds_max, glm::vec3(2, 4, 4));
    // Displaced: area 4 × depth 1 (the waterline at 1); 4 m³ of sea water.
    EXPECT_FLOAT_EQ(h.mass, 4100.0f);
    EXPECT_FLOAT_EQ(h.pitch_inertia, 4100.0f * 64.0f / 6.0f);
    EXPECT_FLOAT_EQ(h.heave_freq, std::sqrt(1025.0f * 9.81f * 4.0f / 4100.0f));

    HullFile dry = tiny_hull("dry");
    dry.samples[0].bottom = 0.8f;  // above the waterline: no waterplane, the least mass
    const HullSpec d = scale_hull(std::move(dry), 1.0f);
    EXPECT_FLOAT_EQ(d.mass, 0.05f * 1025.0f);
    EXPECT_EQ(d.heave_freq, 0.0f);
    EXPECT_EQ(d.roll_freq, 0.0f);

    HullFile upside = tiny_hull("upside");
    upside.samples[0].top = -0.5f;
    EXPECT_THROW(scale_hull(std::move(upside), 1.0f), mf::Panic);
}

TEST(HullTable, TheDocumentNeedsEveryKeyButTheLadders) {
    const std::string body =
        R"("id":"x","colliders":[[0,0,0,1,1,1]],"samples":[{"x":0,"z":0,"area":1,"bottom":0,"top":1}],)"
        R"("footprint":{"cell":1,"x0":0,"z0":0,"nx":1,"nz":1,"bottom":[-1]},"deck":1,"waterline":0.5,)"
        R"("top":2,"helm":[0,1,0],"wheel":[0,1,0],"tiller":true)";
    struct Case {
        const char* what;
        std::string text;
        bool reads;
    };
    const Case cases[] = {
        {"complete, with an extra key", "[{" + body + R"(,"fires":[[0,1,0]],"sails_furl_up":1})" + "]", true},
        {"no fires", "[{" + body + "}]", false},
        {"ladders given", "[{" + body + R"(,"fires":[],"ladders":[[0,0,0,1,2,1]]})" + "]", true},
    };
    for (const Case& c : cases) {
        const auto files = read_hull_files(c.text);
        ASSERT_EQ(files.has_value(), c.reads) << c.what;
        if (!files) continue;
        EXPECT_EQ((*files)[0].ladders.size(), c.text.find("ladders") == std::string::npos ? 0u : 1u)
            << c.what;
        EXPECT_TRUE((*files)[0].tiller);
        EXPECT_EQ((*files)[0].footprint.bottom, std::vector<float>{-1.0f});
    }
}

TEST(FleetRows, RowsRoundTheirNumbersAndStopAtTheLimit) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<NamedPosition> fleet = {
        {"moored", {2.5f, -2.5f, 0.49f}},
        {"wreck", {-0.3f, nan, 7.0f}},
        {"at sea", {1.4f, 0.0f, 1.4f}},
        {"rowboat", {inf, 1.0f, 1.0f}},
    };
    struct Case {
        const char* what;
        size_t n;
        bool distance;
        const char* text;
    };
    const Case cases[] = {
        {"empty", 0, false, "[]"},
        {"positions", 3, false,
         R"([["moored",3.0,-3.0,0.0],["wreck",-0.0,null,7.0],["at sea",1.0,0.0,1.0]])"},
        // The distance is that of the unrounded point: 1.98 rounds to 2, the rounded point's to 1.
        {"distances", 4, true,
         R"([["moored",3.0,-3.0,0.0,4.0],["wreck",-0.0,null,7.0,null],["at sea",1.0,0.0,1.0,2.0],)"
         R"(["rowboat",null,1.0,1.0,null]])"},
        {"a limit past the list", 9, false, nullptr},
    };
    for (const Case& c : cases) {
        const Value::Array rows =
            c.distance ? fleet_distance_rows(fleet, c.n, {0, 0, 0}) : fleet_position_rows(fleet, c.n);
        if (c.text == nullptr) {
            EXPECT_EQ(rows.size(), fleet.size()) << c.what;
            continue;
        }
        EXPECT_EQ(base::json::to_compact(Value(rows)), c.text) << c.what;
    }
}

TEST(FleetRows, TheReportCountsTheKindsAndSortsByDistanceFromTheSpawn) {
    std::vector<NamedPosition> spot;
    for (int i = 0; i < 8; ++i)
        spot.push_back({i % 3 == 0 ? "wreck" : "moored", {float(i), 0.0f, 0.0f}});
    std::vector<NamedPosition> around;
    for (int i = 12; i >= 0; --i)
        around.push_back({"at sea", {0.0f, 0.0f, float(i)}});
    around.push_back({"tie", {0.0f, 0.0f, -5.0f}});  // as far as the earlier entry at z 5
    const Value report = fleet_report(17, spot, around, {0.4f, 10.6f, 0.0f});
    const Value::Object& o = *report.as_object();
    EXPECT_EQ(base::json::to_compact(*report.find("cells_surveyed")), "17");
    EXPECT_EQ(base::json::to_compact(*report.find("found")), R"({"moored":5,"wreck":3})");
    EXPECT_EQ(o.at("nearest").as_array()->size(), 6u);
    EXPECT_EQ(base::json::to_compact(*report.find("spawn")), "[0.0,11.0,0.0]");
    const Value::Array& near = *o.at("near_spawn").as_array();
    ASSERT_EQ(near.size(), 10u);
    // Nearest first from (0.4, 10.6, 0): z = 0, 1, 2, …; the tie at z −5 after the entry at z 5.
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(base::json::to_compact((*near[i].as_array())[3]), std::to_string(i) + ".0") << i;
    EXPECT_EQ(*(*near[6].as_array())[0].as_string(), "tie");
    EXPECT_EQ(base::json::to_compact(fleet_report(0, {}, {}, {0, 0, 0})),
              R"({"cells_surveyed":0,"found":{},"near_spawn":[],"nearest":[],"spawn":[0.0,0.0,0.0]})");
}

TEST(FleetRows, TheScaleRowsComeFromTheHullTable) {
    const Value scale = hull_scale_report();
    ASSERT_EQ(scale.as_array()->size(), 3u);
    const Value& galleon = (*scale.as_array())[2];
    EXPECT_EQ(*galleon.find("ship")->as_string(), "galleon");
    EXPECT_EQ(base::json::to_compact(*galleon.find("draft_m")),
              base::json::to_compact(Value(double(hull_spec(ShipKind::Galleon).waterline))));
    EXPECT_EQ(base::json::to_compact(*(*scale.as_array())[1].find("ship")), R"("fishing cog")");
}

}  // namespace
}  // namespace mf::game
