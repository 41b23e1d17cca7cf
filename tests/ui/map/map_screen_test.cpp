// The map screen driven headless: its gate, the marker dialog's hold over the map's input, the
// first zoom of a sphere world and the globe toggle of a finite world.
#include "ui/map/map_screen.h"

#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <set>

#include "base/num.h"
#include "ui/painted.h"
#include "ui/playing_ui.h"
#include "ui/hud/hud.h"
#include "ui/map/map_globe.h"
#include "ui/map/map_markers.h"
#include "ui/map/map_view.h"
#include "ui/hud/menu_button.h"
#include "ui/toolkit/painter.h"
#include "ui/map/space_map.h"
#include "ui/toolkit/text.h"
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

// The marker dialog painted at scale 1 on a 1280 × 720 screen with the 24 letter-tile icons: three
// rows, so the panel is 462 × 306 centred, L = 409, T = 207, and the label row lies at
// Y = T + 64 + 3 × 52 = 427.
struct DialogPaint : PlayingUi {
    save::MapState map{1};

    DialogPaint() {
        ui.map_open = true;
        ui.map.icons = marker_icon_set({});
    }
    std::vector<gpu::UiVertex> frame(const std::function<void()>& draw) {
        ImGui::SetCurrentContext(ctx.imgui);
        ImGui::GetIO().MousePos = {-1, -1};
        begin_ui_frame(ctx, 1280, 720, time);
        draw();
        gpu::UiDrawList list;
        end_ui_frame(ctx, list);
        time += 0.02;
        return list.vertices;
    }
    std::vector<gpu::UiVertex> dialog() {
        return frame([&] { marker_dialog(ui, ctx, {0, 0, 1280, 720}, 1.0f, map); });
    }
};

uint32_t opaque_colour(uint8_t r, uint8_t g, uint8_t b) {
    return IM_COL32(r, g, b, 255);
}

struct Box {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    void add(const gpu::UiVertex& v) {
        x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
    }
};

Box box_of(const std::vector<gpu::UiVertex>& v, uint32_t colour, float y_from, float y_to) {
    Box b;
    for (const gpu::UiVertex& x : v)
        if (x.rgba == colour && x.y >= y_from && x.y <= y_to) b.add(x);
    return b;
}

// The box of the vertices in `colour` inside `within` that sample one of the texture points of
// `glyphs`: the same letters, leaving out solid shapes and the text cursor.
Box glyph_box_of(const std::vector<gpu::UiVertex>& v, uint32_t colour, const Rect& within,
                 const std::vector<gpu::UiVertex>& glyphs) {
    Box b;
    for (const gpu::UiVertex& x : v)
        if (x.rgba == colour && within.contains({x.x, x.y}) &&
            std::any_of(glyphs.begin(), glyphs.end(),
                        [&](const gpu::UiVertex& g) { return g.u == x.u && g.v == x.v; }))
            b.add(x);
    return b;
}

TEST(MarkerDialogPaint, TitleCellsLabelAndButtonsSitWhereTheyBelong) {
    DialogPaint d;
    constexpr float L = 409, T = 207, Y = 427;
    d.ui.map.marker_dialog = new_marker_dialog(d.ui.map, {12, -7});
    d.ui.map.marker_dialog->icon = 0;
    d.ui.map.marker_dialog->label = "camp";
    d.dialog();
    const auto first = d.dialog();
    // The title, left-top at (L + 23, T + 16) in the serif face at 28.
    const auto title = d.frame([&] {
        Painter::root(d.ctx).text({L + 23, T + 16}, {Family::MorrowfenSerif, 28}, opaque(250, 241, 219),
                                  translate("hud.map.new_marker"));
    });
    EXPECT_TRUE(painted_within(title, first));
    // The cancel button over (L + 345, Y)–(L + 439, Y + 34).
    const auto cancel = d.frame([&] {
        menu_button(d.ctx, {L + 345, Y, L + 439, Y + 34}, translate("hud.map.cancel"), MenuButtonLook::Bare,
                    1.0f, 1.0f, std::nullopt);
    });
    EXPECT_TRUE(painted_within(cancel, first));

    // The selected cell's outline moves by one cell pitch, 52 across and 52 down, from icon 0 to 9.
    d.ui.map.marker_dialog->icon = 9;
    d.dialog();
    const auto ninth = d.dialog();
    const uint32_t gold = opaque_colour(232, 194, 124);
    const Box a = box_of(first, gold, T + 20, 720), b = box_of(ninth, gold, T + 20, 720);
    EXPECT_NEAR(a.x0, L + 23 - 1, 1.5f);
    EXPECT_NEAR(a.y0, T + 58 - 1, 1.5f);
    EXPECT_NEAR(b.x0 - a.x0, 52.0f, 0.01f);
    EXPECT_NEAR(b.y0 - a.y0, 52.0f, 0.01f);
    EXPECT_NEAR(b.x1 - b.x0, a.x1 - a.x0, 0.01f);

    // The typed label in (242, 246, 244), default face at 14: as wide and tall as that text.
    const auto alone = d.frame([&] {
        Painter::root(d.ctx).text({0, 0}, {Family::Proportional, 14}, opaque(242, 246, 244), "camp");
    });
    const Box ref = box_of(alone, opaque_colour(242, 246, 244), -1, 100);
    const Box label = glyph_box_of(first, opaque_colour(242, 246, 244), {L + 23, Y, L + 209, Y + 34}, alone);
    ASSERT_LT(label.x0, label.x1);
    EXPECT_NEAR(label.x1 - label.x0, ref.x1 - ref.x0, 0.01f);
    EXPECT_NEAR(label.y1 - label.y0, ref.y1 - ref.y0, 0.01f);
    EXPECT_GE(label.x0, L + 32);
    EXPECT_GE(label.y0, Y + 6);
    EXPECT_LE(label.y1, Y + 28);
}

