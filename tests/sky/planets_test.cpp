#include "sky/planets.h"

#include <gtest/gtest.h>

#include <cmath>

namespace mf::sky {
namespace {

TEST(Planets, TableRowsAndPlaceNames) {
    EXPECT_EQ(PLANETS[2].name, "Glacia");
    EXPECT_FLOAT_EQ(PLANETS[4].gravity, 1.15f);
    EXPECT_EQ(PLANETS[6].rings->outer, 6800.0f);
    EXPECT_FALSE(PLANETS[0].rings.has_value());
    EXPECT_EQ(PLANETS[7].color, (std::array<uint8_t, 3>{0x60, 0xBE, 0xD6}));

    set_translation_source({});
    EXPECT_EQ(place_display_name(kOverworld), "Tovaland");
    EXPECT_EQ(place_display_name(kMoon), "Moon");
    EXPECT_EQ(place_id(kHell), "depths");
    EXPECT_EQ(planet_blurb(1), PLANETS[1].description);

    // A language whose table names the Moon gives that name, and the same text object twice.
    set_translation_source({[](std::string_view key) -> std::optional<std::string> {
                                if (key == "world.dimension.moon") return "Lune";
                                return std::nullopt;
                            },
                            [] { return std::string_view("fr"); }});
    const std::string_view lune = place_display_name(kMoon);
    EXPECT_EQ(lune, "Lune");
    EXPECT_EQ(place_display_name(kMoon).data(), lune.data());
    EXPECT_EQ(place_destination_name(kMoon), "Lune");
    EXPECT_EQ(place_display_name(kHell), "Ember Depths");
    set_translation_source({});
}

// Every row of the bodies' table: where each hangs, its size, pull, heat, rings, colour and air.
TEST(Planets, EveryRowOfTheTable) {
    struct Row {
        const char* id;
        std::array<float, 3> center;
        float radius, gravity, temperature;
        float ring_inner, ring_outer;  // 0, 0: no rings
        std::array<uint8_t, 3> color;
        AirKind air;
        BodyKind kind;
    };
    const Row rows[] = {
        {"verdance",
         {-9000, 23000, 7000},
         1412,
         0.8f,
         24,
         0,
         0,
         {0x46, 0xAA, 0x96},
         AirKind::Breathable,
         BodyKind::Rocky},
        {"mycora",
         {4000, 28000, 15000},
         1190,
         0.62f,
         16,
         0,
         0,
         {0x96, 0x60, 0xBE},
         AirKind::Breathable,
         BodyKind::Rocky},
        {"glacia",
         {-14000, 30000, -9000},
         1293,
         0.55f,
         -70,
         0,
         0,
         {0xBE, 0xDC, 0xF0},
         AirKind::Thin,
         BodyKind::Rocky},
        {"dunmar",
         {9000, 21000, -15000},
         1134,
         0.38f,
         -35,
         0,
         0,
         {0xC4, 0x62, 0x34},
         AirKind::Thin,
         BodyKind::Rocky},
        {"cindra",
         {13000, 12000, 6000},
         1021,
         1.15f,
         160,
         0,
         0,
         {0x78, 0x3C, 0x28},
         AirKind::Toxic,
         BodyKind::Rocky},
        {"belt",
         {0, 12000, 0},
         11500,
         0.06f,
         -120,
         0,
         0,
         {0x96, 0x8C, 0x80},
         AirKind::Vacuum,
         BodyKind::Belt},
        {"tharros",
         {17000, 25000, -3000},
         3000,
         2.4f,
         -110,
         4200,
         6800,
         {0xD6, 0x96, 0x5A},
         AirKind::Vacuum,
         BodyKind::GasGiant},
        {"nereon",
         {-23000, 22000, 9000},
         2200,
         1.3f,
         -200,
         3000,
         4400,
         {0x60, 0xBE, 0xD6},
         AirKind::Vacuum,
         BodyKind::GasGiant},
    };
    for (size_t i = 0; i < PLANETS.size(); ++i) {
        const Row& want = rows[i];
        const SolarBody& body = PLANETS[i];
        SCOPED_TRACE(want.id);
        EXPECT_EQ(body.id, want.id);
        EXPECT_EQ(body.center, want.center);
        EXPECT_EQ(body.radius, want.radius);
        EXPECT_FLOAT_EQ(body.gravity, want.gravity);
        EXPECT_EQ(body.temperature, want.temperature);
        if (want.ring_outer > 0.0f) {
            ASSERT_TRUE(body.rings.has_value());
            EXPECT_EQ(body.rings->inner, want.ring_inner);
            EXPECT_EQ(body.rings->outer, want.ring_outer);
        } else {
            EXPECT_FALSE(body.rings.has_value());
        }
        EXPECT_EQ(body.color, want.color);
        EXPECT_EQ(body.air, want.air);
        EXPECT_EQ(body.kind, want.kind);
    }
    // The kinds are single bytes with these values.
    EXPECT_EQ(uint8_t(AirKind::Breathable), 0);
    EXPECT_EQ(uint8_t(AirKind::Thin), 1);
    EXPECT_EQ(uint8_t(AirKind::Toxic), 2);
    EXPECT_EQ(uint8_t(AirKind::Vacuum), 3);
    EXPECT_EQ(uint8_t(BodyKind::Rocky), 0);
    EXPECT_EQ(uint8_t(BodyKind::Belt), 1);
    EXPECT_EQ(uint8_t(BodyKind::GasGiant), 2);
}

TEST(Planets, ParsesNamesIdsAndAliases) {
    struct Case {
        const char* text;
        PlanetKind want;
    };
    const Case cases[] = {{"THE BELT", 5}, {"ceinture", 5},        {"Asteroids", 5},
                          {"", kNoPlanet}, {"depths", kNoPlanet},  {"verdance", 0},
                          {"NeReOn", 7},   {"mycora ", kNoPlanet}, {"Xycora", kNoPlanet}};
    for (const Case& c : cases)
        EXPECT_EQ(parse_planet_name(c.text), c.want) << c.text;
    // A word cut out of a longer command line is compared over its own length only.
    const std::string_view line = "/go verdance!";
    EXPECT_EQ(parse_planet_name(line.substr(4, 8)), 0);
    EXPECT_EQ(parse_planet_name(line.substr(4, 7)), kNoPlanet);
}

TEST(Planets, BodyReportOfTheBelt) {
    std::vector<base::json::Value> out;
    const PlanetKind kinds[] = {5};
    body_reports(kinds, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(
        base::json::to_compact(out[0]),
        R"({"air":"Vacuum","body":"belt","center":[0.0,12000.0,0.0],"gravity":0.05999999865889549,"kind":"Belt","radius":11500.0,"temperature":-120.0})");
}

}  // namespace
}  // namespace mf::sky

namespace mf::sky {
namespace {

TEST(Planets, StandbySummary) {
    EXPECT_EQ(base::json::to_compact(standby_summary({})),
              R"({"body":null,"cold_trips":0,"kept":null,"ready_trips":0})");
    StandbyView view;
    view.exists = true;
    view.place = 3;
    view.anchor = {10.6f, 200.0f, std::nanf("")};
    view.pending = {1, 2, 0, 0, 0, 0, 4};
    view.job_in_flight = true;
    view.near_ready_chunks = 29;
    view.near_wanted_chunks = 29;
    view.seconds_open = 12.34;
    view.kept = kMoon;
    const base::json::Value v = standby_summary(view);
    const auto& o = *v.as_object();
    EXPECT_EQ(*o.at("body").as_string(), "dunmar");
    EXPECT_EQ(base::json::to_compact(o.at("anchor")), "[11.0,null]");
    EXPECT_EQ(base::json::to_compact(o.at("pending")), "8");
    EXPECT_EQ(*o.at("near_ready").as_bool(), true);
    EXPECT_EQ(base::json::to_compact(o.at("seconds_open")), "12.3");
    EXPECT_TRUE(o.at("ready_after_s").is_null());
    EXPECT_EQ(*o.at("kept").as_string(), "moon");
    // Counters the record leaves alone read as none yet.
    EXPECT_EQ(base::json::to_compact(o.at("meshes_ready")), "0");
    EXPECT_EQ(base::json::to_compact(o.at("loaded")), "0");
}

}  // namespace
}  // namespace mf::sky
