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

TEST(Planets, ParsesNamesIdsAndAliases) {
    struct Case {
        const char* text;
        PlanetKind want;
    };
    const Case cases[] = {{"THE BELT", 5},       {"ceinture", 5}, {"Asteroids", 5}, {"", kNoPlanet},
                          {"depths", kNoPlanet}, {"verdance", 0}, {"NeReOn", 7},    {"mycora ", kNoPlanet}};
    for (const Case& c : cases)
        EXPECT_EQ(parse_planet_name(c.text), c.want) << c.text;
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
}

}  // namespace
}  // namespace mf::sky