// The cancel button spans (L + 345, Y)–(L + 439, Y + 34): a click half a point inside its bottom
// edge closes a new marker's dialog, one half a point below it does not.
TEST(MarkerDialogPaint, TheCancelButtonsBottomEdge) {
    constexpr float L = 409, Y = 427;
    for (const auto& [dy, closes] : {std::pair{33.5f, true}, std::pair{34.5f, false}}) {
        SCOPED_TRACE(dy);
        DialogPaint d;
        d.ui.map.marker_dialog = new_marker_dialog(d.ui.map, {0, 0});
        d.dialog();
        for (const bool down : {false, false, true, false}) {
            ImGui::SetCurrentContext(d.ctx.imgui);
            ImGui::GetIO().MousePos = {L + 392, Y + dy};
            ImGui::GetIO().MouseDown[0] = down;
            begin_ui_frame(d.ctx, 1280, 720, d.time);
            marker_dialog(d.ui, d.ctx, {0, 0, 1280, 720}, 1.0f, d.map);
            gpu::UiDrawList list;
            end_ui_frame(d.ctx, list);
            d.time += 0.02;
        }
        EXPECT_EQ(!d.ui.map.marker_dialog, closes);
        EXPECT_EQ(d.ui.ui_sounds == std::vector<std::string>{"ui_close"}, closes);
        EXPECT_TRUE(d.map.markers.empty());
    }
}

// The letter of a tile without a picture is the name's first character, a–z as capitals, one
// character even when it takes two bytes.
TEST(MarkerDialogPaint, TileLettersAreCapitalsOfOneCharacter) {
    DialogPaint d;
    const auto tile = [&](std::vector<std::string> names) {
        MarkerIconSet set;
        set.names = std::move(names);
        set.textures.resize(set.names.size());
        return d.frame([&] { paint_marker_icon(set, Painter::root(d.ctx), 0, {100, 100, 146, 146}); });
    };
    const uint32_t cream = opaque_colour(250, 241, 219);
    const auto letters = [&](const std::vector<gpu::UiVertex>& v) {
        std::vector<std::pair<float, float>> out;
        for (const gpu::UiVertex& x : v)
            if (x.rgba == cream) out.emplace_back(x.x, x.y);
        return out;
    };
    EXPECT_EQ(letters(tile({"zebra"})), letters(tile({"Zebra"})));
    EXPECT_EQ(letters(tile({"\u00e9cole"})).size(), letters(tile({"eau"})).size());
    EXPECT_EQ(letters(tile({""})), letters(tile({"?x"})));
}

// The space map on a 1920 × 1080 screen: one frame with the pointer given, its vertices and
// triangles.
PlayingUi& space_ui() {
    static PlayingUi ui;
    return ui;
}
gpu::UiDrawList space_map_frame(const SpaceMapInput& in, ImVec2 mouse = {-1, -1}, bool down = false) {
    PlayingUi& ui = space_ui();
    ImGui::SetCurrentContext(ui.ctx.imgui);
    ImGui::GetIO().MousePos = mouse;
    ImGui::GetIO().MouseDown[0] = down;
    begin_ui_frame(ui.ctx, 1920, 1080, ui.time);
    space_map_screen(ui.ui, ui.ctx, in);
    gpu::UiDrawList list;
    end_ui_frame(ui.ctx, list);
    ui.time += 0.02;
    return list;
}
gpu::UiDrawList space_map_painted(const SpaceMapInput& in) {
    space_ui().ui.map_open = true;
    space_ui().ui.map.space_tab = true;
    return space_map_frame(in);
}

constexpr uint32_t kYouColour = IM_COL32(255, 214, 92, 255);

// Whether a triangle painted wholly in `colour` covers the point.
bool covered(const gpu::UiDrawList& l, uint32_t colour, ImVec2 q) {
    for (size_t i = 0; i + 2 < l.indices.size(); i += 3) {
        const gpu::UiVertex &a = l.vertices[l.indices[i]], &b = l.vertices[l.indices[i + 1]],
                            &c = l.vertices[l.indices[i + 2]];
        if (a.rgba != colour || b.rgba != colour || c.rgba != colour) continue;
        const auto side = [&](const gpu::UiVertex& p, const gpu::UiVertex& r) {
            return (r.x - p.x) * (q.y - p.y) - (r.y - p.y) * (q.x - p.x);
        };
        const float d1 = side(a, b), d2 = side(b, c), d3 = side(c, a);
        if (!((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0))) return true;
    }
    return false;
}

