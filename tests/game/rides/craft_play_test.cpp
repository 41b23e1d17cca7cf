// The player and the crafts: the part picked and the blocking rule, the inside test, debris, going
// aboard and taking and leaving the controls, the craft camera, spawning, salvage, the ramp, the
// break-up, the "/spaceship" answers, the panel and its warnings, the loops and the draw records.
#include "game/spacecraft/play/craft_play.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <regex>

#include "base/num.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/sight/body_box.h"
#include "game/records/catalogues/craft_catalog.h"
#include "game/records/text.h"
#include "game/spacecraft/draw/craft_draw.h"
#include "game/spacecraft/draw/craft_hud.h"
#include "game/spacecraft/flight/craft.h"
#include "game/spacecraft/layout/craft_frame.h"
#include "game/spacecraft/layout/craft_layout.h"
#include "game/spacecraft/spacecraft_state.h"
#include "game_test_world.h"
#include "models/animated.h"

namespace mf::game {
namespace {
namespace craft_play_cases {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;

constexpr uint64_t kWasp = 0;
// A fighter without a model: built from its hull recipe.
constexpr uint64_t kStinger = 10;
constexpr uint64_t kCarrier = 90;
const glm::quat kLevel{1.0f, 0.0f, 0.0f, 0.0f};
const glm::vec3 kHigh{kAreaX + 0.5f, 1200.0f, kAreaZ + 0.5f};

// Every key shows as "key" and its arguments' values.
struct KeyEcho {
    KeyEcho() {
        // Names stay bare, so only the lines show their arguments.
        set_translator([](std::string_view key) {
            return key.starts_with("chat.") ? std::string(key) + "[{name}{where}{iron}{coins}]"
                                            : std::string(key);
        });
    }
    ~KeyEcho() { set_translator(nullptr); }
};

std::string shown(const std::string& line) {
    return std::regex_replace(line, std::regex(R"(\{[a-z_]+\})"), "");
}

uint64_t first_of(InteriorKind k) {
    const auto& cat = load_spacecraft_catalog();
    for (size_t i = 0; i < cat.size(); ++i)
        if (cat[i].interior == k && cat[i].length <= 360.0f) return i;
    ADD_FAILURE() << "no type with that interior";
    return 0;
}

glm::vec3 world_of(const Craft& c, glm::vec3 local) {
    return craft_point_to_world(c.position, c.rotation, local);
}

// A ray from `from` toward a craft's layout point.
ViewRay ray_at(const Craft& c, glm::vec3 from, glm::vec3 local) {
    const glm::vec3 to = world_of(c, local);
    return {from, glm::normalize(to - from), from};
}

TEST(CraftPlay, TheBlockingRuleByKindAndState) {
    const std::vector<float> doors{0.59f, 0.6f};
    struct Case {
        PartKind kind;
        uint16_t index;
        uint8_t solid;
        float ramp;
        bool blocks;
    } cases[] = {
        {PartKind::Door, 0, 1, 0.0f, true},       // 0.59 open still blocks
        {PartKind::Door, 1, 1, 0.0f, false},      // 0.6 lets through
        {PartKind::Door, 2, 1, 0.0f, true},       // past the list: shut
        {PartKind::RampStep, 0, 1, 0.7f, false},  // half lowered: neither the steps ...
        {PartKind::RampDoor, 0, 1, 0.7f, false},  // ... nor the hatch
        {PartKind::RampStep, 0, 1, 0.96f, true}, {PartKind::RampDoor, 0, 1, 0.49f, true},
        {PartKind::Gear, 0, 1, 0.0f, false},     {PartKind::Hull, 0, 0, 0.0f, false},
        {PartKind::Fixture, 0, 1, 0.0f, true},
    };
    for (const Case& k : cases) {
        LayoutPart p;
        p.kind = k.kind;
        p.index = k.index;
        p.solid = k.solid;
        EXPECT_EQ(part_in_the_way(p, {doors, k.ramp}), k.blocks)
            << int(k.kind) << " " << k.index << " " << k.ramp;
    }
}

TEST(CraftPlay, PickingFindsTheNearestHullWithinReachUnlessABlockIsNearer) {
    const Craft wasp = new_craft(kWasp, kHigh, kLevel);
    const CraftLayout& L = layout_of(kWasp);
    // The middle of the largest hull box.
    const LayoutPart* big = &L.parts.front();
    const auto volume = [](const LayoutPart& p) {
        const glm::vec3 e = p.max - p.min;
        return e.x * e.y * e.z;
    };
    for (const LayoutPart& p : L.parts)
        if (p.kind == PartKind::Hull && volume(p) > volume(*big)) big = &p;
    const glm::vec3 mid = (big->min + big->max) * 0.5f;
    // From the side, 2 m beyond the hull's flank.
    const glm::vec3 eye = world_of(wasp, {L.bounds_max.x + 2.0f, mid.y, mid.z});
    const std::vector<Craft> crafts{wasp};
    const CraftPick hit = pick_craft_part(crafts, ray_at(wasp, eye, mid), std::nullopt);
    ASSERT_TRUE(hit.found);
    EXPECT_EQ(hit.index, 0u);
    // Not before the flank, not behind the box aimed at.
    EXPECT_GE(hit.distance, 2.0f - 1e-3f);
    EXPECT_LE(hit.distance, L.bounds_max.x + 2.0f - big->max.x + 1e-3f);
    // A block nearer by more than 0.05 wins; one just behind the hull loses.
    EXPECT_FALSE(pick_craft_part(crafts, ray_at(wasp, eye, mid), hit.distance - 0.06f).found);
    EXPECT_TRUE(pick_craft_part(crafts, ray_at(wasp, eye, mid), hit.distance - 0.04f).found);
    // 6 m off the hull is out of reach.
    const glm::vec3 far_eye = world_of(wasp, {L.bounds_max.x + 6.0f, mid.y, mid.z});
    EXPECT_FALSE(pick_craft_part(crafts, ray_at(wasp, far_eye, mid), std::nullopt).found);
    // Of two crafts on the ray the nearer wins, whatever their order.
    Craft behind = wasp;
    behind.position.x -= 0.5f * (L.bounds_max.x - L.bounds_min.x);
    const std::vector<Craft> pair{behind, wasp};
    const CraftPick nearer = pick_craft_part(pair, ray_at(wasp, eye, mid), std::nullopt);
    ASSERT_TRUE(nearer.found);
    EXPECT_EQ(nearer.index, 1u);
}

TEST(CraftPlay, InsideMeansInAWalkBoxFacesIncluded) {
    const uint64_t kind = first_of(InteriorKind::Decks);
    // At the origin, so the face's point goes into the frame and back without rounding.
    const std::vector<Craft> crafts{new_craft(kWasp, {500, 0, 0}, kLevel), new_craft(kind, {}, kLevel)};
    const LayoutBox& b = layout_of(kind).walk_boxes.front();
    const glm::vec3 face{b.max.x, (b.min.y + b.max.y) * 0.5f, (b.min.z + b.max.z) * 0.5f};
    const CraftInside in = craft_interior_at(crafts, false, world_of(crafts[1], face));
    EXPECT_TRUE(in.inside);
    EXPECT_EQ(in.index, 1u);
    EXPECT_FALSE(craft_interior_at(crafts, true, world_of(crafts[1], face)).inside);
    const CraftInside out =
        craft_interior_at(crafts, false, world_of(crafts[1], face + glm::vec3(0.01f, 0, 0)));
    if (!out.inside) {
        EXPECT_EQ(out.index, 2u);
    }
}

TEST(CraftPlay, DebrisCountsCapsAndWeightlessness) {
    // A small recipe hull has a few dozen hull boxes, fewer than the cap.
    const CraftLayout& W = layout_of(kStinger);
    const auto hull = std::count_if(W.parts.begin(), W.parts.end(), [](const LayoutPart& p) {
        return p.kind == PartKind::Hull && p.finish != kFinishGlow;
    });
    ASSERT_GT(hull, 6);
    ASSERT_LT(hull, 60);
    struct Case {
        uint64_t kind;
        float fraction, y;
        size_t pieces;
        float gravity;
    } cases[] = {
        {kStinger, 0.03f, 100.0f, 6, 18.4f},
        {kStinger, 1.0f, 100.0f, size_t(hull), 18.4f},
        {kCarrier, 1.0f, 100.0f, 60, 18.4f},  // hundreds of hull boxes: capped
        {kWasp, 1.0f, 100.0f, 60, 18.4f},     // a model's 164 boxes: capped too
        {kStinger, 0.3f, 1000.5f, std::max<size_t>(size_t(std::floor(0.3f * float(hull))), 6), 0.0f},
    };
    for (const Case& k : cases) {
        CraftWreckage w;
        const CraftLayout& L = layout_of(k.kind);
        Craft c = new_craft(k.kind, {kAreaX, k.y, kAreaZ}, kLevel);
        c.velocity = {5.0f, 0.0f, 0.0f};
        spawn_craft_debris(w, c, k.fraction);
        ASSERT_EQ(w.pieces.size(), k.pieces) << k.kind << " " << k.fraction;
        const float cap = std::max(0.25f * L.radius, 0.6f);
        for (const WreckPiece& p : w.pieces) {
            // Charred: a hull part's colour darkened by (0.5, 0.45, 0.42), opaque.
            EXPECT_TRUE(std::any_of(L.parts.begin(), L.parts.end(),
                                    [&](const LayoutPart& part) {
                                        return part.kind == PartKind::Hull &&
                                               std::abs(p.colour.r - 0.5f * part.colour.r) < 1e-6f &&
                                               std::abs(p.colour.g - 0.45f * part.colour.g) < 1e-6f &&
                                               std::abs(p.colour.b - 0.42f * part.colour.b) < 1e-6f &&
                                               part.colour.b > 0.0f;
                                    }))
                << p.colour.r << " " << p.colour.g << " " << p.colour.b;
            EXPECT_EQ(p.colour.a, 1.0f);
            EXPECT_EQ(p.gravity, k.gravity);
            EXPECT_LE(std::max({p.extents.x, p.extents.y, p.extents.z}), cap);
            EXPECT_LE(glm::length(p.position - c.position), L.radius + 1e-3f);
        }
    }
    // The list keeps the newest 400.
    CraftWreckage w;
    const Craft c = new_craft(kWasp, {kAreaX, 100.0f, kAreaZ}, kLevel);
    for (int i = 0; i < 66; ++i)
        spawn_craft_debris(w, c, 0.03f);
    const WreckPiece newest = w.pieces.back();
    const WreckPiece second = w.pieces[1];
    spawn_craft_debris(w, c, 0.03f);
    ASSERT_EQ(w.pieces.size(), 400u);
    EXPECT_EQ(w.pieces[400 - 6 - 1].position, newest.position);
    EXPECT_NE(w.pieces.front().position, second.position);
}

struct Aboard : ::testing::Test {
    KeyEcho echo;
    world::World w = testing::make_test_world();
    SpacecraftState s;
    Player player;
    Events events;

    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const std::string& l : events.chat)
            out.push_back(shown(l));
        return out;
    }
};

TEST_F(Aboard, TheConsoleCountsWithin615AndTheRaisedSeatWithin61) {
    const CraftLayout& L = layout_of(kWasp);
    struct Case {
        glm::vec3 target;
        float back;
        bool takes;
    } cases[] = {
        {L.console, 6.1f, true},
        {L.console, 6.2f, false},
        {L.seat + glm::vec3(0, 0.7f, 0), 6.05f, true},
        {L.seat + glm::vec3(0, 0.7f, 0), 6.15f, false},
    };
    for (const Case& k : cases) {
        s = {};
        s.crafts = {new_craft(kWasp, kHigh, kLevel)};
        const glm::vec3 p = world_of(s.crafts[0], k.target);
        // Straight down onto the point, so the hull part pick cannot take over (no cockpit pick
        // from above the canopy within reach of a miss).
        ViewRay ray{p + glm::vec3(0, k.back, 0), {0, -1, 0}, p + glm::vec3(0, k.back, 0)};
        ray.origin = ray.head;
        const bool took = board_craft_by_aim(s, player, events, ray, 0.01f);
        EXPECT_EQ(took, k.takes) << k.back;
        EXPECT_EQ(s.craft_piloted.has_value(), k.takes);
    }
}

TEST_F(Aboard, TheNearerConsoleOnTheRayWins) {
    Craft a = new_craft(kWasp, kHigh, kLevel);
    Craft b = a;
    const CraftLayout& L = layout_of(kWasp);
    const glm::vec3 console = world_of(a, L.console);
    // b's console lies 1 m beyond a's along the ray (from straight above).
    b.position.y -= 1.0f;
    s.crafts = {b, a};
    const ViewRay ray{console + glm::vec3(0, 3, 0), {0, -1, 0}, console + glm::vec3(0, 3, 0)};
    ASSERT_TRUE(board_craft_by_aim(s, player, events, ray, std::nullopt));
    EXPECT_EQ(s.craft_piloted, 1u);
}

TEST_F(Aboard, ADerelictsReactorRevivesOnceAndRuinedCraftsRefuse) {
    s.crafts = {new_craft(kWasp, kHigh, kLevel), new_craft(kWasp, kHigh, kLevel)};
    s.crafts[0].derelict = true;
    s.crafts[1].state = CraftFlight::Wreck;
    const std::string name = shown(craft_display_name(spacecraft_entry(kWasp)));
    ASSERT_TRUE(take_craft_controls(s, player, events, 0));
    EXPECT_FALSE(s.crafts[0].derelict);
    EXPECT_EQ(lines(), (std::vector<std::string>{"chat.spacecraft.reactor_revived[" + name + "]",
                                                 "chat.spacecraft.controls[" + name + "]"}));
    events.chat.clear();
    take_craft_controls(s, player, events, 0);
    EXPECT_EQ(lines(), (std::vector<std::string>{"chat.spacecraft.controls[" + name + "]"}));
    events.chat.clear();
    s.craft_piloted.reset();
    EXPECT_FALSE(take_craft_controls(s, player, events, 1));
    EXPECT_FALSE(s.craft_piloted);
    // A wrecked cockpit says so when entered.
    EXPECT_EQ(enter_craft(s, player, events, 1), CraftBoarding::Wrecked);
    EXPECT_EQ(lines(), (std::vector<std::string>{"chat.spacecraft.cockpit_wrecked[" + name + "]"}));
}

// Whether any point of a standing body at `feet` lies in a blocking part of the craft.
bool body_meets_hull(const Craft& c, glm::vec3 feet) {
    const CraftLayout& L = craft_layout(c);
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 8; ++j)
            for (int k = 0; k <= 4; ++k) {
                const glm::vec3 p =
                    feet + glm::vec3(-0.28f + 0.14f * i, 1.78f * j / 8.0f, -0.28f + 0.14f * k);
                const glm::vec3 local = glm::inverse(c.rotation) * (p - c.position);
                if (layout_box_blocked(L, local - glm::vec3(0.01f), local + glm::vec3(0.01f),
                                       PartState{c.door_open, c.ramp_deploy}))
                    return true;
            }
    return false;
}

