// The craft layouts: the box operations the build is written in, the procedural hulls, engines and
// surface detail, the interiors, the landing gear and the finished record with its grid, and the
// shared per-type cache.
#include "game/spacecraft/layout/craft_build.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "base/hash.h"
#include "diag/timing.h"
#include "game/records/catalogues/craft_catalog.h"
#include "game/spacecraft/layout/craft_layout.h"

namespace mf::game {
namespace {
namespace craft_build_cases {

template <class T>
uint64_t mix(uint64_t h, const T& v) {
    return base::fnv1a64(std::as_bytes(std::span(&v, 1)), h);
}

// Every part in order, and everything the build derives from them.
uint64_t layout_hash(const CraftLayout& l) {
    uint64_t h = base::kFnvOffset;
    for (const LayoutPart& p : l.parts) {
        h = mix(h, p.kind);
        h = mix(h, p.index);
        h = mix(h, p.min);
        h = mix(h, p.max);
        h = mix(h, p.colour);
        h = mix(h, p.solid);
        h = mix(h, p.finish);
    }
    for (const DoorSpot& d : l.doors)
        h = mix(mix(h, d.centre), d.span);
    for (const Nozzle& n : l.engines)
        h = mix(mix(h, n.face), n.radius);
    for (const glm::vec3 p : l.feet)
        h = mix(h, p);
    for (const glm::vec3 p : l.lights)
        h = mix(h, p);
    for (const LayoutBox& b : l.walk_boxes)
        h = mix(mix(h, b.min), b.max);
    for (const glm::vec3 p : l.corners)
        h = mix(h, p);
    for (const LayoutBox& b : l.rooms)
        h = mix(mix(h, b.min), b.max);
    for (const uint32_t i : l.large_parts)
        h = mix(h, i);
    for (const auto& [cell, list] : l.grid)
        for (const uint32_t i : list)
            h = mix(mix(h, cell), i);
    if (l.ramp) h = mix(mix(mix(h, l.ramp->open_min), l.ramp->open_max), l.ramp->foot);
    h = mix(mix(mix(mix(h, l.seat), l.eye), l.console), l.exit);
    h = mix(mix(mix(h, l.bounds_min), l.bounds_max), l.radius);
    return mix(h, l.gear_height);
}

CraftEntry entry(HullForm form, InteriorKind interior, float length, float beam, float height) {
    CraftEntry e;
    e.id = "test";
    e.name = "Test craft";
    e.craft_class = CraftClass::Frigate;
    e.form = form;
    e.interior = interior;
    e.length = length;
    e.beam = beam;
    e.height = height;
    e.hull = {0.5f, 0.5f, 0.55f};
    e.accent = {0.8f, 0.4f, 0.1f};
    e.glow = {0.3f, 0.9f, 1.0f};
    e.seed = 4242;
    e.engines = 2;
    e.greeble = 0.5f;
    return e;
}

size_t count_kind(const CraftLayout& l, PartKind kind) {
    return static_cast<size_t>(
        std::count_if(l.parts.begin(), l.parts.end(), [&](const LayoutPart& p) { return p.kind == kind; }));
}

// Golden hashes of the 112 types, recorded from our own build (the 94 types with a model from
// their collider boxes): a change in any part of any type shows here.
constexpr std::array<uint64_t, 112> kGolden = {
    0x40a5eaa1cda139a0ull, 0x663a6ed5f13df052ull, 0x66609b9ee2d70100ull, 0xf39d6171bf87901eull,
    0xbc5608e7f71f1522ull, 0xf4ee1961a18ab128ull, 0xca74785dc8917cd9ull, 0x8ce9bc87d4bdad6dull,
    0x292668d32ec07d7dull, 0xeb1126511cac28cbull, 0xac716417c6c0fda3ull, 0x073cff4fccc8a45bull,
    0x785facb266ebf629ull, 0x3c2a849f5152bc39ull, 0xc03d3f22118043d4ull, 0x4cfa25cd25ee5dd0ull,
    0x37c29872d801812full, 0xcd4b7d66f70a1508ull, 0xb09433e2287b2e60ull, 0x313dee0039abfc2dull,
    0x0405255e8ce842cdull, 0xaba554b784d5579cull, 0x455a1f476653280cull, 0x55f69be7e5287535ull,
    0xba7071f9ce7475beull, 0xefc0356d2735934aull, 0xcecd2fff37b628f9ull, 0x26e2410b375bad5eull,
    0xecd46661ff6c323dull, 0xa2822cdeba0c9703ull, 0x4dce13daa7657fa5ull, 0xf76a23c0aa21c048ull,
    0x3e5dc3e3efa631f5ull, 0x541a938c0c69c79full, 0x524d5e954acc7313ull, 0x4ca41cb33cdc084bull,
    0x12896ff0b62693d5ull, 0x200ad6be9e32eccdull, 0xfe141bc12c29fd03ull, 0x2e24260dd906f998ull,
    0x9ec77370fb219762ull, 0x390d029f7976cd94ull, 0x49e190ffa9502f89ull, 0xb03f15dd20a4719aull,
    0x47300ad8d9da079dull, 0x5645b6a7fe2cbffbull, 0x25b53ba3c493e40full, 0xf7689e1c27db264cull,
    0xbe451cb39985fbc2ull, 0xae3a3c542b78f42bull, 0x06fe38b8855beef7ull, 0xe119b8af5a07e94eull,
    0xdda9beee4c853684ull, 0xdefc36c494713db2ull, 0xbb7db87ec365bf82ull, 0x42adc5065ba9af3eull,
    0x278becbf851a03faull, 0x36cf4c1af6bb879aull, 0x94ce97761301543eull, 0x6abfd1300342fd9full,
    0xae37278798ec2a2dull, 0xe5607e4485214215ull, 0xf4ae6aa0834e6cb3ull, 0xaf40216f6cc2a119ull,
    0x0554b3d4a8896005ull, 0x97e3801b5e54103dull, 0x32afedb42628345eull, 0x19dd47ba6892e54aull,
    0xfe6ade6a4a6a29fcull, 0x135e44b2c42e661dull, 0x85a5c0f0db088659ull, 0x59d6fa5363c42b3aull,
    0x40393ae4fecabf31ull, 0xe0a4efd914d7db3full, 0xb0435ba9a1dc4f77ull, 0x2c75f41e8d4c0e5bull,
    0xf820a280b7e65ee3ull, 0xa5491b9dbfdd9b91ull, 0xf05c7ff119596d77ull, 0xe6296ecfe1239e58ull,
    0x4c580764b235968aull, 0x78670592242bb7f8ull, 0x42f429c159953abcull, 0x0a1920dc2802f5e2ull,
    0xcd21f72fbd36766full, 0xecbb93b64e5ddcd2ull, 0x124028a7f0da2a39ull, 0x71f6995c61baa687ull,
    0x72bae62995b752abull, 0xb777215af94a2789ull, 0xa87fff44ed4160a3ull, 0x1ab24a09f457c5d1ull,
    0xe8dca59f573d1c33ull, 0xcb3d9e091d90b991ull, 0x0c874f6bbdbc7316ull, 0x2741a7518168944aull,
    0xbf119122277c0cb4ull, 0x6cf125439c0dfa4cull, 0x5448b7f55c724f3eull, 0xbcb0fb3702757a19ull,
    0xfe59db113562f79eull, 0x788645d455427c07ull, 0x03677d4d67a2e647ull, 0xbda8d4a826d14a4eull,
    0xb46605069658836aull, 0xc18722666c2f98b0ull, 0x204437f9211e6dbeull, 0x8caf7f71e86dc9bfull,
    0xc677408159234db7ull, 0x42ecdb5a3c4d4635ull, 0xfcbd732ae286d1c0ull, 0x7b21f610d14008b8ull,
};

TEST(CraftLayout, EveryTypeBuildsTheSamePartsInTheSameOrder) {
    const auto& catalog = load_spacecraft_catalog();
    ASSERT_EQ(catalog.size(), kGolden.size());
    std::string table;
    for (size_t i = 0; i < catalog.size(); ++i) {
        const CraftLayout a = build_craft_layout(i), b = build_craft_layout(i);
        const uint64_t h = layout_hash(a);
        EXPECT_EQ(h, layout_hash(b)) << catalog[i].id;
        EXPECT_EQ(h, kGolden[i]) << catalog[i].id;
        table += fmt::format("0x{:016x}ull, ", h);
        // Every type has a hull, a seat and a way to stand inside or on it.
        EXPECT_GT(count_kind(a, PartKind::Hull), 10u) << catalog[i].id;
        EXPECT_FALSE(a.engines.empty()) << catalog[i].id;
        EXPECT_GT(a.radius, 0.5f * catalog[i].length) << catalog[i].id;
        EXPECT_FALSE(a.corners.empty()) << catalog[i].id;
    }
    if (HasFailure()) std::printf("%s\n", table.c_str());
}

// A slice a two metres of length, from 6 up to 16.
TEST(CraftHull, SliceCountsFollowTheLength) {
    struct Case {
        float length;
        size_t slices;
    };
    for (const Case c : {Case{5.0f, 6}, Case{12.0f, 6}, Case{24.0f, 12}, Case{31.0f, 16}, Case{40.0f, 16},
                         Case{100.0f, 16}}) {
        CraftEntry e = entry(HullForm::Barge, InteriorKind::Cockpit, c.length, 6.0f, 4.0f);
        e.greeble = 0.0f;
        LayoutBuilder b;
        b.hull = e.hull;
        CraftLayout l;
        build_procedural_hull(b, e, l);
        size_t slices = 0;
        for (const LayoutPart& p : b.parts)
            if (p.kind == PartKind::Hull && std::abs(p.min.y - 0.08f * 4.0f) < 1e-5f &&
                std::abs(p.max.y - 0.32f * 4.0f) < 1e-5f)
                ++slices;
        EXPECT_EQ(slices, c.slices) << c.length;
    }
}

// Engines sit in columns and rows on the rear faces: up to three in a row, then two rows or more.
TEST(CraftHull, EngineGridsOnTheRearFace) {
    struct Case {
        uint32_t engines;
        size_t columns, rows;
    };
    for (const Case c : {Case{0, 1, 1}, Case{1, 1, 1}, Case{2, 2, 1}, Case{3, 3, 1}, Case{4, 2, 2},
                         Case{5, 2, 3}, Case{6, 3, 2}}) {
        CraftEntry e = entry(HullForm::Hammer, InteriorKind::Cockpit, 60.0f, 30.0f, 12.0f);
        e.engines = c.engines;
        LayoutBuilder b;
        CraftLayout l;
        build_procedural_hull(b, e, l);
        ASSERT_EQ(l.engines.size(), std::max<size_t>(c.engines, 1)) << c.engines;
        std::set<float> xs, ys;
        for (const Nozzle& n : l.engines) {
            xs.insert(n.face.x);
            ys.insert(n.face.y);
            EXPECT_NEAR(n.face.z, 30.0f + n.radius, 1e-4f) << "the stern ends at +L/2";
        }
        EXPECT_EQ(xs.size(), c.engines == 5 ? 2u : c.columns) << c.engines;
        EXPECT_EQ(ys.size(), c.rows) << c.engines;
        EXPECT_EQ(count_kind(l, PartKind::EngineGlow), 0u) << "parts stay in the builder";
        EXPECT_EQ(static_cast<size_t>(std::count_if(b.parts.begin(), b.parts.end(),
                                                    [](const LayoutPart& p) {
                                                        return p.kind == PartKind::EngineGlow &&
                                                               p.solid == 0 && p.finish == kFinishGlow;
                                                    })),
                  l.engines.size());
    }
    // A tiny craft's nozzles keep their least size.
    CraftEntry tiny = entry(HullForm::Dart, InteriorKind::Cockpit, 2.0f, 0.6f, 0.5f);
    tiny.engines = 6;
    LayoutBuilder b;
    CraftLayout l;
    build_procedural_hull(b, tiny, l);
    for (const Nozzle& n : l.engines)
        EXPECT_FLOAT_EQ(n.radius, 0.25f);
}

// Greebles grow with the length and the density, never past 160; small crafts have no windows
// and no mast.
TEST(CraftHull, SurfaceDetailByLengthAndDensity) {
    auto detail = [](float length, float greeble) {
        CraftEntry e = entry(HullForm::Wedge, InteriorKind::Cockpit, length, 0.4f * length, 0.2f * length);
        e.greeble = greeble;
        LayoutBuilder b;
        CraftLayout l;
        build_procedural_hull(b, e, l);
        struct Count {
            size_t parts, glowing;
        } c{b.parts.size(), 0};
        for (const LayoutPart& p : b.parts)
            if (p.kind == PartKind::Hull && p.finish == kFinishGlow) ++c.glowing;
        return c;
    };
    const auto bare = detail(30.0f, 0.0f), dense = detail(30.0f, 1.0f);
    EXPECT_EQ(dense.parts - bare.parts, static_cast<size_t>(std::floor(3.0f * std::sqrt(30.0f) + 8.0f)));
    const auto huge_bare = detail(160.0f, 0.0f), huge = detail(160.0f, 20.0f);
    EXPECT_EQ(huge.parts - huge_bare.parts, 160u);
    // The beacon is the one glowing hull part below 40 m; windows come beyond.
    EXPECT_EQ(detail(25.0f, 0.5f).glowing, 0u);
    EXPECT_EQ(detail(25.5f, 0.5f).glowing, 1u);
    EXPECT_EQ(detail(40.0f, 0.5f).glowing, 1u);
    EXPECT_GT(detail(40.5f, 0.5f).glowing, 1u);
}

TEST(CraftBoxes, HullBoxesAndCarving) {
    LayoutBuilder b;
    b.state = 99;
    b.hull = glm::vec3(1.0f);
    add_hull_box(b, {1, 0, 0}, {0, 1, 1});
    ASSERT_EQ(b.parts.size(), 1u);
    EXPECT_EQ(b.parts[0].min, glm::vec3(0.0f));
    EXPECT_EQ(b.parts[0].max, glm::vec3(1.0f));
    // A thin box takes its draw though it is dropped.
    LayoutBuilder thin = b, thick = b;
    add_hull_box(thin, {0, 0, 0}, {2, 2, 0.004f});
    layout_draw(thick);
    add_hull_box(thin, {0, 0, 0}, {1, 1, 1});
    add_hull_box(thick, {0, 0, 0}, {1, 1, 1});
    ASSERT_EQ(thin.parts.size(), 2u);
    EXPECT_EQ(thin.parts[1].colour, thick.parts[1].colour);

    struct Case {
        const char* what;
        glm::vec3 lo, hi;
        std::vector<std::pair<glm::vec3, glm::vec3>> left;
    };
    const glm::vec3 o{0.0f}, one{1.0f};
    for (const Case& c : {
             Case{"covered", {-1, -1, -1}, {2, 2, 2}, {}},
             Case{"middle of x", {0.4f, 0, 0}, {0.6f, 1, 1}, {{o, {0.4f, 1, 1}}, {{0.6f, 0, 0}, one}}},
             Case{"touching", {1, 0, 0}, {2, 1, 1}, {{o, one}}},
             Case{"a sliver", {0.015f, -1, -1}, {2, 2, 2}, {}},
             Case{"corner",
                  {0.5f, 0.5f, 0.5f},
                  {2, 2, 2},
                  {{o, {0.5f, 1, 1}}, {{0.5f, 0, 0}, {1, 0.5f, 1}}, {{0.5f, 0.5f, 0}, {1, 1, 0.5f}}}},
         }) {
        LayoutBuilder cut;
        add_craft_box(cut, PartKind::Fixture, o, one, one, 1, kFinishPlain);
        add_craft_box(cut, PartKind::Hull, o, one, one, 1, kFinishPlain);
        carve_box(cut, c.lo, c.hi, PartKind::Fixture);
        ASSERT_EQ(cut.parts.size(), c.left.size() + 1) << c.what;
        for (size_t i = 0; i < c.left.size(); ++i) {
            EXPECT_EQ(cut.parts[i].min, c.left[i].first) << c.what << " " << i;
            EXPECT_EQ(cut.parts[i].max, c.left[i].second) << c.what << " " << i;
        }
        EXPECT_EQ(cut.parts.back().kind, PartKind::Hull) << "the hull is not of the filter";
        EXPECT_EQ(cut.parts.back().max, one);
    }
    // A door entry carves only its own door's leaf; two entries carve both kinds.
    LayoutBuilder doors;
    for (uint16_t i = 0; i < 2; ++i) {
        add_craft_box(doors, PartKind::Door, o, one, one, 1, kFinishPlain);
        doors.parts.back().index = i;
    }
    add_craft_box(doors, PartKind::Hull, o, one, one, 1, kFinishPlain);
    carve_box(doors, o, one, {CarveEntry{PartKind::Door, 1}, CarveEntry{PartKind::Hull, 0}}, 1);
    ASSERT_EQ(doors.parts.size(), 2u);
    EXPECT_EQ(doors.parts[0].index, 0);
    carve_box(doors, o, one, {CarveEntry{PartKind::Door, 1}, CarveEntry{PartKind::Hull, 0}}, 2);
    ASSERT_EQ(doors.parts.size(), 1u);
    EXPECT_EQ(doors.parts[0].kind, PartKind::Door);
}

// Gear under crafts that land: its height from the hull's height, none for the big classes or
// past 360 m.
TEST(CraftLayout, LandingGearByClassLengthAndHeight) {
    struct Case {
        CraftClass craft_class;
        float length, height, gear;
    };
    for (const Case c :
         {Case{CraftClass::Frigate, 20.0f, 3.0f, 0.6f}, Case{CraftClass::Frigate, 60.0f, 40.0f, 3.5f},
          Case{CraftClass::Frigate, 50.0f, 10.0f, 1.2f}, Case{CraftClass::Frigate, 360.0f, 30.0f, 3.5f},
          Case{CraftClass::Frigate, 360.1f, 30.0f, 0.0f}, Case{CraftClass::Carrier, 100.0f, 30.0f, 0.0f},
          Case{CraftClass::Mothership, 100.0f, 30.0f, 0.0f}}) {
        CraftEntry e = entry(HullForm::Brick, InteriorKind::Decks, c.length, 0.4f * c.length, c.height);
        e.craft_class = c.craft_class;
        const CraftLayout l = build_craft_layout(e, nullptr);
        EXPECT_NEAR(l.gear_height, c.gear, 1e-5f) << c.length << " " << c.height;
        EXPECT_EQ(l.feet.size(), c.gear > 0.0f ? 3u : 0u);
        EXPECT_EQ(count_kind(l, PartKind::Gear), c.gear > 0.0f ? 6u : 0u);
        for (const glm::vec3 f : l.feet)
            EXPECT_FLOAT_EQ(f.y, -c.gear);
        for (const LayoutPart& p : l.parts)
            if (p.kind == PartKind::Gear) EXPECT_EQ(p.solid, 0);
        // Gear and ramp steps stay out of the bounds.
        EXPECT_GE(l.bounds_min.y, -0.3f);
    }
}

// Decks by height: one up to about 10 m, two at 12.76 m, never more than four.
TEST(CraftInterior, DeckCountsAndTheDeckBlock) {
    struct Case {
        float height;
        int decks;
    };
    for (const Case c : {Case{5.0f, 1}, Case{9.69f, 1}, Case{12.76f, 2}, Case{20.0f, 3}, Case{400.0f, 4}}) {
        const CraftLayout l =
            build_craft_layout(entry(HullForm::Wedge, InteriorKind::Decks, 80.0f, 30.0f, c.height), nullptr);
        ASSERT_FALSE(l.rooms.empty());
        const float block = l.rooms[0].max.y - l.rooms[0].min.y;
        EXPECT_NEAR((block + 0.3f) / 3.4f, static_cast<float>(c.decks), 1e-4f) << c.height;
        EXPECT_NEAR(l.rooms[0].min.y, std::max(0.12f * c.height, 0.8f), 1e-5f);
        ASSERT_TRUE(l.ramp) << "a deck block boards by its ramp";
        EXPECT_NEAR(l.exit.z, l.ramp->open_min.z - 1.2f, 1e-4f);
        EXPECT_NEAR(l.seat.y, l.rooms[0].min.y + 3.4f * static_cast<float>(c.decks - 1), 1e-4f)
            << "bridge on top";
    }
    // The catalogue's own types at the edges: ironback (9.69 m once loaded) one deck, longhaul
    // (12.76 m) two.
    for (const auto& [id, decks] : {std::pair{"ironback", 1}, std::pair{"longhaul", 2}}) {
        const auto kind = spacecraft_index_by_word(id);
        ASSERT_TRUE(kind) << id;
        const CraftLayout& l = layout_of(*kind);
        ASSERT_FALSE(l.rooms.empty());
        EXPECT_NEAR((l.rooms[0].max.y - l.rooms[0].min.y + 0.3f) / 3.4f, static_cast<float>(decks), 1e-4f)
            << id;
    }
    // Narrower than 5 m in half width: no corridor, so the bulkhead's is the only door; wider
    // blocks get a door for every room along the corridor.
    const CraftLayout narrow =
        build_craft_layout(entry(HullForm::Wedge, InteriorKind::Decks, 40.0f, 12.0f, 8.0f), nullptr);
    EXPECT_EQ(narrow.doors.size(), 1u);
    const CraftLayout wide =
        build_craft_layout(entry(HullForm::Wedge, InteriorKind::Decks, 80.0f, 30.0f, 8.0f), nullptr);
    EXPECT_GT(wide.doors.size(), 4u);
    for (size_t i = 1; i < wide.doors.size(); ++i)
        EXPECT_FLOAT_EQ(std::abs(wide.doors[i].centre.x), 1.4f);
    for (const LayoutPart& p : wide.parts)
        if (p.kind == PartKind::Door) EXPECT_LT(p.index, wide.doors.size());
}

TEST(CraftInterior, CabinCockpitAndHangar) {
    // A cabin of height 4.6: floor 0.644, 2.9 high, a ramp of four steps down to the gear's 0.6,
    // benches ending 0.3 before it.
    CraftEntry ferry = entry(HullForm::Brick, InteriorKind::Cabin, 12.6f, 5.19f, 4.6f);
    ferry.craft_class = CraftClass::Shuttle;
    const CraftLayout cabin = build_craft_layout(ferry, nullptr);
    ASSERT_EQ(cabin.rooms.size(), 1u);
    EXPECT_NEAR(cabin.rooms[0].min.y, 0.644f, 1e-5f);
    EXPECT_NEAR(cabin.rooms[0].max.y - cabin.rooms[0].min.y, 2.9f, 1e-5f);
    EXPECT_FLOAT_EQ(cabin.gear_height, 0.6f);
    EXPECT_EQ(count_kind(cabin, PartKind::RampStep), 4u);
    EXPECT_EQ(count_kind(cabin, PartKind::RampDoor), 1u);
    ASSERT_TRUE(cabin.ramp);
    EXPECT_FLOAT_EQ(cabin.ramp->foot.y, -0.6f);
    int benches = 0;
    for (const LayoutPart& p : cabin.parts)
        if (p.kind == PartKind::Fixture && p.colour == glm::vec3(0.4f, 0.42f, 0.45f)) {
            ++benches;
            EXPECT_NEAR(p.max.z, cabin.ramp->open_min.z - 0.3f, 1e-4f);
        }
    EXPECT_EQ(benches, 2);
    EXPECT_NEAR(cabin.exit.z, cabin.ramp->open_min.z - 1.0f, 1e-4f);

    const CraftLayout cockpit =
        build_craft_layout(entry(HullForm::Dart, InteriorKind::Cockpit, 8.0f, 6.0f, 2.5f), nullptr);
    EXPECT_TRUE(cockpit.rooms.empty());
    EXPECT_TRUE(cockpit.doors.empty());
    EXPECT_TRUE(cockpit.lights.empty());
    EXPECT_FALSE(cockpit.ramp);
    EXPECT_EQ(cockpit.exit, cockpit.seat);
    for (const LayoutBox& w : cockpit.walk_boxes)
        EXPECT_GT(w.max.y - w.min.y, 2.6f) << "only hull tops to stand on";

    CraftEntry big = entry(HullForm::Brick, InteriorKind::Hangar, 150.0f, 80.0f, 40.0f);
    big.craft_class = CraftClass::Carrier;
    const CraftLayout hangar = build_craft_layout(big, nullptr);
    EXPECT_FALSE(hangar.ramp);
    ASSERT_TRUE(hangar.hangar_bay);
    EXPECT_NEAR(hangar.exit.z, hangar.hangar_bay->min.z + 4.0f, 1e-4f);
    EXPECT_NEAR(hangar.exit.y, hangar.hangar_bay->min.y + 0.02f, 1e-4f);
    EXPECT_GE(hangar.rooms.size(), 2u) << "the bay and the crew block";
    EXPECT_LT(hangar.seat.z, hangar.hangar_bay->min.z) << "the bridge is in the crew block ahead";
}

// A type with a collider model takes its boxes scaled to the catalogue length, its engines on the
// model's rear, and no walk boxes on its hull tops.
TEST(CraftLayout, AColliderModelGivesTheHull) {
    CraftModel m;
    m.ship = "test";
    m.model = "craft-test";
    m.min = {-2.0f, 0.5f, -3.0f};
    m.max = {2.0f, 2.5f, 3.0f};
    m.boxes = {{-2, 0.5f, -3, 2, 1.5f, 3}, {-1, 1.5f, -2, 1, 2.5f, 1}, {0, 1, 0, 0.001f, 2, 1}};
    CraftEntry e = entry(HullForm::Dart, InteriorKind::Cockpit, 12.0f, 99.0f, 99.0f);
    struct Case {
        uint32_t engines;
        std::vector<float> xs;
    };
    for (const Case& c : {Case{0, {0.0f}}, Case{1, {0.0f}}, Case{3, {-1.44f, 0.0f, 1.44f}}}) {
        e.engines = c.engines;
        const CraftLayout l = build_craft_layout(e, &m);
        EXPECT_EQ(l.model, &m);
        EXPECT_FLOAT_EQ(l.model_scale, 2.0f);
        EXPECT_EQ(l.model_offset, glm::vec3(0.0f, -1.0f, 0.0f));
        ASSERT_GE(l.parts.size(), 2u);
        EXPECT_EQ(l.parts[0].min, glm::vec3(-4.0f, 0.0f, -6.0f));
        EXPECT_EQ(l.parts[0].max, glm::vec3(4.0f, 2.0f, 6.0f));
        EXPECT_EQ(l.parts[0].finish, kFinishModel);
        EXPECT_EQ(l.parts[0].colour, e.hull) << "model boxes are not shaded";
        for (const LayoutPart& p : l.parts)
            if (p.finish == kFinishModel)
                EXPECT_GT(p.max.x - p.min.x, 0.01f) << "too thin once scaled: skipped";
        ASSERT_EQ(l.engines.size(), c.xs.size());
        for (size_t i = 0; i < c.xs.size(); ++i) {
            EXPECT_NEAR(l.engines[i].face.x, c.xs[i], 1e-5f);
            EXPECT_FLOAT_EQ(l.engines[i].face.y, 0.45f * 4.0f);
            EXPECT_FLOAT_EQ(l.engines[i].face.z, 6.0f);
            EXPECT_FLOAT_EQ(l.engines[i].radius, 0.32f);
        }
        EXPECT_FLOAT_EQ(l.gear_height, 0.6f) << "from the model's 4 m, not the catalogue's 99";
        EXPECT_TRUE(l.walk_boxes.empty());
    }
    // A flat model still scales (its z extent taken as 0.01).
    m.max.z = m.min.z;
    EXPECT_FLOAT_EQ(build_craft_layout(e, &m).model_scale, 1200.0f);
}

TEST(CraftLayout, TheGridFilesSolidPartsBy8mCells) {
    CraftLayout l;
    auto part = [&](glm::vec3 lo, glm::vec3 hi, uint8_t solid) {
        LayoutPart p;
        p.min = lo;
        p.max = hi;
        p.solid = solid;
        l.parts.push_back(p);
    };
    part({-8, 0, 1}, {0, 1, 2}, 1);
    part({0, 0, 0}, {48, 1, 1}, 1);
    part({0, 0, 0}, {48.5f, 1, 1}, 1);
    part({0, 0, 0}, {1, 1, 1}, 0);
    index_layout_parts(l);
    EXPECT_EQ(l.large_parts, std::vector<uint32_t>{2});
    using Cell = std::pair<int32_t, int32_t>;
    std::vector<Cell> cells;
    for (const auto& [cell, list] : l.grid)
        if (std::find(list.begin(), list.end(), 0u) != list.end()) cells.push_back(cell);
    EXPECT_EQ(cells, (std::vector<Cell>{{-1, 0}, {0, 0}}));
    EXPECT_EQ(l.grid.at({6, 0}), std::vector<uint32_t>{1}) << "exactly 48 wide stays in the grid";
}

TEST(CraftLayout, SharedLayoutsAreBuiltOnceAndTimed) {
    diag::start_frame_timing();
    const std::vector<CraftLayout> built = timed_craft_layouts();
    const auto timings = diag::frame_timings();
    diag::stop_frame_timing();
    ASSERT_TRUE(timings);
    EXPECT_TRUE(timings->contains("ms_layout_build"));
    const CraftLayout& a = layout_of(3);
    EXPECT_EQ(&layout_of(3), &a);
    EXPECT_EQ(&layout_of(5000), &layout_of(111));
    EXPECT_EQ(layout_hash(a), layout_hash(build_craft_layout(3)));
    // The shared table holds every type in catalogue order.
    ASSERT_EQ(built.size(), 112u);
    for (uint64_t kind = 0; kind < built.size(); ++kind)
        EXPECT_EQ(layout_hash(layout_of(kind)), layout_hash(built[kind])) << kind;
}

}  // namespace craft_build_cases
}  // namespace
}  // namespace mf::game