// The player's arrow facing up the screen, with u = s while the player is on the sheet: the tip lies
// 13 u ahead of the player and the wings 8 u behind, 21 u from tip to back, however long the facing
// vector is; with no facing at all it points up the screen. The shadow is the same shape moved by (1.5 s, 2 s), which gives s. The smoothed fill
// puts each corner's inner and outer edge vertices half a pixel to either side of it, so their
// middle is the corner itself.
TEST(MapScreen, ThePlayersArrowIsTwentyOneUnitsLong) {
    for (const float length : {1.0f, 3.0f, 0.0f}) {
        SCOPED_TRACE(length);
        MapUi m(1);
        m.player.dx = 0;
        m.player.dz = -length;
        m.frame();
        m.io().MousePos = {-1, -1};
        begin_ui_frame(m.ctx, 1080, 650, m.time);
        map_screen(m.ui, m.ctx, m.map, m.player);
        gpu::UiDrawList l;
        end_ui_frame(m.ctx, l);
        const uint32_t fill = IM_COL32(250, 241, 219, 255), fringe = IM_COL32(250, 241, 219, 0),
                       shade = IM_COL32(0, 0, 0, 90);
        const auto near_player = [](const gpu::UiVertex& v) {
            return std::hypot(v.x - kPanelCentre.x, v.y - kPanelCentre.y) < 40;
        };
        float inner_top = 1e9f, shadow_top = 1e9f, top = 1e9f, bottom = -1e9f;
        std::vector<float> corners;  // tip, wing and notch of the first half
        for (size_t i = 0; i < l.vertices.size(); ++i) {
            const gpu::UiVertex& v = l.vertices[i];
            if (!near_player(v)) continue;
            if (v.rgba == fill) inner_top = std::min(inner_top, v.y);
            if (v.rgba == shade) shadow_top = std::min(shadow_top, v.y);
            if (v.rgba == fill && i + 1 < l.vertices.size() && l.vertices[i + 1].rgba == fringe) {
                const float y = (v.y + l.vertices[i + 1].y) / 2;
                top = std::min(top, y), bottom = std::max(bottom, y);
                corners.push_back(y);
            }
        }
        ASSERT_LT(shadow_top, 1e8f);
        ASSERT_LT(top, bottom);
        const float s = (shadow_top - inner_top) / 2;
        EXPECT_NEAR(s, 1.0f, 0.2f);
        EXPECT_NEAR(bottom - top, 21 * s, 0.05f);
        // Pointing up: the tip is on top, the notch 17 below it and the wing 4 below that.
        std::sort(corners.begin(), corners.end());
        ASSERT_EQ(corners.size(), 3u);
        EXPECT_NEAR(corners[1] - corners[0], 17 * s, 0.05f);
    }
}

// The compass sits 52 in from the panel's top-right corner, at (1000, 128); its letters lie 31.5 out
// at 0°, 90°, 180° and 270° clockwise from north, so E and W are on its horizontal line, mirrored.
TEST(MapScreen, TheCompassLettersEAndWFaceEachOther) {
    MapUi m(1);
    m.frame();
    m.io().MousePos = {-1, -1};
    begin_ui_frame(m.ctx, 1080, 650, m.time);
    map_screen(m.ui, m.ctx, m.map, m.player);
    gpu::UiDrawList l;
    end_ui_frame(m.ctx, l);
    const uint32_t ink = IM_COL32(96, 70, 44, 255);
    const auto glyph_box = [&](float x0, float x1) {
        Rect r{1e9f, 1e9f, -1e9f, -1e9f};
        for (const gpu::UiVertex& v : l.vertices)
            if (v.rgba == ink && v.x >= x0 && v.x <= x1 && v.y >= 100 && v.y <= 156)
                r = {std::min(r.x0, v.x), std::min(r.y0, v.y), std::max(r.x1, v.x), std::max(r.y1, v.y)};
        return r;
    };
    const Rect e = glyph_box(1015, 1045), w = glyph_box(955, 985);
    ASSERT_LT(e.x0, e.x1);
    ASSERT_LT(w.x0, w.x1);
    EXPECT_NEAR(e.y0, w.y0, 0.05f);
    EXPECT_NEAR(e.center().y, 128.0f, 2.0f);
    EXPECT_NEAR(e.center().x - 1000, 1000 - w.center().x, 1.5f);  // the two glyphs differ in width
}

// The centre of the "you" ring of the solar system panel, if it is painted: the mean of the
// ring's vertices inside the panel's system rectangle.
std::optional<ImVec2> solar_mark(const gpu::UiDrawList& l, const Rect& sys, ImVec2 near, float within) {
    double x = 0, y = 0;
    int n = 0;
    for (const gpu::UiVertex& v : l.vertices)
        if (v.rgba == kYouColour && sys.contains({v.x, v.y}) &&
            std::hypot(v.x - near.x, v.y - near.y) < within)
            x += v.x, y += v.y, ++n;
    if (n == 0) return std::nullopt;
    return ImVec2{float(x / n), float(y / n)};
}