TEST_F(Aboard, LeavingStaysAboardStepsOutOrEjects) {
    const uint64_t decks = first_of(InteriorKind::Decks);
    struct Case {
        uint64_t kind;
        CraftFlight state;
        bool forced;
        int outcome;  // 0 stays aboard, 1 steps out, 2 ejects
        const char* line;
    } cases[] = {
        {decks, CraftFlight::Flying, false, 0, "chat.spacecraft.autopilot[]"},
        {kWasp, CraftFlight::Flying, false, 2, "chat.spacecraft.ejected[]"},
        {kWasp, CraftFlight::Landed, true, 1, nullptr},
        {decks, CraftFlight::Landed, true, 1, nullptr},
        {decks, CraftFlight::Flying, true, 2, "chat.spacecraft.ejected[]"},
    };
    for (const Case& k : cases) {
        s = {};
        events = {};
        // Turned a quarter, so the frame's turn shows in the places.
        const glm::quat turn = glm::angleAxis(1.0f, glm::vec3(0, 1, 0));
        s.crafts = {new_craft(k.kind, kHigh, turn)};
        s.crafts[0].state = k.state;
        s.crafts[0].velocity = {3.0f, 0.0f, 0.0f};
        s.craft_piloted = s.craft_aboard = 0;
        leave_craft_controls(s, w, player, events, k.forced);
        const Craft& c = s.crafts[0];
        const CraftLayout& L = layout_of(k.kind);
        EXPECT_FALSE(s.craft_piloted);
        glm::vec3 want;
        if (k.outcome == 0) want = L.seat + glm::vec3(0, 0.05f, 1.0f);
        if (k.outcome == 1) want = {L.bounds_max.x + 1.3f, 0.1f - L.gear_height, L.seat.z};
        if (k.outcome == 2) want = L.seat + glm::vec3(0, 2.5f, 2.5f);
        const glm::vec3 at = world_of(c, want);
        if (k.outcome == 2 && body_meets_hull(c, at)) {
            // The usual point would hold the body in the hull: lifted straight up clear of it.
            EXPECT_NEAR(glm::length(glm::vec2(player.position.x - at.x, player.position.z - at.z)), 0.0f,
                        1e-3f);
            EXPECT_GT(player.position.y, at.y);
            EXPECT_FALSE(body_meets_hull(c, player.position)) << k.kind;
        } else {
            EXPECT_NEAR(glm::length(player.position - at), 0.0f, 1e-3f) << k.kind << " " << k.outcome;
        }
        EXPECT_EQ(s.craft_aboard.has_value(), k.outcome == 0);
        EXPECT_EQ(player.velocity, k.outcome == 0 ? glm::vec3(0.0f) : c.velocity);
        EXPECT_NEAR(player.yaw, craft_heading(turn), 1e-4f);
        EXPECT_EQ(player.pitch, 0.0f);
        if (k.line) {
            ASSERT_EQ(events.chat.size(), 1u);
            EXPECT_EQ(shown(events.chat[0]), k.line);
        } else {
            EXPECT_TRUE(events.chat.empty());
        }
    }
}

