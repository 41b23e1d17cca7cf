// The ship panel: its rows, their texts and colours, and its scale on the screen.
#include <gtest/gtest.h>

#include <string>

#include "ui/hud/hud_panels.h"
#include "ui/toolkit/context.h"
#include "ui/toolkit/text.h"

namespace mf::ui {
namespace {

// Keys show as themselves, with their arguments' values in brackets.
struct KeyTexts {
    KeyTexts() {
        set_text_source({[](std::string_view key) { return std::string(key); },
                         [](std::string_view key, std::span<const TextArg> args) {
                             std::string t(key);
                             t += "[";
                             for (const auto& [name, value] : args)
                                 t += std::string(value);
                             return t + "]";
                         },
                         {},
                         {}});
    }
    ~KeyTexts() { set_text_source({}); }
};

const card::Gauge& section(const HudCard& c, size_t k) {
    return std::get<card::Gauge>(c.rows.at(2 + k));
}

TEST(ShipPanel, RowsSectionColoursAndTheHullSilhouette) {
    KeyTexts texts;
    ShipPanel p;
    p.title = "Sloop";
    p.vessel = 1;
    p.at_helm = true;
    p.sections = {0.65f, 0.45f, 0.2f};
    p.hull = (0.65f + 0.45f + 0.2f) / 3.0f;
    p.notch = 2;
    p.speed = 5.0f;
    const HudCard c = ship_card(p, 0.0);
    ASSERT_EQ(c.rows.size(), 6u);
    EXPECT_EQ(std::get<card::Header>(c.rows[0]).title, "Sloop");
    EXPECT_EQ(std::get<card::Header>(c.rows[0]).subtitle, "hud.ship.at_helm");
    EXPECT_EQ(std::get<card::BigReadout>(c.rows[1]).value, "43");
    EXPECT_EQ(std::get<card::BigReadout>(c.rows[1]).unit, "%");
    EXPECT_EQ(section(c, 0).label, "hud.ship.bow");
    EXPECT_EQ(section(c, 0).color, (Rgba{132, 214, 118, 255}));
    EXPECT_EQ(section(c, 1).color, (Rgba{240, 185, 112, 255}));
    EXPECT_EQ(section(c, 2).color, (Rgba{246, 127, 106, 255}));
    EXPECT_EQ(ship_hull_color(p.hull), (Rgba{186, 139, 82, 255})) << "amber at 0.433";
    const auto& line = std::get<card::KeyValue>(c.rows[5]);
    EXPECT_EQ(line.label, "hud.ship.sail_two_thirds");
    EXPECT_EQ(line.value, "9.7 kn");
    // A hit reddens the bars: each channel 0.6 of the way to red at a full flash.
    EXPECT_EQ(ship_section_color(0.9f, 1.0f), (Rgba{200, 162, 111, 255}));
    // A rowboat's title has no helm line.
    p.vessel = 0;
    EXPECT_EQ(std::get<card::Header>(ship_card(p, 0.0).rows[0]).subtitle, "");
}

TEST(ShipPanel, TheStatusLineByFireFloodingSailsAndOars) {
    KeyTexts texts;
    struct Case {
        uint8_t vessel;
        int8_t notch;
        bool anchored;
        float fire, flooding, speed;
        const char* label;
        const char* value;  // empty for a line without the speed
    };
    const Case cases[] = {
        {1, -1, false, 0.0f, 0.0f, -1.0f, "hud.ship.astern", "-1.9 kn"},
        {2, 0, false, 0.0f, 0.0f, 0.0f, "hud.ship.furled", "0.0 kn"},
        {3, 3, false, 0.0f, 0.0f, 6.0f, "hud.ship.full_sail", "11.7 kn"},
        {1, 3, true, 0.0f, 0.0f, 0.0f, "hud.ship.full_sail · hud.ship.anchored", "0.0 kn"},
        {1, 3, false, 0.5f, 0.7f, 3.0f, "hud.ship.on_fire", ""},
        {1, 3, false, 0.0f, 0.5f, 3.0f, "hud.ship.flooding[50]", ""},
        {0, 0, false, 0.0f, 0.0f, -0.3f, "hud.ship.backing", "-0.6 kn"},
        {0, 0, false, 0.0f, 0.0f, 0.5f, "hud.ship.rowing", "1.0 kn"},
    };
    for (const Case& k : cases) {
        ShipPanel p;
        p.vessel = k.vessel;
        p.notch = k.notch;
        p.anchored = k.anchored;
        p.fire = k.fire;
        p.flooding = k.flooding;
        p.speed = k.speed;
        const auto card = ship_card(p, 0.0);
        const CardRow& row = card.rows.back();
        if (*k.value) {
            ASSERT_TRUE(std::holds_alternative<card::KeyValue>(row)) << k.label;
            EXPECT_EQ(std::get<card::KeyValue>(row).label, k.label);
            EXPECT_EQ(std::get<card::KeyValue>(row).value, k.value);
        } else {
            ASSERT_TRUE(std::holds_alternative<card::Text>(row)) << k.label;
            EXPECT_EQ(std::get<card::Text>(row).text, k.label);
        }
    }
}

TEST(ShipPanel, ScaleOnTheScreenAndThePlaceOfTheCard) {
    EXPECT_FLOAT_EQ(hud_scale({0, 0, 1920, 1080}), 1.36f);
    EXPECT_NEAR(hud_scale({0, 0, 640, 360}), 0.5538f, 1e-3f);
    EXPECT_FLOAT_EQ(hud_scale({0, 0, 200, 100}), 0.44f);
    // The card stands against the bottom-right corner, 22 in from the right and 78 up.
    HudCard c;
    c.rows.push_back(card::Text{"x", {}});
    const Rect screen{0, 0, 1000, 800};
    const CardLayout l = layout_hud_card(c, screen, 1.0f, CardAnchor::BottomRight, 210, 330,
                                         [](const Font&, std::string_view) {
                                             return ImVec2{10, 10};
                                         });
    EXPECT_FLOAT_EQ(l.rect.x1, 1000 - 22);
    EXPECT_FLOAT_EQ(l.rect.y1, 800 - 78);
    EXPECT_FLOAT_EQ(l.rect.width(), 210);
}

TEST(VehiclePanel, RowsByTheRideAndTheWarningPulse) {
    KeyTexts texts;
    VehiclePanel v;
    v.name = "City hatch";
    v.driver = true;
    v.gear = -1;
    v.speed = 47.6f;
    v.health = 0.5f;
    v.has_fuel = true;
    v.fuel = 0.1f;
    v.warning = "hud.vehicle.warn.fuel";
    const HudCard car = vehicle_card(v, 0.0);
    // Title, speed, health, fuel, lights, warning.
    ASSERT_EQ(car.rows.size(), 6u);
    EXPECT_EQ(std::get<card::Header>(car.rows[0]).subtitle, "hud.vehicle.gear[hud.vehicle.gear_reverse]");
    EXPECT_EQ(std::get<card::KeyValue>(car.rows[1]).value, "48");
    EXPECT_EQ(std::get<card::Gauge>(car.rows[3]).label, "hud.vehicle.fuel");
    EXPECT_EQ(std::get<card::Text>(car.rows[4]).text, "hud.vehicle.lights_off");
    // The warning's coral at its dimmest (t = 0, m = 0.55).
    EXPECT_EQ(std::get<card::Warning>(car.rows[5]).color, (Rgba{135, 70, 58, 140}));
    // A passenger in a balloon: no gear, no fuel needed, the burner gauge, altitude and height.
    VehiclePanel b;
    b.name = "Balloon";
    b.air = true;
    b.gauge_key = "hud.vehicle.heat";
    b.gauge = 0.4f;
    b.altitude = 57.0f;
    b.climb = 1.2f;
    b.height = -2.0f;
    b.lights = true;
    const HudCard balloon = vehicle_card(b, 0.0);
    ASSERT_EQ(balloon.rows.size(), 8u);
    EXPECT_EQ(std::get<card::Header>(balloon.rows[0]).subtitle, "hud.vehicle.passenger");
    EXPECT_EQ(std::get<card::KeyValue>(balloon.rows[2 + 1]).value, "hud.vehicle.no_fuel_needed");
    EXPECT_EQ(std::get<card::Gauge>(balloon.rows[4]).color, (Rgba{240, 185, 112, 255}));
    EXPECT_EQ(std::get<card::KeyValue>(balloon.rows[5]).value, "57 m \u25B21");
    EXPECT_EQ(std::get<card::KeyValue>(balloon.rows[6]).value, "0 m") << "never below the ground";
}

}  // namespace
}  // namespace mf::ui