// On the Moon facing up the screen the arrow sits on the Moon's centre: tip 11 s ahead, wings 7 s
// to each side and 6 s back, and the notch 2 s back, which the filled shape leaves open.
TEST(SpaceMapPaint, TheArrowIsNotchedAtItsBack) {
    const Rect screen{0, 0, 1920, 1080};
    const float s = hud_scale(screen);
    const ImVec2 P = space_map_layout(screen).moon_centre;
    SpaceMapInput in;
    in.place = sky::kMoon;
    in.y = 50;
    in.facing = {0, -1};
    const gpu::UiDrawList l = space_map_painted(in);
    // Each half is filled on its own, so points on either side of the axis.
    for (const float side : {1.0f, -1.0f}) {
        EXPECT_TRUE(covered(l, kYouColour, {P.x + side * 1.5f * s, P.y - 2 * s}));
        EXPECT_TRUE(covered(l, kYouColour, {P.x + side * 4 * s, P.y + 3.5f * s}));
        EXPECT_FALSE(covered(l, kYouColour, {P.x + side * 1.5f * s, P.y + 3.5f * s}));
        EXPECT_FALSE(covered(l, kYouColour, {P.x + side * 1.5f * s, P.y - 12 * s}));
    }
}

// The solar system panel spans (0.555 W, 0.46 H) to (W − 200 s, H − 52 s); its system square is inset
// 12 s at the sides, 40 s at the top and 20 s at the bottom, with home at its centre and
// k = min(width, height) / 2 / 27000 points a block. The player's ring: on home at (x, z) it sits
// at centre + k (x, z), in the belt at centre + 2 k (x, z), and from the depths there is none.
TEST(SpaceMapPaint, ThePlayersRingOnTheSolarSystem) {
    const Rect screen{0, 0, 1920, 1080};
    const float s = hud_scale(screen);
    const Rect panel{0.555f * 1920, 0.46f * 1080, 1920 - 200 * s, 1080 - 52 * s};
    const Rect sys{panel.x0 + 12 * s, panel.y0 + 40 * s, panel.x1 - 12 * s, panel.y1 - 20 * s};
    const ImVec2 h = sys.center();
    const float k = 0.5f * std::min(sys.width(), sys.height()) / 27000.0f;
    struct Case {
        sky::Place place;
        float x, z;
        std::optional<ImVec2> at;
    };
    for (const Case& c : {Case{sky::kOverworld, 0, 0, h},
                          Case{sky::kOverworld, 6000, -4000, ImVec2{h.x + 6000 * k, h.y - 4000 * k}},
                          Case{sky::kBelt, 4000, 2500, ImVec2{h.x + 8000 * k, h.y + 5000 * k}},
                          Case{sky::kHell, 0, 0, std::nullopt}}) {
        SCOPED_TRACE(testing::Message() << int(c.place) << " " << c.x << " " << c.z);
        SpaceMapInput in;
        in.place = c.place;
        in.x = c.x;
        in.y = 60;
        in.z = c.z;
        const auto mark = solar_mark(space_map_painted(in), sys, c.at.value_or(h), 8 * s);
        ASSERT_EQ(mark.has_value(), c.at.has_value());
        if (!mark) continue;
        EXPECT_NEAR(mark->x, c.at->x, 0.15f);
        EXPECT_NEAR(mark->y, c.at->y, 0.15f);
    }
}

// The solar system's 900 belt rocks, 0.9 s round, coloured (90 + v, 80 + v, 70 + v), and the home
// world's disc of radius max(8192 k, 6 s) in (26, 84, 108) at the system's centre.
TEST(SpaceMapPaint, BeltRocksAndTheHomeDisc) {
    const Rect screen{0, 0, 1920, 1080};
    const float s = hud_scale(screen);
    const Rect panel{0.555f * 1920, 0.46f * 1080, 1920 - 200 * s, 1080 - 52 * s};
    const Rect sys{panel.x0 + 12 * s, panel.y0 + 40 * s, panel.x1 - 12 * s, panel.y1 - 20 * s};
    const ImVec2 h = sys.center();
    const float k = 0.5f * std::min(sys.width(), sys.height()) / 27000.0f;
    SpaceMapInput in;
    in.place = sky::kHell;
    const gpu::UiDrawList l = space_map_painted(in);
    const auto rock = [](uint32_t c) {
        const int r = int(c & 0xFF), g = int((c >> 8) & 0xFF), b = int((c >> 16) & 0xFF);
        return (c >> 24) == 255 && r >= 90 && r < 160 && g == r - 10 && b == r - 20;
    };
    size_t rocks = 0;
    float home = 0;
    for (const gpu::UiVertex& v : l.vertices) {
        const float d = std::hypot(v.x - h.x, v.y - h.y) / k;
        if (rock(v.rgba) && d > 6900 && d < 11600) ++rocks;
        if (v.rgba == IM_COL32(26, 84, 108, 255)) home = std::max(home, std::hypot(v.x - h.x, v.y - h.y));
    }
    // One rock alone, to count its vertices.
    static PlayingUi one;
    ImGui::SetCurrentContext(one.ctx.imgui);
    begin_ui_frame(one.ctx, 1920, 1080, one.time);
    Painter::root(one.ctx).circle({100, 100}, 0.9f * s, opaque(100, 90, 80));
    gpu::UiDrawList single;
    end_ui_frame(one.ctx, single);
    const size_t per_rock = size_t(std::count_if(single.vertices.begin(), single.vertices.end(),
                                                 [&](const gpu::UiVertex& v) { return rock(v.rgba); }));
    ASSERT_GT(per_rock, 0u);
    EXPECT_EQ(rocks, 900 * per_rock);
    EXPECT_NEAR(home, std::max(8192 * k, 6 * s), 0.75f);
}