TEST_F(Aboard, AnEjectedPilotComesOutClearOfTheHullHoweverTheCraftLies) {
    const glm::vec3 x(1, 0, 0), z(0, 0, 1);
    const glm::quat lies[] = {kLevel,
                              glm::angleAxis(3.14159265f, z),  // upside down
                              glm::angleAxis(-1.5707963f, x),  // nose down
                              glm::angleAxis(1.5707963f, x),   // nose up
                              glm::angleAxis(1.5707963f, z),   // on its side
                              glm::angleAxis(2.4f, glm::normalize(glm::vec3(1, 0.3f, 0.6f)))};
    int lifted = 0;
    for (const uint64_t kind : {kWasp, first_of(InteriorKind::Cockpit), first_of(InteriorKind::Decks)}) {
        for (const glm::quat& q : lies) {
            s = {};
            events = {};
            s.crafts = {new_craft(kind, kHigh, q)};
            s.crafts[0].state = CraftFlight::Burning;
            s.craft_piloted = s.craft_aboard = 0;
            leave_craft_controls(s, w, player, events, true);
            const Craft& c = s.crafts[0];
            const glm::vec3 first = world_of(c, layout_of(kind).seat + glm::vec3(0, 2.5f, 2.5f));
            EXPECT_FALSE(body_meets_hull(c, player.position)) << kind << " " << q.w << " " << q.x;
            // Only ever lifted straight up from the usual point, and no higher than the hull asks.
            EXPECT_NEAR(player.position.x, first.x, 1e-4f);
            EXPECT_NEAR(player.position.z, first.z, 1e-4f);
            EXPECT_GE(player.position.y, first.y - 1e-4f);
            if (player.position.y > first.y + 1e-3f) {
                ++lifted;
                EXPECT_TRUE(body_meets_hull(c, player.position - glm::vec3(0, 0.5f, 0))) << kind;
            }
            EXPECT_EQ(player.prev_position, player.position);
            ASSERT_EQ(events.chat.size(), 1u);
            EXPECT_EQ(shown(events.chat[0]), "chat.spacecraft.ejected[]");
        }
    }
    EXPECT_GT(lifted, 0);  // some of these lies put the usual point inside the hull

    // A crown of leaves over a wreck on the ground: out above the leaves, not among them.
    s = {};
    events = {};
    s.crafts = {new_craft(kWasp, {kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f}, kLevel)};
    s.crafts[0].state = CraftFlight::Burning;
    s.craft_piloted = s.craft_aboard = 0;
    const glm::vec3 first = world_of(s.crafts[0], layout_of(kWasp).seat + glm::vec3(0, 2.5f, 2.5f));
    const int32_t fx = base::floor_to<int32_t>(first.x), fy = base::floor_to<int32_t>(first.y);
    const int32_t fz = base::floor_to<int32_t>(first.z);
    testing::fill(w, fx - 2, fx + 2, fy, fy + 2, fz - 2, fz + 2, world::Block::Leaves);
    ASSERT_TRUE(box_hits_solid(0.28f, 1.78f, w, first));
    leave_craft_controls(s, w, player, events, true);
    EXPECT_FALSE(box_hits_solid(0.28f, 1.78f, w, player.position));
    EXPECT_FALSE(body_meets_hull(s.crafts[0], player.position));
    EXPECT_NEAR(player.position.y, float(fy + 3), 0.26f);
    EXPECT_NEAR(player.position.x, first.x, 1e-4f);
    // Lifted in steps of 0.25 from the usual point, to the first step clear of the leaves.
    const float steps = (player.position.y - first.y) / 0.25f;
    EXPECT_NEAR(steps, std::round(steps), 1e-3f);
    EXPECT_TRUE(box_hits_solid(0.28f, 1.78f, w, player.position - glm::vec3(0.0f, 0.25f, 0.0f)));
}

