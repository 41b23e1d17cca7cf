// The craft layouts: the box operations the build is written in, the procedural hulls, engines and
// surface detail, the interiors, the landing gear and the finished record with its grid, and the
// shared per-type cache.
#include "game/spacecraft/craft_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "base/hash.h"
#include "diag/timing.h"
#include "game/spacecraft/craft_catalog.h"
#include "game/spacecraft/craft_layout.h"

namespace mf::game {
namespace {
namespace craft_build_cases {

template <class T>
uint64_t mix(uint64_t h, const T& v) {
    return base::fnv1a64(std::as_bytes(std::span(&v, 1)), h);
}

// Every part in order, and the points the interior and the gear leave.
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
    h = mix(mix(mix(mix(h, l.seat), l.eye), l.console), l.exit);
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

// Golden hashes of the 112 types, recorded from our own build: a change in any part of any type
// shows here.
constexpr std::array<uint64_t, 112> kGolden = {
    0xed7c101b3b4081b6ull, 0x4f68c465bdc757bfull, 0x7bfee0ec76ac9531ull, 0x1ab80ee621c1cee0ull,
    0xb713572e0ae7c439ull, 0x70dc340f3435a573ull, 0x0a728278d5ff36acull, 0x29cc53376f0956a3ull,
    0x2579499d3902d70full, 0xdd502f911fd44d65ull, 0xf5fa5230704fa0c9ull, 0x001bfec1cf514a56ull,
    0x080e125f6fdeb002ull, 0x3e4cb78231a1bcd9ull, 0xa8ba4390c66aa116ull, 0xbc84b2c3323b3794ull,
    0x0676ff470760a0bbull, 0x6f4595f341812940ull, 0x01ee5afe9ca219d8ull, 0x6a4eb820113ba5e8ull,
    0x40f348228cc1eb34ull, 0x8eaee6acf26a2549ull, 0x4c2f708276791a73ull, 0x8ea2d143d0a0ea65ull,
    0x813f88ec7e758703ull, 0xa7eb48b02a538d5bull, 0xd9bd4813d2840111ull, 0xdd38f41b170c74e0ull,
    0x82d19753aee2ec9full, 0x9b5e70c59e1ae1b2ull, 0x969a05d22613b549ull, 0xe5c06ca608d82b59ull,
    0x81d970ce7bf822c8ull, 0x760fcd9ac68828f1ull, 0xc79f13f63ea92f9aull, 0x902e41a7d8531677ull,
    0x318c6a39faf908baull, 0xb4a306464363e2cdull, 0x0a62f5b390bfc616ull, 0x1bf9deef8814eacdull,
    0x622b8da2a3473ac3ull, 0x43e17055ccae45fdull, 0xcaa8ac5e83e91a65ull, 0x26e7b016bc641502ull,
    0x252e94c6d058b4ecull, 0x80d0543eeceed17cull, 0xb9dde88105d40794ull, 0xa5d0d281819adb38ull,
    0x9d4507a13ae5a4c4ull, 0x3a57a9613bc2f63dull, 0x92fd21fe094e1ab9ull, 0x7dd7d0a9afd12d3full,
    0xa67a6f8909d7bcb9ull, 0xf10b8aa1531298b7ull, 0xc8c6af11619f36acull, 0x8c015ef39fa71589ull,
    0x33295c2b55c99e03ull, 0xe7b89990606d1877ull, 0xb7c648373501dde9ull, 0xdf86b5d1f5b1ee13ull,
    0x9a26c46d080068f3ull, 0xf9f24df57d59e59cull, 0xcfa88bd7dbceda22ull, 0x6269db893bbcfaa2ull,
    0x45e28c027f7a80eaull, 0xb708d04a123c626full, 0x6b97b27f0e711613ull, 0x0cd646c5ef30e36full,
    0x0a2a1b8a744bce8cull, 0xf0efde5e5b57bffdull, 0xe29d1dd031274c85ull, 0xb4f7f8fe488e3a4bull,
    0x4e7801359eb47d85ull, 0x0ba0c9cdcbbd2f25ull, 0x8d903dee71185c5full, 0x8b5f07cc8dc2d037ull,
    0x745c3366f157e46eull, 0xd737bdf4454f7cb8ull, 0x974ca4fe96d49126ull, 0x4084f1ea429e4786ull,
    0x0d3df96d459c72d8ull, 0xb7acb81ecdea6123ull, 0xf98287f7d3afc772ull, 0x34dee23b28db300aull,
    0xe1a139c4d66b8af5ull, 0xc8081a038c0125c3ull, 0xdc42d19e0ea67fc9ull, 0x3c0538587fbb7358ull,
    0x0f7db7209f93800cull, 0xa3391b0766379331ull, 0x170001ff2d63c83bull, 0xc0f12f92b1724324ull,
    0x8c84b6b4fc6baf99ull, 0x2ca53cd5f7f00c64ull, 0x07fda410b5659e16ull, 0x99abdf0c18ed6a54ull,
    0xae70fd36bae1c95eull, 0x84098365831ac3fdull, 0x4942b27e96a2cefaull, 0xef5b1e732c2282d9ull,
    0xaf19a4c3f3142d6full, 0x90234060daf264aaull, 0x3f0ad69837ceb64cull, 0x4b434f6752e5226cull,
    0x8a5ebd6ce2d9c127ull, 0x1e8292be49bf721eull, 0x5197eb5e3c9a003dull, 0x6cc91eea89cecfe3ull,
    0x5d0299893fb0bed5ull, 0xa35215b82e95acc0ull, 0x2872a7b7ec8a3b0bull, 0x3eb6c97dba1f13d4ull,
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
    const CraftLayout& a = layout_of(3);
    const auto timings = diag::frame_timings();
    diag::stop_frame_timing();
    ASSERT_TRUE(timings);
    EXPECT_TRUE(timings->contains("ms_layout_build"));
    EXPECT_EQ(&layout_of(3), &a);
    EXPECT_EQ(&layout_of(5000), &layout_of(111));
    EXPECT_EQ(layout_hash(a), layout_hash(build_craft_layout(3)));
}

}  // namespace craft_build_cases
}  // namespace
}  // namespace mf::game