// The depths glow in six discs of (255, 90, 20) at alphas 10, 16, … 40 around D = (0.1 W, 0.3 H),
// with lava spots in (240, 120, 30) on the dark disc.
TEST(SpaceMapPaint, TheDepthsGlowInSixDiscs) {
    const Rect screen{0, 0, 1920, 1080};
    const float s = hud_scale(screen);
    const ImVec2 D{192, 324};
    const float rd = 0.075f * 1080;
    SpaceMapInput in;
    const gpu::UiDrawList l = space_map_painted(in);
    std::set<uint32_t> alphas;
    bool lava = false;
    for (const gpu::UiVertex& v : l.vertices) {
        if (std::hypot(v.x - D.x, v.y - D.y) > rd + 19 * s) continue;
        const uint32_t a = v.rgba >> 24, r = v.rgba & 0xFF, g = (v.rgba >> 8) & 0xFF,
                       b = (v.rgba >> 16) & 0xFF;
        if (a > 0 && a < 60 && r >= 250 && g >= 70 && g <= 110 && b <= 40) alphas.insert(a);
        lava |= v.rgba == IM_COL32(240, 120, 30, 255);
    }
    EXPECT_EQ(alphas, (std::set<uint32_t>{10, 16, 22, 28, 34, 40}));
    EXPECT_TRUE(lava);
}

// The close button spans (Rt − 150 s, T + 26 s)–(Rt − 30 s, T + 60 s): a click just inside its top
// edge closes the map, one just above it does not.
TEST(SpaceMapPaint, TheCloseButtonsTopEdge) {
    const Rect screen{0, 0, 1920, 1080};
    const float s = hud_scale(screen);
    for (const auto& [y, closes] : {std::pair{26 * s - 1.0f, false}, std::pair{26 * s + 1.0f, true}}) {
        SCOPED_TRACE(y);
        const ImVec2 at{1920 - 90 * s, y};
        SpaceMapInput in;
        UiState& ui = space_ui().ui;
        ui.map_open = ui.map.space_tab = true;
        ui.ui_sounds.clear();
        space_map_frame(in, at);
        space_map_frame(in, at, true);
        space_map_frame(in, at);
        EXPECT_EQ(ui.map_open, !closes);
        EXPECT_EQ(ui.ui_sounds == std::vector<std::string>{"ui_close"}, closes);
    }
}

// One frame of the map screen with the pointer away from it, and what it painted.
gpu::UiDrawList painted_frame(MapUi& m) {
    m.io().MousePos = {-1, -1};
    m.io().MouseDown[0] = false;
    begin_ui_frame(m.ctx, 1080, 650, m.time);
    map_screen(m.ui, m.ctx, m.map, m.player);
    gpu::UiDrawList l;
    end_ui_frame(m.ctx, l);
    m.time += 1.0 / 60;
    return l;
}

// What `draw` paints alone in a frame of the same size.
std::vector<gpu::UiVertex> painted_alone(MapUi& m, const std::function<void(const Painter&)>& draw) {
    ImGui::SetCurrentContext(m.ctx.imgui);
    begin_ui_frame(m.ctx, 1080, 650, m.time);
    draw(Painter::root(m.ctx));
    gpu::UiDrawList l;
    end_ui_frame(m.ctx, l);
    m.time += 1.0 / 60;
    return l.vertices;
}

// At zoom 1.2 (k = 1.2) the grid step is the nice step of 160 / 1.2 = 133: 200 blocks. Around the
// player at (300, −200) the lines fall at x = 0, 200, 400, 600 (screen x 180, 420, 660, 900) and at
// z = −400, −200, 0 (screen y 103, 343, 583), each a stroke of width 1 in (15, 11, 7, 41) across the
// whole panel (28, 76)–(1052, 610).
TEST(MapScreenPaint, GridLinesEveryNiceStepAcrossThePanel) {
    MapUi m(1);
    m.frame();
    const auto frame = painted_frame(m).vertices;
    const Rgba ink{15, 11, 7, 41};
    for (const float X : {180.0f, 420.0f, 660.0f, 900.0f}) {
        SCOPED_TRACE(X);
        EXPECT_TRUE(painted_within(painted_alone(m,
                                                 [&](const Painter& p) {
                                                     p.segment({X, 76}, {X, 610}, 1.0f, ink);
                                                 }),
                                   frame));
    }
    for (const float Y : {103.0f, 343.0f, 583.0f}) {
        SCOPED_TRACE(Y);
        EXPECT_TRUE(painted_within(painted_alone(m,
                                                 [&](const Painter& p) {
                                                     p.segment({28, Y}, {1052, Y}, 1.0f, ink);
                                                 }),
                                   frame));
    }
    // No line between two steps.
    EXPECT_FALSE(painted_within(painted_alone(m,
                                              [&](const Painter& p) {
                                                  p.segment({28, 223}, {1052, 223}, 1.0f, ink);
                                              }),
                                frame));
}