TEST_F(Aboard, EnteringAWalkInCraftSaysWhereByItsInterior) {
    struct Case {
        InteriorKind interior;
        const char* where;
    } cases[] = {
        {InteriorKind::Cabin, "chat.spacecraft.where.cockpit[]"},
        {InteriorKind::Decks, "chat.spacecraft.where.decks[]"},
        {InteriorKind::Hangar, "chat.spacecraft.where.hangar[]"},
    };
    for (const Case& k : cases) {
        s = {};
        events = {};
        const uint64_t kind = first_of(k.interior);
        s.crafts = {new_craft(kWasp, kHigh, kLevel), new_craft(kind, kHigh + glm::vec3(100, 0, 0), kLevel)};
        player.velocity = {1, 2, 3};
        player.flying = player.crouched = 1;
        EXPECT_EQ(enter_craft(s, player, events, 1), CraftBoarding::Walked);
        // Walking in ends a flight; a crouch goes on.
        EXPECT_EQ(player.flying, 0);
        EXPECT_EQ(player.crouched, 1);
        EXPECT_EQ(s.craft_aboard, 1u);
        EXPECT_FALSE(s.craft_piloted);
        EXPECT_EQ(player.position, world_of(s.crafts[1], layout_of(kind).exit));
        EXPECT_EQ(player.velocity, glm::vec3(0.0f));
        ASSERT_EQ(events.chat.size(), 1u);
        const std::string name = shown(craft_display_name(spacecraft_entry(kind)));
        EXPECT_EQ(shown(events.chat[0]), "chat.spacecraft.aboard[" + name + k.where + "]");
    }
    // A cockpit craft is taken at once, and at its controls the player holds nothing else: a
    // rocket's helm and cabin are left, and the player neither flies nor crouches.
    s = {};
    s.crafts = {new_craft(kWasp, kHigh, kLevel)};
    s.rocket = s.rocket_cabin = 0;
    player.flying = player.crouched = 1;
    EXPECT_EQ(enter_craft(s, player, events, 0), CraftBoarding::Controls);
    EXPECT_EQ(s.craft_piloted, 0u);
    EXPECT_FALSE(s.rocket);
    EXPECT_FALSE(s.rocket_cabin);
    EXPECT_EQ(player.flying, 0);
    EXPECT_EQ(player.crouched, 0);
}

