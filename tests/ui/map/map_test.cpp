// The map screens' arithmetic: projections and their inverses, tile, fog and globe pictures,
// marker rules, the Moon disc and where the space map puts the player.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <thread>

#include "ui/map/map_markers.h"
#include "ui/map/map_projection.h"
#include "ui/map/map_screen.h"
#include "ui/map/map_tiles.h"
#include "ui/map/space_map.h"
#include "world/core/block.h"
#include "world/gen/maps/map_survey.h"
#include "world/planets/moon.h"

namespace mf::ui {
namespace {

float map_distance(ImVec2 a, ImVec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// A world point and where its projection must land back (wrapped on a sphere world).
struct RoundTrip {
    const char* name;
    MapProjection view;
    ImVec2 world;
    ImVec2 expected;
    float tolerance;  // blocks
};

TEST(MapProjections, ScreenPointsUnprojectToTheirWorldPoint) {
    const MapProjection flat{false, 0, {540, 325}, 0, {100, -50}, 1.5f};
    const MapProjection planet{true, 8784, {540, 325}, 200.0f, {300, 400}, 1.0f};
    const MapProjection moon{true, 6288, {400, 300}, 250.0f, {-3000, 3100}, 1.0f};
    const RoundTrip cases[] = {
        {"flat centre", flat, {100, -50}, {100, -50}, 1e-4f},
        {"flat far", flat, {-2000, 7000}, {-2000, 7000}, 1e-3f},
        {"flat fraction", flat, {100.25f, -49.75f}, {100.25f, -49.75f}, 1e-4f},
        {"planet near", planet, {420, 380}, {420, 380}, 0.05f},
        {"planet far side of the seam", planet, {300 + 8784 - 1500, 400}, {300 - 1500, 400}, 0.1f},
        {"planet towards the rim", planet, {300, 400 + 1800}, {300, 400 + 1800}, 1.0f},
        {"moon across its wrap", moon, {3100, 3000}, {3100, 3000}, 0.1f},
        {"moon a period away", moon, {-3000 + 6288, 3100 - 6288}, {-3000, 3100}, 0.1f},
    };
    for (const RoundTrip& c : cases) {
        const ImVec2 screen = sphere_project(c.view, c.world.x, c.world.y);
        const ImVec2 back = sphere_unproject(c.view, screen);
        EXPECT_NEAR(back.x, c.expected.x, c.tolerance) << c.name;
        EXPECT_NEAR(back.y, c.expected.y, c.tolerance) << c.name;
    }
}

TEST(MapProjections, GlobePointsUnprojectToTheirWorldPoint) {
    const GlobeView g{{500, 400}, {8000, -8100}, 260.0f};
    const ImVec2 points[] = {{8000, -8100}, {8100, -8000}, {-8000, 8000}, {7000, -6500}, {-7192, -8100}};
    for (const ImVec2& w : points) {
        const auto screen = wrap_globe_project(g, w.x, w.y);
        ASSERT_TRUE(screen) << w.x << "," << w.y;
        const auto back = wrap_globe_unproject(g, *screen);
        ASSERT_TRUE(back);
        EXPECT_NEAR(back->x, wrap_offset(w.x, 16384), 0.5f);
        EXPECT_NEAR(back->y, wrap_offset(w.y, 16384), 0.5f);
        EXPECT_GE(back->x, -8192.0f);
        EXPECT_LT(back->x, 8192.0f);
    }
}

TEST(MapProjections, CentreRimAndOutsideOfTheSpheres) {
    const MapProjection planet{true, 8784, {540, 325}, 200.0f, {0, 0}, 1.0f};
    EXPECT_LT(map_distance(sphere_project(planet, 0, 0), {540, 325}), 1e-4f);
    // A quarter of the circumference away lies on the rim: hidden on the planet, shown on the globe.
    const ImVec2 rim = sphere_project(planet, 8784.0f / 4, 0);
    EXPECT_EQ(rim.x, kHiddenPoint.x);
    const GlobeView g{{500, 400}, {0, 0}, 260.0f};
    const auto globe_rim = wrap_globe_project(g, 4096, 0);
    ASSERT_TRUE(globe_rim);
    EXPECT_NEAR(globe_rim->x, 760.0f, 0.01f);
    EXPECT_FALSE(wrap_globe_project(g, 4200, 0));
    // Half a circumference either way is the same offset.
    EXPECT_EQ(wrap_offset(4392, 8784), -4392.0f);
    EXPECT_EQ(wrap_offset(-4392, 8784), -4392.0f);
    // Outside the disc: the planet answers its view centre, the globe nothing.
    const ImVec2 out = sphere_unproject({true, 8784, {540, 325}, 200.0f, {12, 34}, 1.0f}, {900, 325});
    EXPECT_EQ(out.x, 12.0f);
    EXPECT_EQ(out.y, 34.0f);
    EXPECT_FALSE(wrap_globe_unproject(g, {761, 400}));
}

TEST(MapProjections, GridPointsFollowRowsOfIncreasingZ) {
    const MapProjection moon{true, 6288, {0, 0}, 100.0f, {0, 0}, 1.0f};
    const auto grid = sphere_grid_points(moon, {128, -256}, 16, 8);
    ASSERT_EQ(grid.size(), 81u);
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j) {
            const auto& [visible, at] = grid[size_t(i * 9 + j)];
            const ImVec2 want = sphere_project(moon, 128.0f + 16.0f * float(j), -256.0f + 16.0f * float(i));
            EXPECT_TRUE(visible);
            EXPECT_EQ(at.x, want.x);
            EXPECT_EQ(at.y, want.y);
        }
    // A tile on the far side is hidden at every grid point.
    const auto far = sphere_grid_points(moon, {3000, 0}, 16, 8);
    for (const auto& [visible, at] : far)
        EXPECT_FALSE(visible);
}

TEST(MapOverlays, NiceStepsOfTheGridAndScaleBar) {
    const std::pair<float, float> cases[] = {{160, 200}, {110, 200},   {0.5f, 1},    {1, 1},
                                             {3, 5},     {1000, 1000}, {1001, 2000}, {6000, 10000}};
    for (const auto& [target, step] : cases)
        EXPECT_EQ(nice_step(target), step) << target;
}

constexpr uint64_t kTileSeed = 0x5eed1234;

save::TileBits rows_from(int x0, int x1, int z0, int z1) {
    save::TileBits bits{};
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x)
            bits[size_t(z)] |= uint64_t{1} << x;
    return bits;
}

TEST(MapTiles, AlphaFollowsTheExploredCellAndItsNeighbours) {
    save::MapState map(kTileSeed);
    map.tiles[{0, 0}] = rows_from(10, 20, 10, 20);
    map.tiles[{1, 0}].fill(~uint64_t{0});
    map.tiles[{2, 0}].fill(~uint64_t{0});
    map.tiles[{1, 1}].fill(~uint64_t{0});
    map.tiles[{1, -1}].fill(~uint64_t{0});
    std::vector<world::MapPixel> survey(4096, world::MapPixel{100, 200, 250});
    const auto alpha = [](const std::vector<uint8_t>& image, int x, int z) {
        return image[size_t(z * 64 + x) * 4 + 3];
    };
    const auto patch = map_tile_image(map, {0, 0}, survey);
    EXPECT_EQ(alpha(patch, 15, 15), 255);  // inside the patch
    EXPECT_EQ(alpha(patch, 10, 15), 190);  // its edge
    EXPECT_EQ(alpha(patch, 9, 15), 64);    // the ring outside
    EXPECT_EQ(alpha(patch, 9, 9), 0);      // diagonal only
    EXPECT_EQ(alpha(patch, 40, 40), 0);
    // 0.1 of parchment and 0.9 of the survey, truncated.
    EXPECT_EQ(patch[0], uint8_t(0.1f * 224 + 0.9f * 100));
    EXPECT_EQ(patch[1], uint8_t(0.1f * 207 + 0.9f * 200));
    EXPECT_EQ(patch[2], uint8_t(0.1f * 166 + 0.9f * 250));
    // A full tile among full tiles is opaque; its west column borders tile 0, mostly unexplored,
    // whose cells the neighbour lookup finds across the border.
    const auto full = map_tile_image(map, {1, 0}, survey);
    for (int z = 0; z < 64; ++z) {
        for (int x = 1; x < 64; ++x)
            ASSERT_EQ(alpha(full, x, z), 255) << x << "," << z;
        ASSERT_EQ(alpha(full, 0, z), 190) << z;
    }
    map.tiles[{0, 0}][15] |= uint64_t{1} << 63;
    EXPECT_EQ(alpha(map_tile_image(map, {1, 0}, survey), 0, 15), 255);
}

TEST(MapTiles, CellsAcrossTileBordersAndTheWrap) {
    save::MapState map(kTileSeed);  // no registered kind: a Biomes world without a limit, which wraps
    map.tiles[save::tile_key(kTileSeed, -1, -1)] = rows_from(63, 63, 63, 63);
    EXPECT_TRUE(save::is_cell_explored(map, -1, -1));
    EXPECT_FALSE(save::is_cell_explored(map, -2, -1));
    map.tiles[save::tile_key(kTileSeed, -64, 5)] = rows_from(0, 0, 0, 0);
    EXPECT_TRUE(save::is_cell_explored(map, 64 * 64, 5 * 64));  // tile 64 reads as tile −64
    map.tiles[save::tile_key(kTileSeed, 63, 0)] = rows_from(0, 0, 0, 0);
    EXPECT_TRUE(save::is_cell_explored(map, -65 * 64, 0));  // tile −65 reads as tile 63
    EXPECT_EQ(explored_area_m2(map), 3 * 4.0);
}

TEST(MapTiles, TileImagesAreTheSameOnRepeatAndOnManyThreads) {
    save::MapState map(kTileSeed);
    const std::vector<save::TileKey> keys = {{0, 0}, {1, 0}, {-1, 2}, {3, -2}};
    for (const save::TileKey& k : keys)
        map.tiles[k] = rows_from(4, 50, 2, 60);
    const auto image_of = [&](save::TileKey k) {
        return map_tile_image(map, k, world::survey_map_tile(kTileSeed, k.first, k.second));
    };
    std::vector<std::vector<uint8_t>> serial;
    for (const save::TileKey& k : keys)
        serial.push_back(image_of(k));
    EXPECT_EQ(serial[0], image_of(keys[0]));
    std::vector<std::vector<uint8_t>> parallel(keys.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < keys.size(); ++i)
        threads.emplace_back([&, i] { parallel[i] = image_of(keys[i]); });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(serial, parallel);
}

TEST(MapTiles, ParchmentIsOpaqueWarmAndItsOwnSameOnRepeat) {
    const auto a = parchment_image();
    ASSERT_EQ(a.size(), 128u * 128 * 4);
    // Pixels worked out by hand from the noise's hashes.
    const std::array<std::array<int, 5>, 4> known = {
        {{0, 0, 197, 182, 146}, {5, 7, 202, 186, 149}, {127, 127, 205, 190, 152}, {64, 33, 196, 181, 145}}};
    for (const auto& [x, y, r, g, b] : known) {
        const size_t i = size_t(y * 128 + x) * 4;
        EXPECT_EQ(a[i], r) << x << "," << y;
        EXPECT_EQ(a[i + 1], g) << x << "," << y;
        EXPECT_EQ(a[i + 2], b) << x << "," << y;
    }
    EXPECT_EQ(a, parchment_image());
    for (size_t i = 0; i < a.size(); i += 4) {
        ASSERT_EQ(a[i + 3], 255);
        // value stays within 0.9 ± 0.105: red between 177 and 225, and red > green > blue.
        ASSERT_GE(a[i], 177);
        ASSERT_LE(a[i], 225);
        ASSERT_GT(a[i], a[i + 1]);
        ASSERT_GT(a[i + 1], a[i + 2]);
    }
}

TEST(MapTiles, FogClearsWhereExploredOnly) {
    save::MapState map(kTileSeed);
    const auto empty = globe_fog_image(map);
    for (size_t i = 0; i < empty.size(); i += 4)
        ASSERT_EQ(empty[i + 3], 200);
    // Pixel (128, 128) stands for blocks 0..63; its (−0.3, −0.3) sample lies at block 12.8, cell 6.
    map.tiles[{0, 0}] = rows_from(6, 6, 6, 6);
    const auto fog = globe_fog_image(map);
    const auto alpha = [&](int i, int j) { return fog[size_t(i * 256 + j) * 4 + 3]; };
    EXPECT_EQ(alpha(128, 128), 0);
    EXPECT_EQ(alpha(127, 128), 200);
    EXPECT_EQ(alpha(128, 129), 200);
}

TEST(GlobeTiling, RepeatsThePicture2By2Premultiplied) {
    const RgbaImage one = tile_2x2(1, std::vector<uint8_t>{1, 2, 3, 255});
    EXPECT_EQ(one.width, 2u);
    EXPECT_EQ(one.pixels, (std::vector<uint8_t>{1, 2, 3, 255, 1, 2, 3, 255, 1, 2, 3, 255, 1, 2, 3, 255}));
    // A B / C D.
    const std::vector<uint8_t> abcd = {10, 0, 0, 255, 20, 0, 0, 255, 30, 0, 0, 255, 40, 0, 0, 255};
    const RgbaImage four = tile_2x2(2, abcd);
    const int rows[4][4] = {{10, 20, 10, 20}, {30, 40, 30, 40}, {10, 20, 10, 20}, {30, 40, 30, 40}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(four.pixels[size_t(r * 4 + c) * 4], rows[r][c]);
    EXPECT_EQ(tile_2x2(1, std::vector<uint8_t>{255, 0, 0, 128}).pixels[0], 128);
}

MapView view_with_icons() {
    MapView view;
    view.icons = marker_icon_set({});
    return view;
}

TEST(MapMarkers, IconNamesSortByRankThenBytes) {
    struct Case {
        const char* a;
        const char* b;
        bool less;
    };
    const Case cases[] = {
        {"home", "camp", true},      {"camp", "campfire", true},   {"campfire", "camp", false},
        {"heart", "aardvark", true}, {"aardvark", "heart", false}, {"sign", "heart", true},
        {"aardvark", "zebra", true}, {"zeb", "zebra", true},       {"zebra", "zeb", false},
        {"Zebra", "zebra", true},    {"\xc3\xa9", "z", false},     {"flag", "flag", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(marker_icon_less(c.a, c.b), c.less) << c.a << " < " << c.b;
}

TEST(MapMarkers, IconSetIsInDisplayOrder) {
    std::map<std::string, Texture, std::less<>> loaded;
    for (const char* n : {"boat", "heart", "home", "zebra", "camp", "aardvark"})
        loaded[n] = Texture{1, 64, 64};
    const MarkerIconSet set = marker_icon_set(loaded);
    EXPECT_EQ(set.names, (std::vector<std::string>{"home", "camp", "boat", "heart", "aardvark", "zebra"}));
    EXPECT_EQ(marker_icon_index(set.names, "heart"), 3u);
    EXPECT_EQ(marker_icon_index(set.names, "Heart"), std::nullopt);
    const MarkerIconSet none = marker_icon_set({});
    ASSERT_EQ(none.names.size(), 24u);
    EXPECT_EQ(none.names.front(), "home");
    EXPECT_EQ(none.names.back(), "heart");
    EXPECT_EQ(none.textures.size(), 24u);
    const std::string_view two[] = {"ruin", "ruin"};
    const MarkerIconSet entries = map_icon_entries(two);
    EXPECT_EQ(entries.names, (std::vector<std::string>{"ruin", "ruin"}));
    ASSERT_EQ(entries.textures.size(), 2u);
    EXPECT_FALSE(entries.textures[0]);
    EXPECT_FALSE(heart_icon_texture(none));
}

TEST(MapMarkers, RemovingClearsARouteCloserThanHalfABlock) {
    const std::pair<float, bool> cases[] = {
        {0.0f, true}, {0.4f, true}, {0.49f, true}, {0.5f, false}, {3.0f, false}};
    for (const auto& [away, cleared] : cases) {
        save::MapState map(1);
        map.markers = {{0, 0, "home", "a"}, {10, 20, "camp", "b"}, {30, 40, "cave", "c"}};
        map.route = std::array<float, 2>{10 + away, 20};
        remove_marker(map, 1);
        ASSERT_EQ(map.markers.size(), 2u);
        EXPECT_EQ(map.markers[1].label, "c");
        EXPECT_EQ(!map.route, cleared) << away;
    }
}

TEST(MapMarkers, TheDialogPlacesEditsNavigatesAndRemoves) {
    {
        MapView view = view_with_icons();
        save::MapState map(1);
        view.last_icon = 5;
        view.marker_dialog = new_marker_dialog(view, {12, -7});
        view.marker_dialog->icon = 2;
        view.marker_dialog->label = "  camp  ";
        EXPECT_EQ(resolve_marker_dialog(view, map, {.place = true}), "ui_click");
        ASSERT_EQ(map.markers.size(), 1u);
        EXPECT_EQ(map.markers[0], (save::Marker{12, -7, "campfire", "camp"}));
        EXPECT_EQ(map.route, (std::array<float, 2>{12, -7}));
        EXPECT_EQ(view.last_icon, 2u);
        EXPECT_FALSE(view.marker_dialog);
    }
    {
        // An edit keeps the marker's place and the route, even one on another marker.
        MapView view = view_with_icons();
        save::MapState map(1);
        map.markers = {{0, 0, "home", ""}, {5, 5, "nothing-like-it", "x"}, {9, 9, "cave", ""}};
        map.route = std::array<float, 2>{9, 9};
        view.marker_dialog = edit_marker_dialog(view, map, 1);
        EXPECT_EQ(view.marker_dialog->icon, 0u);  // an unknown icon opens as the first
        view.marker_dialog->label = "";
        EXPECT_EQ(resolve_marker_dialog(view, map, {.place = true}), "ui_click");
        EXPECT_EQ(map.markers[1], (save::Marker{5, 5, "home", ""}));
        EXPECT_EQ(map.route, (std::array<float, 2>{9, 9}));
        // Navigate wins over place, and sets the route.
        view.marker_dialog = edit_marker_dialog(view, map, 0);
        EXPECT_EQ(resolve_marker_dialog(view, map, {.navigate = true, .place = true}), "ui_click");
        EXPECT_EQ(map.route, (std::array<float, 2>{0, 0}));
        // Remove by index; an index gone meanwhile only closes.
        view.marker_dialog = edit_marker_dialog(view, map, 2);
        EXPECT_EQ(resolve_marker_dialog(view, map, {.remove = true}), "ui_close");
        EXPECT_EQ(map.markers.size(), 2u);
        view.marker_dialog = MarkerDialog{7, "", {1, 1}, 0};
        EXPECT_EQ(resolve_marker_dialog(view, map, {.remove = true}), "ui_close");
        EXPECT_EQ(map.markers.size(), 2u);
    }
    {
        // A stale edit places a new marker, made the route; an icon past the set is a flag.
        MapView view = view_with_icons();
        save::MapState map(1);
        view.marker_dialog = MarkerDialog{3, "far", {100, 200}, 99};
        EXPECT_EQ(resolve_marker_dialog(view, map, {.place = true}), "ui_click");
        ASSERT_EQ(map.markers.size(), 1u);
        EXPECT_EQ(map.markers[0], (save::Marker{100, 200, "flag", "far"}));
        EXPECT_EQ(map.route, (std::array<float, 2>{100, 200}));
        // Nothing asked: the dialog stays.
        view.marker_dialog = new_marker_dialog(view, {0, 0});
        EXPECT_EQ(resolve_marker_dialog(view, map, {}), std::nullopt);
        EXPECT_TRUE(view.marker_dialog);
    }
}

TEST(MapMarkers, LabelsLoseSurroundingWhiteSpaceOnly) {
    const std::pair<const char*, const char*> cases[] = {{"  camp  ", "camp"},
                                                         {"\t\nold mine \u00a0", "old mine"},
                                                         {"\u3000quay\u2003", "quay"},
                                                         {"", ""},
                                                         {"   ", ""},
                                                         {"a  b", "a  b"},
                                                         {"\u00e9t\u00e9", "\u00e9t\u00e9"},
                                                         {"\rmine\r", "mine"}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(trim_label(in), out) << in;
}

TEST(MoonDisc, TheBakeIsTheSameOnRepeatAndOnAnotherThread) {
    const auto a = bake_moon_disc(0x4d00);
    ASSERT_EQ(a.size(), 65536u);
    std::vector<uint8_t> b;
    std::thread([&] { b = bake_moon_disc(0x4d00); }).join();
    EXPECT_EQ(a, b);
    for (size_t i = 3; i < a.size(); i += 4)
        ASSERT_EQ(a[i], 255);
    EXPECT_NE(a, bake_moon_disc(0x4d01));
}

TEST(MoonDisc, SlopeLightByTheHeightsOfTheLeftAndUpperNeighbours) {
    std::vector<uint8_t> pixels(65536);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = 100;
        pixels[i + 1] = 120;
        pixels[i + 2] = 200;
        pixels[i + 3] = 255;
    }
    std::vector<int32_t> heights(128 * 128, 40);
    const auto at = [](int i, int j) { return size_t(i * 128 + j); };
    heights[at(10, 10)] = 48;  // 8 higher than both: 1 + 2.5 × 16 / 15.64, clamped to 1.5
    heights[at(20, 20)] = 32;  // 8 lower: clamped to 0.45
    heights[at(30, 30)] = 41;  // 1 higher: 1 + 2.5 × 2 / 15.636972
    heights[at(0, 50)] = 99;   // the first row keeps its colour
    shade_moon_disc(pixels, heights);
    const auto red = [&](int i, int j) { return pixels[at(i, j) * 4]; };
    EXPECT_EQ(red(5, 5), 100);
    EXPECT_EQ(red(10, 10), 150);
    EXPECT_EQ(pixels[at(10, 10) * 4 + 2], 255);  // 300 clamped
    EXPECT_EQ(red(20, 20), 45);
    EXPECT_EQ(red(30, 30), 132);  // 100 × 1.3198
    EXPECT_EQ(red(0, 50), 100);
    // Right of the raised pixel the slope falls by 8 too: 2·40 − 48 − 40.
    EXPECT_EQ(red(10, 11), 45);
    EXPECT_EQ(pixels[at(10, 10) * 4 + 3], 255);
}

TEST(SpaceMap, LayoutAndHeightScaleAtScaleOne) {
    const SpaceMapLayout l = space_map_layout({0, 0, 1080, 650});
    EXPECT_NEAR(l.globe_centre.x, 367.2f, 1e-3f);
    EXPECT_NEAR(l.globe_centre.y, 377.0f, 1e-3f);
    EXPECT_NEAR(l.globe_radius, 162.5f, 1e-3f);
    EXPECT_NEAR(l.moon_centre.x, 756.0f, 1e-3f);
    EXPECT_NEAR(l.moon_radius, 68.25f, 1e-3f);
    EXPECT_NEAR(l.depths_centre.x, 108.0f, 1e-3f);
    EXPECT_NEAR(l.depths_radius, 48.75f, 1e-3f);
    const std::pair<float, float> heights[] = {
        {0, 530}, {700, 474.4f}, {1000, 463.6f}, {6000, 367.3f}, {40000, 110}};
    for (const auto& [v, y] : heights)
        EXPECT_NEAR(height_scale_y(v, 110, 530), y, 0.1f) << v;
}

TEST(SpaceMap, ThePlayersArrowByPlace) {
    const SpaceMapLayout l = space_map_layout({0, 0, 1080, 650});
    const auto at = [&](sky::Place place, float x, float y, float z) {
        SpaceMapInput in;
        in.place = place;
        in.x = x;
        in.y = y;
        in.z = z;
        return player_place(l, in);
    };
    // On the surface the globe looks down on the player: at the Moon's anchor the arrow starts at
    // the globe's centre and climbs towards the Moon.
    const PlayerPlace half = at(sky::kOverworld, 2600, 3000, -3400);
    EXPECT_NEAR(half.arrow.x, (l.globe_centre.x + l.moon_centre.x) / 2, 0.01f);
    EXPECT_NEAR(half.arrow.y, (l.globe_centre.y + l.moon_centre.y) / 2, 0.01f);
    EXPECT_EQ(half.key, "hud.space_map.in_space");
    const PlayerPlace over = at(sky::kOverworld, 2600, 6000, -3400);
    EXPECT_EQ(over.key, "hud.space_map.over_moon");
    EXPECT_NEAR(map_distance(over.arrow, l.moon_centre), 0.0f, 1e-3f);
    EXPECT_EQ(at(sky::kOverworld, 0, 800, 0).key, "hud.space_map.high_air");
    EXPECT_EQ(at(sky::kOverworld, 0, 60, 0).key, "hud.space_map.on_overworld");
    const PlayerPlace deep = at(sky::kHell, 2048, 30, 0);
    EXPECT_NEAR(deep.arrow.x, l.depths_centre.x + l.depths_radius, 1e-3f);
    EXPECT_EQ(deep.key, "hud.space_map.in_hell");
    EXPECT_NEAR(map_distance(at(sky::kMoon, 0, 50, 0).arrow, l.moon_centre), 0.0f, 1e-4f);
    EXPECT_EQ(at(2, 0, 50, 0).arrow.x, -1000.0f);
}

TEST(SolarPanel, PlanetDiscPoints) {
    const auto near = [](ImVec2 a, ImVec2 b) { return map_distance(a, b) < 1e-4f; };
    EXPECT_TRUE(near(planet_disc_point(2, 0, 60, 0), {0, 0}));
    EXPECT_TRUE(near(planet_disc_point(2, 7872.0f / 4, 60, 0), {1, 0}));
    EXPECT_TRUE(near(planet_disc_point(2, -7872.0f / 4 - 7872, 60, 0), {-1, 0}));
    EXPECT_TRUE(near(planet_disc_point(sky::kBelt, 0.5f * 11500, 0, 0), {1, 0}));
    EXPECT_TRUE(near(planet_disc_point(6, 0, 0, -4 * 3000 * 3), {0, -1}));
}

// The corner pixel lies outside the disc and shows the rim point in its direction, 1527 blocks
// from the origin: (−1080, −1080), in that column's block colour, unshaded in the first row.
TEST(MoonDisc, TheCornerShowsTheRimColumnsBlockColour) {
    const uint64_t seed = 0x4d00;
    const auto px = bake_moon_disc(seed);
    ASSERT_EQ(px.size(), 65536u);
    const uint32_t c = world::block_color(world::moon_column(seed, -1080, -1080).surface);
    EXPECT_EQ(px[0], c & 0xFF);
    EXPECT_EQ(px[1], (c >> 8) & 0xFF);
    EXPECT_EQ(px[2], (c >> 16) & 0xFF);
    EXPECT_EQ(px[3], 255);
}

}  // namespace
}  // namespace mf::ui
