// The map screen driven headless: its gate, the marker dialog's hold over the map's input, the
// first zoom of a sphere world and the globe toggle of a finite world.
#include "ui/map_screen.h"

#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "base/num.h"
#include "playing_ui.h"
#include "world/seeds/world_kind.h"

namespace mf::ui {
namespace {

struct MapUi : PlayingUi {
    save::MapState map;
    MapPlayer player{300, 64, -200, 0, -1};

    explicit MapUi(uint64_t seed) : map(seed) { ui.map_open = true; }

    void frame(ImVec2 mouse = {-1, -1}, bool down = false, int key = -1) {
        ImGuiIO& io = this->io();
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        if (key >= 0) io.KeysDown[key] = true;
        begin_ui_frame(ctx, 1080, 650, time);
        map_screen(ui, ctx, map, player);
        gpu::UiDrawList list;
        end_ui_frame(ctx, list);
        if (key >= 0) io.KeysDown[key] = false;
        time += 1.0 / 60;
    }
    void click(ImVec2 at) {
        frame(at, false);
        frame(at, true);
        frame(at, false);
    }
    bool sounded(std::string_view name) const {
        return std::find(ui.ui_sounds.begin(), ui.ui_sounds.end(), name) != ui.ui_sounds.end();
    }
};

// The map panel at 1080 × 650: (28, 76)–(1052, 610), centre (540, 343).
const ImVec2 kPanelCentre{540, 343};

TEST(MapScreen, AClickOnTheSheetOpensANewMarkerThere) {
    MapUi m(0x6d61701);
    m.frame();
    ASSERT_TRUE(m.ui.map.follow);
    m.click({kPanelCentre.x + 36, kPanelCentre.y});
    ASSERT_TRUE(m.ui.map.marker_dialog);
    EXPECT_FALSE(m.ui.map.marker_dialog->edit);
    // Zoom 1.2 at scale 1: 36 points east of the player is 30 blocks.
    EXPECT_NEAR(m.ui.map.marker_dialog->position.x, 330.0f, 0.01f);
    EXPECT_NEAR(m.ui.map.marker_dialog->position.y, -200.0f, 0.01f);
    EXPECT_TRUE(m.sounded("ui_open"));
}

TEST(MapScreen, TheOpenDialogHoldsTheMapsInput) {
    MapUi m(0x6d61702);
    m.frame();
    m.ui.map.marker_dialog = MarkerDialog{std::nullopt, "", {1, 2}, 0};
    m.ui.map.follow = false;
    m.ui.map.centre = {5000, 5000};
    m.ui.ui_sounds.clear();
    m.frame({-1, -1}, false, SDL_SCANCODE_SPACE);  // centre on the player: ignored
    m.frame({-1, -1}, false, SDL_SCANCODE_G);      // globe: ignored
    // A drag across the sheet, well away from the dialog, moves nothing.
    m.frame({100, 120}, false);
    m.frame({100, 120}, true);
    m.frame({160, 150}, true);
    m.frame({160, 150}, false);
    EXPECT_FALSE(m.ui.map.follow);
    EXPECT_FALSE(m.ui.map.globe);
    EXPECT_EQ(m.ui.map.centre.x, 5000.0f);
    ASSERT_TRUE(m.ui.map.marker_dialog);
    EXPECT_EQ(m.ui.map.marker_dialog->position.x, 1.0f);
    // Escape closes only the dialog.
    escape(m.ui);
    EXPECT_FALSE(m.ui.map.marker_dialog);
    EXPECT_TRUE(m.ui.map_open);
    EXPECT_TRUE(m.map.markers.empty());
    // Without the dialog Space follows the player again.
    m.frame({-1, -1}, false, SDL_SCANCODE_SPACE);
    EXPECT_TRUE(m.ui.map.follow);
    EXPECT_EQ(m.ui.map.centre.x, 300.0f);
}

TEST(MapScreen, TheLabelFieldTakesTheKeyboardAndEnterPlaces) {
    MapUi m(0x6d61705);
    m.frame();
    m.ui.map.marker_dialog = MarkerDialog{std::nullopt, "", {7, 8}, 1};
    m.frame();  // asks for the keyboard
    m.frame();  // has it
    for (const char* c = "  camp  "; *c; ++c)
        m.io().AddInputCharacter(*c);
    m.frame();
    m.frame();
    ASSERT_TRUE(m.ui.map.marker_dialog);
    EXPECT_EQ(m.ui.map.marker_dialog->label, "  camp  ");
    m.frame({-1, -1}, false, kTestEnterKey);
    EXPECT_FALSE(m.ui.map.marker_dialog);
    ASSERT_EQ(m.map.markers.size(), 1u);
    EXPECT_EQ(m.map.markers[0], (save::Marker{7, 8, "camp", "camp"}));
}

TEST(MapScreen, ADragPansAndStopsFollowing) {
    MapUi m(0x6d61703);
    m.frame();
    m.frame({500, 300}, false);
    m.frame({500, 300}, true);
    m.frame({560, 276}, true);
    m.frame({560, 276}, false);
    EXPECT_FALSE(m.ui.map.follow);
    EXPECT_NEAR(m.ui.map.centre.x, 300.0f - 60 / 1.2f, 0.01f);
    EXPECT_NEAR(m.ui.map.centre.y, -200.0f + 24 / 1.2f, 0.01f);
    EXPECT_FALSE(m.ui.map.marker_dialog);  // a drag is no click
}

TEST(MapScreen, TheWheelZoomsAboutThePointerOnFlatMapsAndTheCentreOnSpheres) {
    const ImVec2 pointer{800, 200};
    const auto under = [&](const MapUi& m) {
        const float k = m.ui.map_zoom;  // scale 1 at 1080 × 650
        return ImVec2{m.ui.map.centre.x + (pointer.x - kPanelCentre.x) / k,
                      m.ui.map.centre.y + (pointer.y - kPanelCentre.y) / k};
    };
    MapUi flat(0x6d61706);
    flat.frame(pointer);
    const ImVec2 before = under(flat);
    flat.io().MouseWheel = 2.0f;
    flat.frame(pointer);
    for (int i = 0; i < 30; ++i)
        flat.frame(pointer);
    EXPECT_GT(flat.ui.map_zoom, 1.2f * 1.2f);
    EXPECT_NEAR(under(flat).x, before.x, 0.01f);
    EXPECT_NEAR(under(flat).y, before.y, 0.01f);
    EXPECT_FALSE(flat.ui.map.follow);

    const uint64_t seed = 0x706c616e;
    world::register_world_kind(seed, world::planet_world_kind(1));
    MapUi sphere(seed);
    sphere.frame(pointer);
    sphere.io().MouseWheel = 2.0f;
    for (int i = 0; i < 30; ++i)
        sphere.frame(pointer);
    EXPECT_TRUE(sphere.ui.map.follow);
    EXPECT_EQ(sphere.ui.map.centre.x, 300.0f);
    EXPECT_EQ(sphere.ui.map.centre.y, -200.0f);
}

TEST(MapScreen, TheDeathScreenClosesTheMapAndItsDialog) {
    MapUi m(0x6d61704);
    m.ui.map.marker_dialog = MarkerDialog{};
    m.ui.dead = true;
    m.frame();
    EXPECT_FALSE(m.ui.map_open);
    EXPECT_FALSE(m.ui.map.marker_dialog);
}

TEST(MapScreen, TheFirstFrameOnTheMoonFitsTheSphere) {
    const uint64_t seed = 0x6d6f6f6e;
    world::register_world_kind(seed, world::WorldKind::Moon);
    MapUi m(seed);
    m.ui.map_zoom = 3.0f;
    m.frame();
    // The panel's smaller side is 534 points; the sphere's radius is 6288 / 2π blocks.
    EXPECT_NEAR(m.ui.map_zoom, 534.0f * 0.42f / (6288.0f / base::kTwoPi), 1e-4f);
    m.ui.map_zoom = 3.0f;
    m.frame();
    EXPECT_EQ(m.ui.map_zoom, 3.0f);  // only the first frame of the seed
}

TEST(MapScreen, AFiniteBiomesWorldHasNoGlobe) {
    const uint64_t seed = 0x66696e;
    world::register_world_kind(seed, world::WorldKind::Biomes);
    world::GeneratorOptions options;
    options.map_limit = 1000;
    world::register_world_settings(seed, options);
    EXPECT_FALSE(world_wraps(seed));
    EXPECT_TRUE(world_wraps(0x777));
    MapUi m(seed);
    m.ui.map.globe = true;
    m.frame({-1, -1}, false, SDL_SCANCODE_G);
    EXPECT_FALSE(m.ui.map.globe);
}

// The space tab at 1080 × 650 (scale 1) spans x from 1080 − 434 to 1080 − 314 and y 26 to 60; beside
// the globe toggle of a repeating world it moves 140 points left.
TEST(MapScreen, TheSpaceTabOpensTheSpaceMapAndTheTitleFollowsThePlace) {
    struct Case {
        sky::Place place;
        const char* title;
    };
    for (const Case& c : {Case{sky::kOverworld, "hud.map.title.overworld"},
                          Case{sky::kHell, "hud.map.title.hell"}, Case{sky::kMoon, "hud.map.title.moon"},
                          Case{0, "hud.map.title.planet"}, Case{7, "hud.map.title.planet"}}) {
        MapUi m(0x7ab5);
        m.ui.map_place = c.place;
        m.frame();
        EXPECT_EQ(m.ui.map_title, c.title) << int(c.place);
    }
    const uint64_t finite = 0x7ab6;
    world::register_world_kind(finite, world::WorldKind::Biomes);
    world::GeneratorOptions options;
    options.map_limit = 1000;
    world::register_world_settings(finite, options);
    for (const auto& [seed, tab] :
         {std::pair{uint64_t(0x7ab7), ImVec2{566, 43}}, std::pair{finite, ImVec2{706, 43}}}) {
        MapUi m(seed);
        m.frame();
        // With the marker dialog open a click on the tab does nothing.
        m.ui.map.marker_dialog = MarkerDialog{std::nullopt, "", {1, 2}, 0};
        m.click(tab);
        EXPECT_FALSE(m.ui.map.space_tab) << seed;
        EXPECT_FALSE(m.sounded("ui_click")) << seed;
        m.ui.map.marker_dialog.reset();
        m.click({tab.x, tab.y + 20});  // just below the tab
        EXPECT_FALSE(m.ui.map.space_tab) << seed;
        m.ui.map.marker_dialog.reset();
        m.ui.ui_sounds.clear();
        m.click(tab);
        EXPECT_TRUE(m.ui.map.space_tab) << seed;
        EXPECT_TRUE(m.sounded("ui_click")) << seed;
    }
    // On the space map the tab, drawn selected, leads back to the world map.
    MapUi m(0x7ab8);
    m.ui.map.space_tab = true;
    const Rect screen{0, 0, 1080, 650};
    for (const bool down : {false, true, false}) {
        ImGuiIO& io = m.io();
        io.MousePos = {706, 43};
        io.MouseDown[0] = down;
        begin_ui_frame(m.ctx, 1080, 650, m.time);
        space_map_tab(m.ui, m.ctx, sky::kMoon, screen, 1.0f, false);
        gpu::UiDrawList list;
        end_ui_frame(m.ctx, list);
        m.time += 1.0 / 60;
    }
    EXPECT_FALSE(m.ui.map.space_tab);
    EXPECT_EQ(m.ui.map_title, "hud.map.title.moon");
}

}  // namespace
}  // namespace mf::ui
