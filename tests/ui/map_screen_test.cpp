// The map screen driven headless: its gate, the marker dialog's hold over the map's input, the
// first zoom of a sphere world and the globe toggle of a finite world.
#include "ui/map_screen.h"

#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <set>

#include "base/num.h"
#include "painted.h"
#include "playing_ui.h"
#include "ui/hud.h"
#include "ui/map_markers.h"
#include "ui/menu_button.h"
#include "ui/painter.h"
#include "ui/space_map.h"
#include "ui/text.h"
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

}  // namespace
}  // namespace mf::ui