TEST_F(Aboard, TheCameraSitsInTheCockpitOrBehindWithinItsCaps) {
    world::World w = testing::make_test_world();
    s.crafts = {new_craft(kCarrier, kHigh, kLevel)};
    EXPECT_FALSE(craft_camera(s, w, {}).active);
    s.craft_piloted = 0;
    const CraftLayout& L = layout_of(kCarrier);
    const CraftView cockpit = craft_camera(s, w, {});
    ASSERT_TRUE(cockpit.active);
    EXPECT_EQ(cockpit.eye, world_of(s.crafts[0], L.eye));
    EXPECT_NEAR(glm::length(cockpit.target - cockpit.eye - glm::vec3(0, 0, -20)), 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(cockpit.fov, 1.2217305f);
    CraftLook look;
    look.chase = true;
    look.zoom = 1000.0f;
    const CraftView chase = craft_camera(s, w, look);
    const glm::vec3 centre{(L.bounds_min.x + L.bounds_max.x) * 0.5f, (L.bounds_min.y + L.bounds_max.y) * 0.5f,
                           0};
    const glm::vec3 off = chase.eye - world_of(s.crafts[0], centre);
    EXPECT_NEAR(off.z, 2600.0f, 0.01f);
    EXPECT_NEAR(off.y, 900.0f, 0.01f);
    EXPECT_FLOAT_EQ(chase.fov, 1.0821041f);
    s.crafts[0].boosting = true;
    EXPECT_FLOAT_EQ(craft_camera(s, w, look).fov, 1.2217305f);
}

struct CraftSpawning : ::testing::Test {
    KeyEcho echo;
    world::World world = testing::make_test_world();
    SpacecraftState s;
    Events events;
};

TEST_F(CraftSpawning, AFighterLandsOnItsGearAheadAndACarrierHoversFartherOff) {
    const glm::vec3 feet{kAreaX + 0.5f, kAreaY, kAreaZ + 0.5f};
    const float yaw = 0.7f;
    const glm::vec3 ahead{std::sin(yaw), 0.0f, -std::cos(yaw)};
    spawn_craft(s, events, world, feet, yaw, kWasp);
    spawn_craft(s, events, world, feet, yaw, kCarrier);
    ASSERT_EQ(s.crafts.size(), 2u);
    const CraftLayout& W = layout_of(kWasp);
    const Craft& wasp = s.crafts[0];
    EXPECT_EQ(wasp.state, CraftFlight::Landed);
    EXPECT_TRUE(wasp.gear);
    EXPECT_EQ(wasp.gear_deploy, 1.0f);
    EXPECT_EQ(wasp.ramp, W.ramp.has_value());
    const float ground = footprint_ground_height(world, wasp.position, W);
    EXPECT_NEAR(wasp.position.y, ground + W.gear_height + 0.05f, 1e-4f);
    const glm::vec3 flat = glm::vec3(wasp.position.x, feet.y, wasp.position.z) - feet;
    EXPECT_NEAR(glm::length(flat - ahead * (W.radius + 6.0f)), 0.0f, 1e-3f);
    // Broadside to the player: the nose points to their right.
    EXPECT_NEAR(craft_heading(wasp.rotation), yaw + base::kPi / 2.0f, 1e-4f);
    const CraftLayout& C = layout_of(kCarrier);
    const Craft& carrier = s.crafts[1];
    EXPECT_EQ(carrier.state, CraftFlight::Flying);
    const glm::vec3 cflat = glm::vec3(carrier.position.x, feet.y, carrier.position.z) - feet;
    EXPECT_NEAR(glm::length(cflat - ahead * (1.3f * C.radius + 30.0f)), 0.0f, 1e-2f);
    EXPECT_NEAR(carrier.position.y,
                footprint_ground_height(world, world_of(carrier, {}) - cflat + ahead * (C.radius + 6.0f), C) +
                    std::max(C.bounds_max.y, 30.0f) + 0.2f * C.radius + 20.0f,
                1e-2f);
    ASSERT_EQ(events.chat.size(), 2u);
    const std::string name = shown(craft_display_name(spacecraft_entry(kWasp)));
    EXPECT_EQ(shown(events.chat[0]), "chat.spacecraft.spawned[" + name + "]");
    // In space a type that lands still flies where it was put.
    SpacecraftState up;
    spawn_craft(up, events, world, kHigh, 0.0f, kWasp);
    EXPECT_EQ(up.crafts[0].state, CraftFlight::Flying);
    EXPECT_EQ(up.crafts[0].position.y, kHigh.y);
    // Space begins above 900: put at 900 it still lands, at 901 it flies there.
    for (const float y : {900.0f, 901.0f}) {
        SCOPED_TRACE(y);
        SpacecraftState at;
        spawn_craft(at, events, world, {kHigh.x, y, kHigh.z}, 0.0f, kWasp);
        ASSERT_EQ(at.crafts.size(), 1u);
        EXPECT_EQ(at.crafts[0].state, y > 900.0f ? CraftFlight::Flying : CraftFlight::Landed);
        if (y > 900.0f) EXPECT_EQ(at.crafts[0].position.y, y);
    }
}

TEST_F(CraftSpawning, AWreckIsSalvagedOnceByItsLength) {
    s.crafts = {new_craft(kWasp, kHigh, kLevel)};
    s.crafts[0].state = CraftFlight::Wreck;
    // An odd hash and a sound craft: no gun, whatever the list.
    const std::pair<Slot, Slot> guns[] = {{item::Torch, item::Coins}};
    const CraftSalvage loot = salvage_craft(s, events, 0, {0, 1, 0}, {});
    EXPECT_TRUE(s.crafts[0].looted);
    ASSERT_EQ(loot.drops.size(), 3u);
    EXPECT_EQ(loot.drops[0].item, item::IronIngot);
    EXPECT_EQ(loot.drops[0].amount, 4);
    EXPECT_EQ(loot.drops[1].item, item::Coins);
    EXPECT_EQ(loot.drops[1].amount, 10);
    EXPECT_EQ(loot.drops[2].item, item::Torch);
    EXPECT_EQ(loot.drops[2].amount, 2);
    EXPECT_EQ(loot.at, world_of(s.crafts[0], {0, 1, 0}));
    // A derelict always carries a gun when there is one to find: 12, 24, 36 or 48 rounds.
    s.crafts[0].derelict = true;
    const CraftSalvage armed = salvage_craft(s, events, 0, {}, guns);
    ASSERT_EQ(armed.drops.size(), 5u);
    EXPECT_EQ(armed.drops[3].amount, 1);
    EXPECT_EQ(armed.drops[4].amount % 12, 0);
    EXPECT_LE(armed.drops[4].amount, 48);
}

TEST_F(CraftSpawning, TheRampFlipsWhereThereIsOne) {
    const uint64_t ramped = first_of(InteriorKind::Cabin);
    ASSERT_TRUE(layout_of(ramped).ramp);
    s.crafts = {new_craft(ramped, kHigh, kLevel), new_craft(kWasp, kHigh, kLevel)};
    const bool without = !layout_of(kWasp).ramp;
    toggle_craft_ramp(s, events, 0);
    EXPECT_TRUE(s.crafts[0].ramp);
    ASSERT_FALSE(events.sounds.empty());
    EXPECT_EQ(shown(events.chat.back()), "chat.spacecraft.ramp_lowered[]");
    toggle_craft_ramp(s, events, 0);
    EXPECT_FALSE(s.crafts[0].ramp);
    EXPECT_EQ(shown(events.chat.back()), "chat.spacecraft.ramp_raised[]");
    if (without) {
        toggle_craft_ramp(s, events, 1);
        EXPECT_FALSE(s.crafts[1].ramp);
        EXPECT_EQ(shown(events.chat.back()), "chat.spacecraft.no_ramp[]");
    }
}

TEST_F(CraftSpawning, BreakingUpBurnsOnceThrowsDebrisAndThrowsThePilotClear) {
    Player player;
    s.crafts = {new_craft(kWasp, kHigh, kLevel)};
    s.craft_piloted = s.craft_aboard = 0;
    const auto broke = break_up_craft(s, world, player, events, 0);
    ASSERT_TRUE(broke);
    EXPECT_EQ(s.crafts[0].state, CraftFlight::Burning);
    EXPECT_FALSE(s.craft_piloted);
    EXPECT_FALSE(s.craft_aboard);
    EXPECT_GE(s.wreckage.pieces.size(), 6u);
    EXPECT_NEAR(broke->radius, 0.3f * layout_of(kWasp).radius, 1e-5f);
    const size_t pieces = s.wreckage.pieces.size();
    EXPECT_FALSE(break_up_craft(s, world, player, events, 0));
    EXPECT_EQ(s.wreckage.pieces.size(), pieces);
}

TEST(CraftPanel, WarningsByPriorityAndSeat) {
    struct Case {
        float hull, heat, climb, speed;
        bool piloting;
        std::optional<std::string_view> warning;
    } cases[] = {
        {0.29f, 0.9f, 0.0f, 0.0f, true, "hud.craft.warn.hull_critical"},
        {0.5f, 0.9f, 0.0f, 0.0f, true, "hud.craft.warn.overheating"},
        {0.5f, 0.1f, -26.0f, 0.0f, true, "hud.craft.warn.pull_up"},
        {0.5f, 0.1f, -26.0f, 0.0f, false, std::nullopt},
        {0.5f, 0.1f, 0.0f, 37.0f, true, "hud.craft.warn.gear_down"},
        {0.5f, 0.1f, 0.0f, 35.0f, true, std::nullopt},
        {0.5f, 0.1f, 0.0f, 37.0f, false, std::nullopt},
        {0.29f, 0.1f, 0.0f, 0.0f, false, "hud.craft.warn.hull_critical"},
    };
    for (const Case& k : cases) {
        SpacecraftState s;
        Craft c = new_craft(kWasp, {0, 40, 0}, kLevel);
        c.sections = {k.hull, k.hull, k.hull};
        c.heat = k.heat;
        c.velocity = {k.speed, k.climb, 0};
        c.gear_deploy = 1.0f;
        s.crafts = {c};
        (k.piloting ? s.craft_piloted : s.craft_aboard) = 0;
        const CraftHudPanel p = craft_hud_panel(s, 40.0f);
        ASSERT_TRUE(p.present);
        EXPECT_EQ(p.piloting, k.piloting);
        EXPECT_EQ(p.warning, k.warning) << k.hull << " " << k.heat << " " << k.climb << " " << k.speed;
        EXPECT_EQ(p.class_name, "Fighter");
    }
    SpacecraftState none;
    none.craft_aboard = 3;
    EXPECT_FALSE(craft_hud_panel(none, 0.0f).present);
    EXPECT_FLOAT_EQ(craft_air_factor(700.0f), 1.0f);
    EXPECT_FLOAT_EQ(craft_air_factor(850.0f), 0.5f);
    EXPECT_FLOAT_EQ(craft_air_factor(1000.0f), 0.0f);
}

TEST(CraftLoops, OneEntryANameAtItsLoudestAndNoEngineForADerelict) {
    SpacecraftState s;
    const glm::vec3 me{0, 100, 0};
    s.crafts = {new_craft(kWasp, me + glm::vec3(30, 0, 0), kLevel),
                new_craft(kWasp, me + glm::vec3(10, 0, 0), kLevel)};
    for (Craft& c : s.crafts)
        c.state = CraftFlight::Landed;
    const auto loops = craft_loop_sounds(s, me);
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(loops[0].name, "craft_loop_engine");
    const float r = layout_of(kWasp).radius;
    const float f = 10.0f - 0.6f * r, q = f / std::max(0.5f * r, 8.0f);
    EXPECT_NEAR(loops[0].volume, 0.12f / (q * q + 1.0f), 1e-5f);
    for (Craft& c : s.crafts)
        c.derelict = true;
    EXPECT_TRUE(craft_loop_sounds(s, me).empty());
    // Far beyond 900 m nothing is heard; a burning craft crackles.
    s.crafts = {new_craft(kWasp, me + glm::vec3(950 + r, 0, 0), kLevel), new_craft(kWasp, me, kLevel)};
    s.crafts[1].state = CraftFlight::Burning;
    const auto fire = craft_loop_sounds(s, me);
    ASSERT_EQ(fire.size(), 1u);
    EXPECT_EQ(fire[0].name, "boat_loop_fire");
    EXPECT_FLOAT_EQ(fire[0].volume, 0.8f);
}

// The tint of the first plain hull part drawn; for a craft with a model, of its hull bone.
float hull_shade(const Craft& c) {
    std::vector<models::PosedPart> parts;
    draw_craft(c, c.position + glm::vec3(0, 0, 30), false, parts);
    const CraftLayout& L = layout_of(c.kind);
    if (L.model) {
        for (const models::PosedPart& p : parts)
            if (p.shape != 0 && p.packed_material != kCraftGlowing) return p.tint.g;
        return -1.0f;
    }
    for (size_t i = 0; i < L.parts.size(); ++i)
        if (L.parts[i].kind == PartKind::Hull && L.parts[i].finish == kFinishPlain)
            for (const models::PosedPart& p : parts)
                if (p.packed_material == kCraftPlain && p.tint.g > 0.0f)
                    return p.tint.g / L.parts[i].colour.g;
    return -1.0f;
}

TEST(CraftDrawing, ShadeByStateAndDerelictTint) {
    struct Case {
        CraftFlight state;
        bool derelict;
        float burn;
        float shade;
    } cases[] = {
        {CraftFlight::Flying, false, 0.0f, 1.0f},        {CraftFlight::Wreck, false, 0.0f, 0.3f},
        {CraftFlight::Wreck, true, 0.0f, 0.86f * 0.78f}, {CraftFlight::Burning, false, 4.0f, 0.65f},
        {CraftFlight::Burning, false, 12.0f, 0.3f},
    };
    for (const uint64_t kind : {kWasp, kStinger})
        for (const Case& k : cases) {
            Craft c = new_craft(kind, kHigh, kLevel);
            c.state = k.state;
            c.derelict = k.derelict;
            c.burn_time = k.burn;
            EXPECT_NEAR(hull_shade(c), k.shade, 1e-4f)
                << kind << ": " << int(k.state) << " " << k.derelict << " " << k.burn;
        }
}

// The last type whose layout has glass panes and lamps (searched on private builds, so the shared
// layouts other tests see built or not stay as they were).
uint64_t glazed() {
    for (uint64_t k = 112; k-- > 0;) {
        const CraftLayout L = build_craft_layout(k);
        if (!L.lights.empty() && std::any_of(L.parts.begin(), L.parts.end(),
                                             [](const LayoutPart& p) { return p.finish == kFinishGlass; }))
            return k;
    }
    ADD_FAILURE() << "no glazed type";
    return 0;
}

// From outside the wasp shows its model's shaped bones instead of its hull boxes (its hull carries
// its upper parts: the archive's shapes do not leave room for them on their own): the legs
// rise by the gear height times what is stowed and are gone below 0.05 deployed, the nozzle discs
// glow at the engines' level; from inside the model's own boxes are drawn and no bone.
TEST(CraftDrawing, AModelCraftShowsItsModelFromOutsideAndItsBoxesFromInside) {
    const CraftLayout& L = layout_of(kWasp);
    ASSERT_TRUE(L.model);
    const models::Model* model = nullptr;
    for (const models::Model& m : models::animated_models())
        if (m.id == "craft-wasp") model = &m;
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(craft_model_has_gear(*model));
    std::optional<uint16_t> gear_shape, glow_shape;
    size_t shaped = 0;
    for (size_t i = 0; i < model->bones.size(); ++i) {
        if (!model->bones[i].shape) continue;
        ++shaped;
        if (model->bones[i].name == kCraftGearBone) gear_shape = models::bone_shape_id(*model, i);
        if (model->bones[i].name == kCraftGlowBone) glow_shape = models::bone_shape_id(*model, i);
    }
    ASSERT_EQ(shaped, 3u) << "the hull, the legs and the nozzle discs";
    ASSERT_TRUE(gear_shape && glow_shape);
    const auto drawn = [](const Craft& c, bool inside) {
        std::vector<models::PosedPart> parts;
        draw_craft(c, c.position + glm::vec3(0, 0, 30), inside, parts);
        return parts;
    };
    const auto with_shape = [](const std::vector<models::PosedPart>& parts, uint16_t shape) {
        return std::find_if(parts.begin(), parts.end(),
                            [&](const models::PosedPart& p) { return p.shape == shape; });
    };
    Craft c = new_craft(kWasp, kHigh, kLevel);
    c.engine_level = 0.5f;
    struct Case {
        float deploy;
        bool legs;
        float lift;  // metres above the legs' rest
    } cases[] = {{1.0f, true, 0.0f}, {0.5f, true, 0.5f}, {0.05f, true, 0.95f}, {0.04f, false, 0.0f}};
    glm::vec3 rest{0.0f};
    for (const Case& k : cases) {
        c.gear_deploy = k.deploy;
        const auto parts = drawn(c, false);
        const long models_drawn = std::count_if(parts.begin(), parts.end(),
                                                [](const models::PosedPart& p) { return p.shape != 0; });
        EXPECT_EQ(models_drawn, k.legs ? 3 : 2) << k.deploy;
        const auto legs = with_shape(parts, *gear_shape);
        ASSERT_EQ(legs != parts.end(), k.legs) << k.deploy;
        // The legs sit on the hull's frame when down, lifted by what is stowed.
        if (k.deploy == 1.0f) {
            rest = glm::vec3(legs->model[3]);
            EXPECT_EQ(rest, glm::vec3(parts.front().model[3])) << "the legs' frame is the hull's";
        }
        if (k.legs) EXPECT_NEAR(legs->model[3].y - rest.y, k.lift * L.gear_height, 1e-4f) << k.deploy;
        const auto glow = with_shape(parts, *glow_shape);
        ASSERT_NE(glow, parts.end());
        EXPECT_EQ(glow->packed_material, kCraftGlowing);
        EXPECT_NEAR(glow->tint.r, craft_entry(c).glow.r * (0.5f * 1.6f + 0.25f), 1e-5f);
    }
    const long hull_boxes = std::count_if(L.parts.begin(), L.parts.end(),
                                          [](const LayoutPart& p) { return p.kind == PartKind::Hull; });
    const long gear_boxes = std::count_if(L.parts.begin(), L.parts.end(),
                                          [](const LayoutPart& p) { return p.kind == PartKind::Gear; });
    ASSERT_GT(gear_boxes, 0);
    c.gear_deploy = 1.0f;
    const auto outside = drawn(c, false);
    const auto inside = drawn(c, true);
    EXPECT_TRUE(
        std::none_of(inside.begin(), inside.end(), [](const models::PosedPart& p) { return p.shape != 0; }));
    // Seen from 30 m, parts under 0.075 m are left out.
    const long model_boxes = std::count_if(L.parts.begin(), L.parts.end(), [](const LayoutPart& p) {
        const glm::vec3 e = p.max - p.min;
        return (p.finish == kFinishModel || p.kind == PartKind::Gear) && std::max({e.x, e.y, e.z}) >= 0.075f;
    });
    // Outside: no hull, gear or fixture box beside the three bones (the cockpit's fittings are not
    // near), but the doors, hatch and glow discs there are and a flame a nozzle.
    const long others = std::count_if(L.parts.begin(), L.parts.end(), [](const LayoutPart& p) {
        const glm::vec3 e = p.max - p.min;
        return (p.kind == PartKind::Door || p.kind == PartKind::RampDoor || p.kind == PartKind::EngineGlow) &&
               std::max({e.x, e.y, e.z}) >= 0.075f;
    });
    EXPECT_EQ(long(outside.size()) - 3, others + long(L.engines.size()));
    EXPECT_LT(long(outside.size()) - 3, long(L.parts.size()) - hull_boxes - gear_boxes);
    // Inside: the model's boxes and the gear boxes instead of the bones.
    EXPECT_GE(long(inside.size()), model_boxes);
    // A craft without a model keeps its gear boxes, gone once the gear is stowed.
    const CraftLayout& R = layout_of(kStinger);
    const long recipe_gear = std::count_if(R.parts.begin(), R.parts.end(), [](const LayoutPart& p) {
        const glm::vec3 e = p.max - p.min;
        return p.kind == PartKind::Gear && std::max({e.x, e.y, e.z}) >= 0.075f;
    });
    ASSERT_GT(recipe_gear, 0);
    Craft r = new_craft(kStinger, kHigh, kLevel);
    r.gear_deploy = 1.0f;
    const long down = long(drawn(r, false).size());
    r.gear_deploy = 0.04f;
    EXPECT_EQ(down - long(drawn(r, false).size()), recipe_gear);
}

TEST(CraftDrawing, SmallPartsFadeWithDistanceGlassHidesInsideAndFlamesNeedARunningEngine) {
    const auto count = [](const Craft& c, glm::vec3 camera, bool inside) {
        std::vector<models::PosedPart> parts;
        draw_craft(c, camera, inside, parts);
        return static_cast<long>(parts.size());
    };
    // One 0.5 m box drawn at 199 m and gone at 201 m.
    {
        Craft c = new_craft(kWasp, {}, kLevel);
        const CraftLayout& L = layout_of(kWasp);
        const auto at = [&](float d) { return count(c, {0, 0, d}, false); };
        const auto within = [&](float lo, float hi) {
            return std::count_if(L.parts.begin(), L.parts.end(), [&](const LayoutPart& p) {
                const glm::vec3 e = p.max - p.min;
                const float m = std::max({e.x, e.y, e.z});
                return m >= lo && m < hi && p.kind == PartKind::Hull;
            });
        };
        EXPECT_EQ(at(199.0f) - at(201.0f), within(0.4975f, 0.5025f));
        EXPECT_GE(at(10.0f), at(199.0f));
    }
    const uint64_t kind = glazed();
    const CraftLayout& L = layout_of(kind);
    Craft c = new_craft(kind, {}, kLevel);
    const auto glass = std::count_if(L.parts.begin(), L.parts.end(),
                                     [](const LayoutPart& p) { return p.finish == kFinishGlass; });
    // From inside the panes go and the nearest cabin lamp comes.
    const glm::vec3 eye{0, 0, 5};
    EXPECT_EQ(count(c, eye, false) - count(c, eye, true), glass - 1);
    const auto flames = [&] {
        std::vector<models::PosedPart> parts;
        draw_craft(c, eye, false, parts);
        return std::count_if(parts.begin(), parts.end(), [&](const models::PosedPart& p) {
            return p.packed_material == kCraftGlowing &&
                   p.tint == glm::vec4(spacecraft_entry(kind).glow * 1.4f, 1.0f);
        });
    };
    EXPECT_EQ(flames(), 0);
    c.engine_level = 0.5f;
    EXPECT_EQ(flames(), static_cast<long>(L.engines.size()));
    c.derelict = true;
    EXPECT_EQ(flames(), 0);
}

TEST(CraftDrawing, FarInstancesArePulledInAndShrunkKeepingTheirLookFromTheEye) {
    const glm::vec3 eye{10.0f, 20.0f, 30.0f};
    const float range = 1000.0f;  // c = 550, m = 420
    struct Case {
        float distance;
        float drawn_at;
    };
    for (const Case k :
         {Case{100.0f, 100.0f}, Case{550.0f, 550.0f},
          Case{1000.0f, 550.0f + 420.0f * (1.0f - std::exp(-450.0f / 420.0f))}, Case{1e6f, 970.0f}}) {
        SCOPED_TRACE(k.distance);
        models::PosedPart p;
        const glm::vec3 dir = glm::normalize(glm::vec3(1.0f, 0.5f, -2.0f));
        p.model = glm::scale(glm::translate(glm::mat4(1.0f), eye + k.distance * dir), glm::vec3(3.0f));
        std::vector<models::PosedPart> parts{p};
        compress_far_instances(parts, eye, range);
        const glm::vec3 at(parts[0].model[3]);
        EXPECT_NEAR(glm::distance(at, eye), k.drawn_at, k.drawn_at * 1e-4f);
        EXPECT_LE(glm::distance(at, eye), 0.97f * range);
        // Along the same line of sight, the same size over distance.
        EXPECT_NEAR(glm::dot(glm::normalize(at - eye), dir), 1.0f, 1e-5f);
        EXPECT_NEAR(glm::length(glm::vec3(parts[0].model[0])) / glm::distance(at, eye), 3.0f / k.distance,
                    3e-4f / k.distance);
    }
}

TEST(CraftDrawing, CraftsAreSeenToTheirViewLimitBeyondTheirRadiusAndPulledWithinItsRange) {
    EXPECT_EQ(craft_view_limit(896.0f), 1500.0f);
    EXPECT_EQ(craft_view_limit(2048.0f), 2368.0f);
    SpacecraftState s;
    const float r = craft_layout(new_craft(kWasp, {}, kLevel)).radius;
    const auto drawn = [&](float x, float limit) {
        s.crafts = {new_craft(kWasp, {x + r, 0.0f, 0.0f}, kLevel)};
        std::vector<models::PosedPart> parts;
        draw_crafts(s, {}, limit, false, parts);
        return parts;
    };
    EXPECT_FALSE(drawn(1499.0f, 1500.0f).empty());
    EXPECT_TRUE(drawn(1501.0f, 1500.0f).empty());
    // A far view of 8000 sees a craft 8000 out, drawn inside 0.97 × (6 × 8320 + 8000) of the eye
    // and, beyond 0.55 of it, pulled in.
    const float limit = craft_view_limit(8000.0f);
    for (const models::PosedPart& p : drawn(30000.0f, limit)) {
        const float d = glm::length(glm::vec3(p.model[3]));
        EXPECT_LT(d, 0.97f * (6.0f * limit + 8000.0f));
        EXPECT_LT(d, 30000.0f + r);
    }
}

}  // namespace craft_play_cases
}  // namespace
}  // namespace mf::game