// The key legend along y = 650 − 20 from the panel's left edge: each action label 6 right of its
// key cap, whose right edge lies 12 beyond the key text's width, in the default face at 12 and
// (173, 167, 149, 230); the next entry starts 16 after the label.
TEST(MapScreenPaint, TheKeyLegendsActionLabels) {
    MapUi m(1);
    m.frame();
    const auto frame = painted_frame(m).vertices;
    static constexpr std::array<std::pair<const char*, const char*>, 6> kLegend = {{
        {"hud.map.key.drag", "hud.map.pan"},
        {"hud.map.key.wheel", "hud.map.zoom"},
        {"hud.map.key.click", "hud.map.marker"},
        {"hud.map.key.right_click", "hud.map.remove"},
        {"hud.key.space", "hud.map.centre"},
        {"hud.map.key.close", "hud.map.close"},
    }};
    float x = 28;
    for (const auto& [key, action] : kLegend) {
        SCOPED_TRACE(action);
        const std::string k = translate(key), a = translate(action);
        const float right = x + text_size(m.ctx, {Family::MorrowfenBody, 11}, k).x + 12;
        const Font font{Family::Proportional, 12};
        const ImVec2 size = text_size(m.ctx, font, a);
        const auto label = painted_alone(m, [&](const Painter& p) {
            p.text(align_rect({right + 6, 630}, {0, 1}, size).min(), font, {173, 167, 149, 230}, a);
        });
        EXPECT_TRUE(painted_within(label, frame));
        x = right + 6 + size.x + 16;
    }
}

// The centre button spans x from R − 290 to R − 160 (here 790 to 920): a click just inside its left
// edge follows the player again, one just outside it does not.
TEST(MapScreen, TheCentreButtonsLeftEdge) {
    for (const auto& [x, centres] : {std::pair{789.0f, false}, std::pair{791.0f, true},
                                     std::pair{919.0f, true}, std::pair{921.0f, false}}) {
        SCOPED_TRACE(x);
        MapUi m(0x6d61707);
        m.frame();
        m.ui.map.follow = false;
        m.ui.map.centre = {5000, 5000};
        m.ui.ui_sounds.clear();
        m.click({x, 43});
        EXPECT_EQ(m.ui.map.follow, centres);
        EXPECT_EQ(m.sounded("ui_click"), centres);
    }
}

// A marker on a planet world is drawn once, with one shadow: the sphere has no copies.
TEST(MapScreenPaint, APlanetWorldDrawsEachMarkerOnce) {
    const uint64_t seed = 0x706c616f;
    world::register_world_kind(seed, world::planet_world_kind(2));
    MapUi m(seed);
    m.map.markers.push_back({m.player.x, m.player.z, "camp", "camp"});
    m.frame();
    const uint32_t shade = IM_COL32(0, 0, 0, 70);
    const auto count = [&](const std::vector<gpu::UiVertex>& v) {
        return std::count_if(v.begin(), v.end(), [&](const gpu::UiVertex& x) { return x.rgba == shade; });
    };
    const auto frame = painted_frame(m).vertices;
    // The marker sits on the view's centre, the panel's centre, at size 34.
    const auto one = painted_alone(m, [&](const Painter& p) {
        paint_ellipse(p, {kPanelCentre.x, kPanelCentre.y + 0.38f * 34}, 0.34f * 34, 0.11f * 34, {0, 0, 0, 70},
                      0.0f, {});
    });
    ASSERT_GT(count(one), 0);
    EXPECT_TRUE(painted_within(one, frame));
    EXPECT_EQ(count(frame), count(one));
}

// The globe of a repeating world: S = the panel centre (540, 343), r = 0.44 × 534. Seven glow rings
// of width 2.2 at r + 1.5, r + 3.6, … r + 14.1 in (90, 150, 255) fading from alpha 56 by 7 a ring, and
// the graticule every 2048 blocks in strokes of 0.8 of (28, 28, 28, 28), the wrap line in 1.4 of
// (139, 116, 74, 153).
TEST(MapScreenPaint, TheGlobesGlowRingsAndGraticule) {
    MapUi m(0x778);
    ASSERT_TRUE(world_wraps(0x778));
    m.ui.map.globe = true;
    m.frame();
    const auto frame = painted_frame(m).vertices;
    GlobeView g;
    g.screen_centre = kPanelCentre;
    g.radius = 0.44f * 534;
    g.view_centre = {m.player.x, m.player.z};
    for (int j = 0; j < 7; ++j) {
        SCOPED_TRACE(j);
        const auto ring = painted_alone(m, [&](const Painter& p) {
            p.circle_stroke(g.screen_centre, g.radius + 1.5f + 2.1f * float(j), 2.2f,
                            at_alpha(90, 150, 255, uint8_t(56 - 7 * j)));
        });
        EXPECT_TRUE(painted_within(ring, frame));
    }
    const auto grid = painted_alone(m, [&](const Painter& p) {
        globe_project(g, p, 2048, 0.8f, {28, 28, 28, 28}, 1.4f, {139, 116, 74, 153});
    });
    EXPECT_TRUE(painted_within(grid, frame));
}

// The vertices a frame painted with one texture: where they lie and which part of it they show.
struct Picture {
    Rect at{1e9f, 1e9f, -1e9f, -1e9f};
    Rect uv{1e9f, 1e9f, -1e9f, -1e9f};
    size_t vertices = 0;
};
Picture picture_of(const gpu::UiDrawList& l, uint32_t texture) {
    Picture p;
    const auto grow = [](Rect& r, float x, float y) {
        r = {std::min(r.x0, x), std::min(r.y0, y), std::max(r.x1, x), std::max(r.y1, y)};
    };
    for (const gpu::UiDrawCommand& c : l.commands) {
        if (c.texture != texture) continue;
        for (uint32_t i = c.first_index; i < c.first_index + c.index_count; ++i) {
            const gpu::UiVertex& v = l.vertices[l.indices[i]];
            grow(p.at, v.x, v.y);
            grow(p.uv, v.u, v.v);
            ++p.vertices;
        }
    }
    return p;
}

