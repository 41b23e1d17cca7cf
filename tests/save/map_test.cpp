// The explored map: reveal bits, tile keys, the saved tiles and markers.
#include "save/map.h"

#include <gtest/gtest.h>

#include "base/json.h"
#include "world/relief/extreme_relief.h"
#include "world/relief/extreme_relief_layout.h"
#include "world/seeds/world_kind.h"

namespace mf::save {
namespace {

namespace j = base::json;

constexpr uint64_t kBiomesSeed = 0xB10E5;  // no registered kind: Biomes
constexpr uint64_t kIslandsSeed = 0x15A7D5;

int explored_cells(const MapState& state) {
    int n = 0;
    for (const auto& [key, bits] : state.tiles)
        for (uint64_t w : bits)
            n += __builtin_popcountll(w);
    return n;
}

TEST(ExploredMap, RevealSetsTheDiscCells) {
    world::register_world_kind(kIslandsSeed, world::WorldKind::Islands);
    MapState state(kIslandsSeed);
    update_map_survey(state, 3.0f, 70.0f, 5.0f, 0.0f);  // radius 0: exactly one cell
    EXPECT_EQ(explored_cells(state), 1);
    EXPECT_TRUE(is_cell_explored(state, 1, 2));
    EXPECT_EQ(state.revisions.at({0, 0}), 1u);

    MapState neg(kIslandsSeed);
    update_map_survey(neg, -1.0f, 70.0f, 0.5f, 0.0f);  // cell −1: tile −1, column 63
    ASSERT_TRUE(neg.tiles.contains({-1, 0}));
    EXPECT_EQ(neg.tiles.at({-1, 0})[0], uint64_t{1} << 63);

    // A disc of radius 20 blocks (10 cells) spanning four tiles: every cell within the radius.
    MapState disc(kIslandsSeed);
    update_map_survey(disc, 0.0f, 70.0f, 0.0f, 20.0f);
    EXPECT_EQ(disc.tiles.size(), 4u);
    int inside = 0;
    for (int dz = -10; dz <= 10; ++dz)
        for (int dx = -10; dx <= 10; ++dx)
            if (dx * dx + dz * dz <= 100) {
                ++inside;
                EXPECT_TRUE(is_cell_explored(disc, dx, dz)) << dx << "," << dz;
            }
    EXPECT_EQ(explored_cells(disc), inside);
}

TEST(ExploredMap, RevealSkipsSmallMovesAndCountsRevisions) {
    MapState state(kIslandsSeed);
    world::register_world_kind(kIslandsSeed, world::WorldKind::Islands);
    update_map_survey(state, 10.0f, 70.0f, 10.0f, 8.0f);
    const auto cells = explored_cells(state);
    update_map_survey(state, 11.9f, 70.0f, 10.0f, 8.0f);  // 1.9 blocks: nothing
    EXPECT_EQ(explored_cells(state), cells);
    EXPECT_EQ(state.last_reveal->x, 10.0f);
    update_map_survey(state, 12.0f, 70.0f, 10.0f, 8.0f);  // 2 blocks: runs
    EXPECT_GT(explored_cells(state), cells);
    EXPECT_EQ(state.revisions.at({0, 0}), 2u);
    // A reveal that sets nothing new changes no revision.
    update_map_survey(state, 10.0f, 70.0f, 10.0f, 0.0f);
    EXPECT_EQ(state.revisions.at({0, 0}), 2u);
    // Non-finite positions do nothing.
    update_map_survey(state, NAN, 70.0f, 10.0f, 50.0f);
    EXPECT_EQ(state.last_reveal->radius, 0.0f);
    EXPECT_EQ(reveal_radius(3.0f, false), 150.0f);
    EXPECT_EQ(reveal_radius(1000.0f, false), 640.0f);
    EXPECT_FLOAT_EQ(reveal_radius(3.0f, true), 150.0f * 1.35f + 60.0f);
}

TEST(ExploredMap, BiomesWorldsFoldTileKeys) {
    EXPECT_EQ(tile_key(kBiomesSeed, 64, 0), (TileKey{-64, 0}));
    EXPECT_EQ(tile_key(kBiomesSeed, -64, 0), (TileKey{-64, 0}));
    EXPECT_EQ(tile_key(kBiomesSeed, 63, -65), (TileKey{63, 63}));
    world::register_world_kind(kIslandsSeed, world::WorldKind::Islands);
    EXPECT_EQ(tile_key(kIslandsSeed, 64, -64), (TileKey{64, -64}));
    // A cell 128 tiles away reads the same bit in a Biomes world.
    MapState state(kBiomesSeed);
    update_map_survey(state, 0.0f, 70.0f, 0.0f, 0.0f);
    EXPECT_TRUE(is_cell_explored(state, 128 * 64, 0));
}

TEST(ExploredMap, TileTextForms) {
    TileBits full;
    full.fill(~uint64_t{0});
    EXPECT_EQ(encode_tile_bits(full), "full");
    TileBits some{};
    some[0] = 0xff;
    some[63] = uint64_t{1} << 63;
    const std::string hex = encode_tile_bits(some);
    EXPECT_EQ(hex.size(), 1024u);
    EXPECT_EQ(hex.substr(0, 16), "00000000000000ff");
    EXPECT_EQ(hex.substr(1008), "8000000000000000");
    EXPECT_EQ(decode_tile_bits(hex), some);
    EXPECT_EQ(decode_tile_bits("full"), full);

    TileBits ff{};
    ff[0] = 255;
    const std::pair<std::string, TileBits> cases[] = {
        {"FULL", TileBits{}},  // not "full", and "U" is no digit
        {"ff", ff},
        {"", TileBits{}},
        {"+ff", ff},
        {"zz" + hex.substr(2),
         [&] {
             TileBits b = some;
             b[0] = 0;
             return b;
         }()},
        {hex + "ffff", some},  // past 1,024 characters: ignored
        {std::string(16, 'f') + "1",
         [] {
             TileBits b{};
             b[0] = ~uint64_t{0};
             b[1] = 1;
             return b;
         }()},
    };
    for (const auto& [text, bits] : cases)
        EXPECT_EQ(decode_tile_bits(text), bits) << text.substr(0, 40);
}

TEST(ExploredMap, TileBitsAnySeesEveryCell) {
    TileBits bits{};
    EXPECT_FALSE(tile_bits_any(bits));
    for (const auto& [word, bit] : {std::pair{0, 0}, std::pair{31, 17}, std::pair{63, 63}}) {
        bits = {};
        bits[word] = uint64_t{1} << bit;
        EXPECT_TRUE(tile_bits_any(bits)) << word << "/" << bit;
    }
}

TEST(ExploredMap, SnapshotAndRestore) {
    world::register_world_kind(kIslandsSeed, world::WorldKind::Islands);
    MapState empty(kIslandsSeed);
    EXPECT_EQ(j::to_compact(map_state_snapshot(empty)), "{}");

    MapState state(kIslandsSeed);
    state.tiles[{5, 1}].fill(~uint64_t{0});
    state.tiles[{-3, 1}][2] = 4;
    state.tiles[{9, -2}][0] = 1;
    state.tiles[{0, 0}] = TileBits{};  // all clear: not saved
    state.markers = {{1.0f, 2.0f, "home", ""}, {3.0f, 4.0f, "star", "Ascension shrine"}};
    state.route = std::array<float, 2>{5.0f, 6.0f};
    const MapSave save = map_state_snapshot(state);
    ASSERT_EQ(save.tiles.size(), 3u);
    EXPECT_EQ((std::pair{save.tiles[0].x, save.tiles[0].z}), (std::pair{9, -2}));
    EXPECT_EQ((std::pair{save.tiles[1].x, save.tiles[1].z}), (std::pair{-3, 1}));
    EXPECT_EQ(save.tiles[2].bits, "full");
    const std::string text = j::to_compact(save);
    EXPECT_NE(text.find(R"({"x":1.0,"z":2.0,"icon":"home"})"), std::string::npos);

    MapSave read = *j::from_text<MapSave>(text);
    read.tiles.push_back({9, -2, "ff"});  // a later entry with the same key wins
    MapState restored(kIslandsSeed);
    restored.last_reveal = LastReveal{};
    map_state_restore(restored, read);
    EXPECT_EQ(restored.tiles.size(), 3u);
    EXPECT_EQ(restored.tiles.at({9, -2})[0], 255u);
    EXPECT_EQ(restored.revisions.at({5, 1}), 1u);
    EXPECT_FALSE(restored.last_reveal);
    EXPECT_EQ(restored.markers, state.markers);
    EXPECT_EQ(restored.route, state.route);

    MapSave bad_route;
    bad_route.route = std::array<float, 2>{NAN, 1.0f};
    map_state_restore(restored, bad_route);
    EXPECT_FALSE(restored.route);
    EXPECT_FALSE(j::from_text<TileSave>(R"({"x": 1, "z": 2})"));
    EXPECT_FALSE(j::from_text<Marker>(R"({"x": 1, "z": 2})"));
}

std::string test_landmark_name(uint8_t kind) {
    return "L" + std::to_string(kind);
}

TEST(LandmarkDiscovery, ALandmarkNearIsMarkedOnce) {
    ASSERT_TRUE(world::extreme_relief_allowed(kBiomesSeed));
    const auto& features = world::extreme_relief_layout(kBiomesSeed).features;
    ASSERT_FALSE(features.empty());
    const world::ExtremeFeature& f = features[0];
    const auto kind = static_cast<uint8_t>(f.kind);
    const std::string name = test_landmark_name(kind);

    // Just inside 2·radius + 2.2·r of the centre: sighted, marked at the centre, surveyed.
    const float r = 150.0f;
    const float reach = 2.0f * f.radius + 2.2f * r;
    MapState state(kBiomesSeed);
    update_map_survey(state, f.centre_x + reach - 1.0f, 70.0f, f.centre_z, r);
    const auto player_reveal = state.last_reveal;
    EXPECT_EQ(discover_landmarks(state, f.centre_x + reach - 1.0f, 70.0f, f.centre_z, r, &test_landmark_name),
              std::vector<std::string>{name});
    ASSERT_FALSE(state.markers.empty());
    EXPECT_EQ(state.markers[0], (Marker{f.centre_x, f.centre_z, std::string(landmark_icon(kind)), name}));
    EXPECT_TRUE(is_cell_explored(state, static_cast<int32_t>(std::floor(f.centre_x / 2.0f)),
                                 static_cast<int32_t>(std::floor(f.centre_z / 2.0f))));
    // The player's own reveal is not held back by the landmark's.
    EXPECT_EQ(state.last_reveal->x, player_reveal->x);

    // 10 m on: not looked at again; far off and back: known by its marker.
    EXPECT_TRUE(
        discover_landmarks(state, f.centre_x + reach - 11.0f, 70.0f, f.centre_z, r, &test_landmark_name)
            .empty());
    EXPECT_TRUE(
        discover_landmarks(state, f.centre_x, 70.0f, f.centre_z + 1e6f, r, &test_landmark_name).empty());
    const auto back = discover_landmarks(state, f.centre_x, 70.0f, f.centre_z, r, &test_landmark_name);
    EXPECT_EQ(std::count(back.begin(), back.end(), name), 0);
    EXPECT_EQ(std::count_if(state.markers.begin(), state.markers.end(),
                            [&](const Marker& m) { return m.label == name; }),
              1);

    // Just outside the reach: not sighted.
    MapState far(kBiomesSeed);
    const auto beyond =
        discover_landmarks(far, f.centre_x + reach + 1.0f, 70.0f, f.centre_z, r, &test_landmark_name);
    EXPECT_EQ(std::count(beyond.begin(), beyond.end(), name), 0);

    // A player's marker with the landmark's icon within half its radius keeps it unsighted.
    MapState marked(kBiomesSeed);
    marked.markers.push_back(
        {f.centre_x + 0.4f * f.radius, f.centre_z, std::string(landmark_icon(kind)), "mine"});
    const auto seen = discover_landmarks(marked, f.centre_x, 70.0f, f.centre_z, r, &test_landmark_name);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), name), 0);
}

TEST(LandmarkDiscovery, OnlyBiomesWorldsHaveLandmarks) {
    world::register_world_kind(kIslandsSeed, world::WorldKind::Islands);
    MapState state(kIslandsSeed);
    EXPECT_TRUE(discover_landmarks(state, 0.0f, 70.0f, 0.0f, 640.0f, &test_landmark_name).empty());
    ASSERT_TRUE(state.landmark_check);  // the check moves all the same
    EXPECT_EQ(*state.landmark_check, (std::pair<float, float>{0.0f, 0.0f}));
    EXPECT_TRUE(state.markers.empty());
}

}  // namespace
}  // namespace mf::save
