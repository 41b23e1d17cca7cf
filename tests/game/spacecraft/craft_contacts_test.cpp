// A craft's step at its edges: the pull-up warning, a hull striking blocks, the Moon site's
// border, the landed engine idling and the finite checks of a loaded record.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/hash.h"
#include "game/core/events.h"
#include "game/records/catalogues/craft_catalog.h"
#include "game/records/saved/world_objects.h"
#include "game/records/text.h"
#include "game/spacecraft/flight/craft.h"
#include "game/spacecraft/flight/craft_wreckage.h"
#include "game/spacecraft/layout/craft_layout.h"
#include "game/spacecraft/play/craft_play.h"
#include "game/spacecraft/spacecraft_state.h"
#include "test_world.h"

namespace mf::game {
namespace {
namespace craft_contacts_cases {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using world::Block;

constexpr uint64_t kWasp = 0;
const glm::quat kLevel{1.0f, 0.0f, 0.0f, 0.0f};
constexpr float kDt = 1.0f / 60.0f;

CraftStepEvents step(std::vector<Craft>& crafts, const world::World& w, const CraftControls& in = {}) {
    CraftSolidCells cells;
    return tick_spacecraft(crafts, 0, w, cells, CraftSky{}, in, CraftOccupant{});
}

TEST(CraftWarnings, PullUpWhenFasterThan25AndABlockLiesTwoSecondsAhead) {
    // Flying nose first along −z over the test area; a stone slab stands where the craft will be
    // in two seconds at 30 m/s, another where it would be at 10 m/s.
    struct Case {
        float speed;
        bool slab;
        bool warned;
    };
    for (const Case c : {Case{30.0f, true, true}, Case{30.0f, false, false}, Case{10.0f, true, false}}) {
        world::World w = testing::make_test_world();
        const glm::vec3 at{kAreaX + 0.5f, kAreaY + 60.0f, kAreaZ + 45.5f};
        // Unpiloted, the craft slows by its acceleration × DT before the probe: aim the slab there.
        const float ahead = 2.0f * (c.speed - 55.0f / 60.0f) + c.speed / 60.0f;
        if (c.slab) {
            const int32_t z = static_cast<int32_t>(std::floor(at.z - ahead));
            fill(w, kAreaX - 2, kAreaX + 2, kAreaY + 58, kAreaY + 62, z - 1, z + 1, Block::Stone);
        }
        std::vector<Craft> crafts{new_craft(kWasp, at, kLevel)};
        crafts[0].velocity = {0.0f, 0.0f, -c.speed};
        const CraftStepEvents ev = step(crafts, w);
        EXPECT_EQ(ev.pull_up, c.warned) << c.speed << " " << c.slab;
        EXPECT_FALSE(ev.impact);
    }
}

TEST(CraftWarnings, AHullStrikeWearsItsSectionBySpeedOverTheSafeLandingSpeed) {
    // Flown into a stone wall, the section at the contact loses ((1 above 5 s) + (speed − s) × 0.02)
    // / D, with s the safe landing speed (6 for small craft, else √L × 0.3 + 4) and
    // D = max(0.6, (L / 10)^0.8): a wasp (fighter, 5.6 m) and a packhorse (freighter, 30.44 m).
    struct Case {
        uint64_t kind;
        float speed;
    };
    for (const Case c : {Case{0, 12.0f}, Case{39, 12.0f}, Case{39, 35.0f}}) {
        const CraftEntry& e = load_spacecraft_catalog().at(c.kind);
        const bool small = e.craft_class == CraftClass::Fighter || e.craft_class == CraftClass::Bomber ||
                           e.craft_class == CraftClass::Racer;
        const float safe = small ? 6.0f : std::sqrt(e.length) * 0.3f + 4.0f;
        const float d = std::max(0.6f, std::pow(e.length / 10.0f, 0.8f));
        world::World w = testing::make_test_world();
        const glm::vec3 at{kAreaX + 0.5f, kAreaY + 30.0f, kAreaZ + 20.5f};
        fill(w, kAreaX - 15, kAreaX + 15, kAreaY + 15, kAreaY + 45, kAreaZ - 20, kAreaZ - 18, Block::Stone);
        std::vector<Craft> crafts{new_craft(c.kind, at, kLevel)};
        std::optional<CraftImpact> hit;
        for (int t = 0; t < 600 && !hit; ++t) {
            crafts[0].velocity = {0.0f, 0.0f, -c.speed};
            hit = step(crafts, w).impact;
        }
        ASSERT_TRUE(hit) << c.kind << " " << c.speed;
        const float v = hit->speed;
        EXPECT_GT(v, c.speed - 1.0f);
        const float lost = 3.0f - (crafts[0].sections[0] + crafts[0].sections[1] + crafts[0].sections[2]);
        const float loss = ((v > 5.0f * safe ? 1.0f : 0.0f) + (v - safe) * 0.02f) / d;
        ASSERT_LT(loss, 1.0f);
        EXPECT_NEAR(lost, loss, 1e-5f) << c.kind << " " << c.speed;
        EXPECT_NEAR(crafts[0].hit_cooldown, 0.6f, 1e-6f);
        EXPECT_EQ(crafts[0].hit_flash, 1.0f);
    }
}

TEST(CraftWarnings, TheMoonSiteIsACylinderOf1301AroundTheSkySite) {
    struct Case {
        glm::vec3 p;
        bool moon;
    };
    const Case cases[] = {{{2600.0f, 6000.0f, -3400.0f + 1300.0f}, true},
                          {{2600.0f, 6000.0f, -3400.0f + 1302.0f}, false},
                          {{2600.0f, 6000.0f, -3400.0f - 1300.0f}, true},
                          {{2600.0f + 1300.0f, 6000.0f, -3400.0f}, true},
                          {{2600.0f - 1302.0f, 6000.0f, -3400.0f}, false},
                          {{2600.0f, 5791.0f, -3400.0f}, false},
                          {{2600.0f, 5792.0f, -3400.0f}, true},
                          {{2600.0f, 7440.0f, -3400.0f}, true},
                          {{2600.0f, 7441.0f, -3400.0f}, false}};
    for (const Case& c : cases) {
        const CraftAir air = craft_air(c.p, CraftSky{});
        EXPECT_EQ(air.gravity, c.moon ? 2.944f : 0.0f) << c.p.x << " " << c.p.y << " " << c.p.z;
        EXPECT_EQ(air.density, 0.0f);
    }
}

TEST(CraftWarnings, ALandedCraftsEngineIdlesTowardEightHundredthsWhilePiloted) {
    world::World w = testing::make_test_world();
    struct Case {
        bool piloted;
        float from, to;
    };
    for (const Case c : {Case{true, 0.0f, 0.08f * 2.0f * kDt}, Case{false, 0.5f, 0.5f - 0.5f * 2.0f * kDt},
                         Case{true, 0.5f, 0.5f + (0.08f - 0.5f) * 2.0f * kDt}}) {
        std::vector<Craft> crafts{new_craft(kWasp, {kAreaX + 0.5f, kAreaY + 40.0f, kAreaZ + 0.5f}, kLevel)};
        crafts[0].state = CraftFlight::Landed;
        crafts[0].engine_level = c.from;
        crafts[0].velocity = {1.0f, 2.0f, 3.0f};
        CraftControls in;
        in.command = c.piloted ? 0 : 2;
        step(crafts, w, in);
        EXPECT_NEAR(crafts[0].engine_level, c.to, 1e-7f) << c.piloted << " " << c.from;
    }
}

TEST(CraftWarnings, ALoadedRecordWithAnyNonFinitePlaceTurnOrSectionIsDropped) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    saved::Craft base;
    base.id = load_spacecraft_catalog().at(kWasp).id;
    base.kind = kWasp;
    base.position = {1.0f, 2.0f, 3.0f};
    base.rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    base.sections = {1.0f, 1.0f, 1.0f};
    ASSERT_TRUE(check_loaded_craft(base));
    for (int i = 0; i < 10; ++i)
        for (const float bad : {nan, inf}) {
            saved::Craft r = base;
            if (i < 3)
                r.position[i] = bad;
            else if (i < 7)
                r.rotation[i - 3] = bad;
            else
                r.sections[static_cast<size_t>(i - 7)] = bad;
            EXPECT_FALSE(check_loaded_craft(r)) << "value " << i;
        }
}

TEST(CraftWarnings, FeetStopShortOfTheWallsOnEverySide) {
    // A cruiser's first room: walked to each wall in 0.25 steps, the feet end free with the wall
    // within 0.01 of the body's 0.278 half width.
    const Craft c = new_craft(85, {0, 0, 0}, {1, 0, 0, 0});
    const CraftLayout& layout = craft_layout(c);
    const auto free_at = [&](glm::vec3 p) {
        return !layout_box_blocked(layout, p + glm::vec3(-0.278f, 0.002f, -0.278f),
                                   p + glm::vec3(0.278f, 1.798f, 0.278f),
                                   PartState{c.door_open, c.ramp_deploy});
    };
    std::optional<glm::vec3> start;
    for (const LayoutBox& b : layout.rooms) {
        const glm::vec3 p{(b.min.x + b.max.x) / 2, b.min.y + 0.01f, (b.min.z + b.max.z) / 2};
        if (free_at(p)) {
            start = p;
            break;
        }
    }
    ASSERT_TRUE(start);
    for (const int axis : {0, 2})
        for (const float sign : {1.0f, -1.0f}) {
            glm::vec3 feet = *start;
            int steps = 0;
            while (!move_in_craft(c, 1.8f, feet, axis, 0.25f * sign) && steps < 800)
                ++steps;
            ASSERT_LT(steps, 800) << axis << " " << sign;
            EXPECT_TRUE(free_at(feet));
            glm::vec3 on = feet;
            on[axis] += 0.01f * sign;
            EXPECT_FALSE(free_at(on)) << axis << " " << sign;
        }
}

TEST(CraftWarnings, TheFeetCarryTheCraftOnlyOnceTheGearIsPastNineTenthsDown) {
    // A wasp held with its feet 0.1 deep in a stone floor and its hull clear above it: with the
    // gear at 0.9 after this tick's travel the feet are not yet down and nothing is touched; a
    // step further and it lands on them.
    const float travel = 0.7f / 60.0f;
    const float at_nine = 0.9f - travel;
    ASSERT_EQ(at_nine + travel, 0.9f);
    for (const auto& [before, lands] : {std::pair{at_nine, false}, std::pair{at_nine + 0.01f, true}}) {
        world::World w = testing::make_test_world();
        fill(w, kAreaX - 10, kAreaX + 10, kAreaY - 1, kAreaY - 1, kAreaZ - 10, kAreaZ + 10, Block::Stone);
        const CraftLayout& layout = layout_of(kWasp);
        ASSERT_FALSE(layout.feet.empty());
        float lowest = layout.feet.front().y;
        for (const glm::vec3& f : layout.feet)
            lowest = std::min(lowest, f.y);
        std::vector<Craft> crafts{
            new_craft(kWasp, {kAreaX + 0.5f, kAreaY - 0.1f - lowest, kAreaZ + 0.5f}, kLevel)};
        crafts[0].gear = true;
        crafts[0].gear_deploy = before;
        const CraftStepEvents ev = step(crafts, w);
        EXPECT_EQ(ev.touched_down, lands) << before;
        EXPECT_EQ(crafts[0].state, lands ? CraftFlight::Landed : CraftFlight::Flying);
        EXPECT_FALSE(ev.impact);
    }
}

// Three numbers in [−1, 1) from the low 30 bits, 10 bits each from the lowest up.
std::array<float, 3> signed_tenths(uint64_t v) {
    return {static_cast<float>(v & 0x3FFu) / 511.5f - 1.0f,
            static_cast<float>((v >> 10) & 0x3FFu) / 511.5f - 1.0f,
            static_cast<float>((v >> 20) & 0x3FFu) / 511.5f - 1.0f};
}

TEST(CraftWarnings, DebrisIsThrownOutFromTheCentreByItsDrawsAndFallsBelow1000) {
    // Every piece by its two draws: the part it copies, its spin and its throw.
    const Craft base =
        new_craft(kWasp, {kAreaX + 0.5f, 1000.0f, kAreaZ + 0.5f}, glm::angleAxis(0.4f, glm::vec3(0, 1, 0)));
    const CraftLayout& layout = craft_layout(base);
    std::vector<const LayoutPart*> hull;
    for (const LayoutPart& p : layout.parts)
        if (p.kind == PartKind::Hull && p.finish != kFinishGlow) hull.push_back(&p);
    ASSERT_FALSE(hull.empty());
    const float spread = std::clamp(0.6f * layout.radius, 6.0f, 60.0f);
    for (const float y : {1000.0f, 1000.5f}) {
        Craft c = base;
        c.position.y = y;
        c.velocity = {3.0f, -1.0f, 2.0f};
        CraftWreckage w;
        w.debris_counter = 12345;
        spawn_craft_debris(w, c, 0.03f);
        ASSERT_EQ(w.pieces.size(), 6u);
        uint64_t counter = 12345;
        for (size_t k = 0; k < 6; ++k) {
            const auto cs = signed_tenths(base::splitmix64(counter - 0x61c8864544469079ull));
            const auto es = signed_tenths(base::splitmix64(counter - 0x61c88645e27e0a32ull));
            counter += 5308871538ull;
            const LayoutPart& part =
                *hull[(7919 * k + static_cast<size_t>(std::floor(1000.0f * std::abs(es[0])))) % hull.size()];
            const WreckPiece& p = w.pieces[k];
            const glm::vec3 at = c.position + c.rotation * ((part.min + part.max) * 0.5f);
            EXPECT_NEAR(glm::length(p.position - at), 0.0f, 1e-4f) << k;
            EXPECT_NEAR(glm::length(p.spin - 3.0f * glm::vec3(cs[0], cs[1], cs[2])), 0.0f, 1e-5f) << k;
            const glm::vec3 d = glm::normalize(at - c.position);
            const glm::vec3 v =
                c.velocity + spread * (0.4f + 0.6f * std::abs(es[2])) *
                                 (d + 0.6f * glm::vec3(es[0], es[1], es[2]) + glm::vec3(0.0f, 0.4f, 0.0f));
            EXPECT_NEAR(glm::length(p.velocity - v), 0.0f, 1e-3f) << k;
            // Weightless only above 1000.
            EXPECT_EQ(p.gravity, y > 1000.0f ? 0.0f : 18.4f) << y;
        }
        EXPECT_EQ(w.debris_counter, counter);
    }
}

TEST(CraftWarnings, ASpawnedCraftIsToldBySizeWordsAtItsLengthsBoundaries) {
    // The spawn line shows only its size word's key.
    struct SizeOnly {
        SizeOnly() {
            set_translator([](std::string_view key) {
                return key.starts_with("chat.spacecraft.spawned") ? std::string("[{size}]")
                                                                  : std::string(key);
            });
        }
        ~SizeOnly() { set_translator(nullptr); }
    } size_only;
    struct Case {
        uint64_t kind;
        std::string_view word;
    };
    // Loaded lengths: rockbiter 29.33, packhorse 30.44, invictus 59.95, colossus 60.18,
    // behemoth 92.66, eclipse 125.29, sparrowhawk 14.16, warthog 17.25.
    const Case cases[] = {{52, "medium"}, {39, "large"},    {87, "large"}, {88, "huge"},
                          {95, "huge"},   {106, "immense"}, {7, "small"},  {21, "medium"}};
    const world::World w = testing::make_test_world();
    for (const Case& c : cases) {
        SpacecraftState s;
        Events events;
        spawn_craft(s, events, w, {kAreaX + 0.5f, 1200.0f, kAreaZ + 0.5f}, 0.0f, c.kind);
        ASSERT_FALSE(events.chat.empty());
        EXPECT_EQ(events.chat.back(), "[chat.spacecraft.size." + std::string(c.word) + "]")
            << load_spacecraft_catalog().at(c.kind).length;
    }
}

TEST(CraftWarnings, ASpawnedCraftSaysWhetherItCameFromItsModel) {
    struct HowOnly {
        HowOnly() {
            set_translator([](std::string_view key) {
                return key.starts_with("chat.spacecraft.spawned") ? std::string("[{how}]") : std::string(key);
            });
        }
        ~HowOnly() { set_translator(nullptr); }
    } how_only;
    // The wasp, the ferry and the hydra have models; the stinger, sutler and squall are built
    // from their hull form.
    const std::pair<uint64_t, std::string_view> cases[] = {{0, "model"},  {24, "model"}, {90, "model"},
                                                           {10, "voxel"}, {49, "voxel"}, {78, "voxel"}};
    const world::World w = testing::make_test_world();
    for (const auto& [kind, how] : cases) {
        SpacecraftState s;
        Events events;
        spawn_craft(s, events, w, {kAreaX + 0.5f, 1200.0f, kAreaZ + 0.5f}, 0.0f, kind);
        ASSERT_FALSE(events.chat.empty());
        EXPECT_EQ(events.chat.back(), "[chat.spacecraft.how." + std::string(how) + "]")
            << load_spacecraft_catalog().at(kind).id;
    }
}

TEST(CraftWarnings, TheNearestCraftIsTheEarlierOnATieAndOnlyAWholeOneWhenAsked) {
    const glm::vec3 me{0.0f, 100.0f, 0.0f};
    std::vector<Craft> crafts{new_craft(kWasp, me + glm::vec3(10, 0, 0), kLevel),
                              new_craft(kWasp, me + glm::vec3(0, 0, 10), kLevel),
                              new_craft(kWasp, me + glm::vec3(20, 0, 0), kLevel)};
    EXPECT_EQ(nearest_craft(crafts, me, false), 0u) << "the first of two at 10";
    EXPECT_EQ(nearest_craft(crafts, me + glm::vec3(0, 0, 1), false), 1u);
    crafts[0].state = CraftFlight::Wreck;
    crafts[1].state = CraftFlight::Burning;
    EXPECT_EQ(nearest_craft(crafts, me, false), 0u);
    EXPECT_EQ(nearest_craft(crafts, me, true), 2u) << "only flying and landed crafts";
    EXPECT_FALSE(nearest_craft(std::vector<Craft>{}, me, false));
}

}  // namespace craft_contacts_cases
}  // namespace
}  // namespace mf::game