// An explored tile whose picture is already made: tile (2, −2) holds the player at (300, −200).
constexpr save::TileKey kPlayersTile{2, -2};
constexpr uint32_t kTilePicture = 9999;
void with_explored_tile(MapUi& m) {
    m.frame();  // takes the seed, emptying the picture cache
    m.map.tiles[kPlayersTile].fill(~uint64_t(0));
    m.ui.map.tile_textures[kPlayersTile] = {0, {kTilePicture, 64, 64}, 0};
}

// On the flat view a tile's whole picture (uv 0..1) fills its square: with k = 1.2 around the
// player, tile (2, −2) runs from x = 256 to 384 and z = −256 to −128, on screen (487.2, 275.8) to
// (640.8, 429.4).
TEST(MapScreenPaint, AnExploredTileShowsItsWholePicture) {
    MapUi m(1);
    with_explored_tile(m);
    const Picture tile = picture_of(painted_frame(m), kTilePicture);
    ASSERT_GT(tile.vertices, 0u);
    EXPECT_NEAR(tile.at.x0, 487.2f, 0.01f);
    EXPECT_NEAR(tile.at.y0, 275.8f, 0.01f);
    EXPECT_NEAR(tile.at.x1, 640.8f, 0.01f);
    EXPECT_NEAR(tile.at.y1, 429.4f, 0.01f);
    EXPECT_EQ(tile.uv.x0, 0.0f);
    EXPECT_EQ(tile.uv.y0, 0.0f);
    EXPECT_EQ(tile.uv.x1, 1.0f);
    EXPECT_EQ(tile.uv.y1, 1.0f);
}

// The parchment covers the panel (28, 76)–(1052, 610) in squares of 256 from its top-left corner,
// each showing the whole texture: four across and three down, the last ones cut by the panel's clip.
TEST(MapScreenPaint, TheParchmentSquaresShowTheWholeTexture) {
    MapUi m(1);
    m.frame();
    ASSERT_TRUE(m.ui.map.parchment);
    const gpu::UiDrawList l = painted_frame(m);
    const Picture sheet = picture_of(l, m.ui.map.parchment->id);
    EXPECT_EQ(sheet.vertices, 12u * 6);
    EXPECT_NEAR(sheet.at.x0, 28.0f, 0.01f);
    EXPECT_NEAR(sheet.at.y0, 76.0f, 0.01f);
    EXPECT_NEAR(sheet.at.x1, 28.0f + 4 * 256, 0.01f);
    EXPECT_NEAR(sheet.at.y1, 76.0f + 3 * 256, 0.01f);
    EXPECT_EQ(sheet.uv.x0, 0.0f);
    EXPECT_EQ(sheet.uv.y0, 0.0f);
    EXPECT_EQ(sheet.uv.x1, 1.0f);
    EXPECT_EQ(sheet.uv.y1, 1.0f);
}

// On a planet the tile under the view's centre is a mesh of 8 × 8 quads, all on the visible
// hemisphere: its 81 grid points map the picture from 0 to 1 in steps of 1/8 on both axes.
TEST(MapScreenPaint, APlanetTilesMeshMapsItsWholePicture) {
    const uint64_t seed = 0x706c6171;
    world::register_world_kind(seed, world::planet_world_kind(1));
    MapUi m(seed);
    with_explored_tile(m);
    const gpu::UiDrawList l = painted_frame(m);
    const Picture tile = picture_of(l, kTilePicture);
    ASSERT_EQ(tile.vertices, 8u * 8 * 6);
    EXPECT_EQ(tile.uv.x0, 0.0f);
    EXPECT_EQ(tile.uv.y0, 0.0f);
    EXPECT_EQ(tile.uv.x1, 1.0f);
    EXPECT_EQ(tile.uv.y1, 1.0f);
    std::set<std::pair<float, float>> uvs;
    for (const gpu::UiDrawCommand& c : l.commands)
        if (c.texture == kTilePicture)
            for (uint32_t i = c.first_index; i < c.first_index + c.index_count; ++i)
                uvs.insert({l.vertices[l.indices[i]].u * 8, l.vertices[l.indices[i]].v * 8});
    EXPECT_EQ(uvs.size(), 81u);
    for (const auto& [u, v] : uvs)
        EXPECT_TRUE(u == std::round(u) && v == std::round(v)) << u << " " << v;
}

// The player's shadow on the flat view is the arrow's polygon moved by (1.5 s, 2 s) and filled
// (0, 0, 0, 90) in both halves; its notch stays open. Facing up at the panel's centre with s = 1:
// T = (541.5, 332), A = (549.5, 353), N = (541.5, 349), B = (533.5, 353).
TEST(MapScreenPaint, ThePlayersShadowFillsBothHalvesOfTheArrow) {
    MapUi m(1);
    m.player.dx = 0;
    m.player.dz = -1;
    m.frame();
    const gpu::UiDrawList l = painted_frame(m);
    const uint32_t shade = IM_COL32(0, 0, 0, 90);
    EXPECT_TRUE(covered(l, shade, {544.17f, 344.67f}));  // T, A, N
    EXPECT_TRUE(covered(l, shade, {538.83f, 344.67f}));  // T, N, B
    EXPECT_FALSE(covered(l, shade, {541.5f, 351.5f}));   // the notch
}

// Markers are drawn while their centre lies within the panel grown by the marker size 34: one 20
// inside the left edge and one 20 outside it are drawn, one 40 outside is not.
TEST(MapScreenPaint, MarkersNearThePanelsEdgeAreDrawn) {
    for (const auto& [screen_x, drawn] : {std::pair{48.0f, true}, {8.0f, true}, {-12.0f, false}}) {
        SCOPED_TRACE(screen_x);
        MapUi m(1);
        m.frame();
        // k = 1.2 about the player at (300, −200), whose screen point is the panel's centre.
        m.map.markers.push_back({300 + (screen_x - kPanelCentre.x) / 1.2f, -200, "camp", ""});
        const gpu::UiDrawList l = painted_frame(m);
        const bool shadow = std::any_of(l.vertices.begin(), l.vertices.end(), [&](const gpu::UiVertex& v) {
            return v.rgba == IM_COL32(0, 0, 0, 70) && std::abs(v.x - screen_x) < 17;
        });
        EXPECT_EQ(shadow, drawn);
    }
}

// The planet view's graticule is drawn in strokes of (16, 12, 8, 70).
TEST(MapScreenPaint, ThePlanetsGraticuleColour) {
    const uint64_t seed = 0x706c6172;
    world::register_world_kind(seed, world::planet_world_kind(3));
    MapUi m(seed);
    m.frame();
    const gpu::UiDrawList l = painted_frame(m);
    const uint32_t ink = Painter::root(m.ctx).color({16, 12, 8, 70});
    EXPECT_GT(std::count_if(l.vertices.begin(), l.vertices.end(),
                            [&](const gpu::UiVertex& v) { return v.rgba == ink; }),
              100);
}

// A press held over several frames keeps the sheet: a drag pans by its whole length, and a press
// that moved less than 6 points before its release still clicks (one that moved 6 is a drag).
TEST(MapScreen, APressHeldOverSeveralFramesDragsOrClicks) {
    MapUi drag(0x6d61708);
    drag.frame();
    drag.frame({500, 300}, false);
    drag.frame({500, 300}, true);
    for (int i = 1; i <= 5; ++i)
        drag.frame({500 + 10.0f * float(i), 300 - 4.0f * float(i)}, true);
    drag.frame({550, 280}, false);
    EXPECT_NEAR(drag.ui.map.centre.x, 300.0f - 50 / 1.2f, 0.01f);
    EXPECT_NEAR(drag.ui.map.centre.y, -200.0f + 20 / 1.2f, 0.01f);
    EXPECT_FALSE(drag.ui.map.follow);
    EXPECT_FALSE(drag.ui.map.marker_dialog);

    for (const auto& [moved, opens] : {std::pair{0.0f, true}, {5.0f, true}, {6.0f, false}}) {
        SCOPED_TRACE(moved);
        MapUi m(0x6d61709);
        m.frame();
        m.frame({500, 300}, false);
        m.frame({500, 300}, true);
        m.frame({500, 300}, true);
        m.frame({500 + moved, 300}, true);
        m.frame({500 + moved, 300}, true);
        m.frame({500 + moved, 300}, false);
        EXPECT_EQ(m.ui.map.marker_dialog.has_value(), opens);
    }

    // The globe turns by one radian for each radius r = 0.44 × 534 of pointer travel, however many
    // frames it takes (the toolkit keeps the pointer on whole points): 235 points to the left move its
    // centre 2607.59 × 235 / r blocks east of the player.
    MapUi globe(0x779);
    ASSERT_TRUE(world_wraps(0x779));
    globe.ui.map.globe = true;
    globe.frame();
    const float r = 0.44f * 534;
    globe.frame({800, 300}, false);
    globe.frame({800, 300}, true);
    for (const float x : {740.0f, 690.0f, 610.0f, 565.0f})
        globe.frame({x, 300}, true);
    globe.frame({565, 300}, false);
    ASSERT_TRUE(globe.ui.map.globe_centre);
    EXPECT_NEAR(globe.ui.map.globe_centre->x, 300.0f + 2607.5945f * 235 / r, 0.05f);
    EXPECT_NEAR(globe.ui.map.globe_centre->y, -200.0f, 0.05f);
}

// The compass disc: radius 36 in (206, 196, 169, 215), centred 52 in from the panel's top-right
// corner, at (1000, 128).
TEST(MapScreenPaint, TheCompassDiscsCentre) {
    MapUi m(1);
    m.frame();
    const gpu::UiDrawList l = painted_frame(m);
    const uint32_t fill = Painter::root(m.ctx).color({206, 196, 169, 215});
    Rect disc{1e9f, 1e9f, -1e9f, -1e9f};
    for (const gpu::UiVertex& v : l.vertices)
        if (v.rgba == fill)
            disc = {std::min(disc.x0, v.x), std::min(disc.y0, v.y), std::max(disc.x1, v.x),
                    std::max(disc.y1, v.y)};
    EXPECT_NEAR(disc.center().x, 1000.0f, 0.05f);
    EXPECT_NEAR(disc.center().y, 128.0f, 0.05f);
    EXPECT_NEAR(disc.width(), 2 * 36 - 1, 1.0f);
}

}  // namespace
}  // namespace mf::ui
