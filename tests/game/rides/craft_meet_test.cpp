// The rockets and crafts in a game: what a rocket's blast does to the player, the decks the
// avatar walks on, a teleport with a rocket in hand, the crafts' chat words, using a craft, the
// craft's wheel and key, and what the crafts' stage leaves to the other systems.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "game/actions/aim.h"
#include "game/avatar/avatar.h"
#include "game/avatar/avatar_state.h"
#include "game/avatar/travel/placement.h"
#include "game/core/input.h"
#include "game/game.h"
#include "game/game_states.h"
#include "game/records/catalogues/craft_catalog.h"
#include "game/records/effects_state.h"
#include "game/records/items/pocket_moves.h"
#include "game/records/items/slot.h"
#include "game/shell.h"
#include "game/spacecraft/flight/craft.h"
#include "game/spacecraft/flight/rocket_flight.h"
#include "game/spacecraft/layout/craft_frame.h"
#include "game/spacecraft/layout/craft_layout.h"
#include "game/spacecraft/layout/rocket_pick.h"
#include "game/spacecraft/play/craft_play.h"
#include "game/spacecraft/play/rocket_place.h"
#include "game/tick.h"
#include "game/tick_rows.h"
#include "game/vehicles/vehicle.h"
#include "game_test_world.h"
#include "stage_run.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::game {
namespace {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;

size_t decks_of(const Game& g, DeckKind kind) {
    return static_cast<size_t>(std::count_if(g.avatar.decks.begin(), g.avatar.decks.end(),
                                             [&](const MovingDeck& d) { return d.kind == kind; }));
}

bool craft_chat_has(const Game& g, std::string_view line) {
    return std::find(g.events.chat.begin(), g.events.chat.end(), line) != g.events.chat.end();
}

struct CraftMeet : ::testing::Test {
    world::World w = testing::make_test_world();
    Game g;
    void SetUp() override { reset(); }
    void reset() { g = testing::player_on_floor(w, kAreaX - 40, kAreaX + 60, kAreaZ - 30, kAreaZ + 30); }
    // A rocket falling fast onto the floor 20 m east of the player: it blows up this tick.
    void crashing_rocket() {
        saved::Vessel v;
        v.position = {kAreaX + 20.5f, kAreaY + 1.2f, kAreaZ + 0.5f};
        v.velocity = {0.0f, -40.0f, 0.0f};
        v.flying = true;
        v.fuel = 30.0f;
        g.spacecraft.rockets = {v};
    }
};

// A rocket's blast throws and hurts a player in the Normal mode within 34 m of its centre, by
// 1.1 × (1 − d / 34), away from it and 4 m/s up; it kills a player aboard at once, and whoever is
// aboard, dead or dreaming, is thrown 6 m/s up. A paired finish under way spares the player: thrown
// 6 m/s up aboard, left as they were outside.
TEST_F(CraftMeet, ARocketsBlastHurtsByDistanceAndKillsWhoeverIsAboard) {
    struct Case {
        const char* what;
        GameMode mode;
        bool aboard;
        float health;  // before
        float x;       // the player's feet east of the area's middle
        bool paired = false;
    };
    const Case cases[] = {
        {"near, outside", GameMode::Normal, false, 1.0f, 0.0f},
        {"beyond 34 m", GameMode::Normal, false, 1.0f, -20.0f},
        {"a dreamer outside", GameMode::Dreamer, false, 1.0f, 0.0f},
        {"aboard, alive", GameMode::Normal, true, 1.0f, 0.0f},
        {"aboard, already dead", GameMode::Normal, true, 0.0f, 0.0f},
        {"aboard, dreaming", GameMode::Dreamer, true, 1.0f, 0.0f},
        {"near, outside, in a paired finish", GameMode::Normal, false, 1.0f, 0.0f, true},
        {"aboard, in a paired finish", GameMode::Normal, true, 1.0f, 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        crashing_rocket();
        g.player.mode = c.mode;
        g.player.health = c.health;
        g.player.position.x += c.x;
        if (c.aboard) g.spacecraft.rocket = 0;
        if (c.paired) g.player.paired_finish = Finish{};
        const glm::vec3 feet = g.player.position;
        testing::run_tick_stage(g, w, "advance_rockets");
        ASSERT_TRUE(g.spacecraft.rockets.empty());
        ASSERT_EQ(g.spacecraft.rocket_blasts.size(), 1u);
        if (c.aboard) {
            EXPECT_EQ(g.player.velocity, glm::vec3(0.0f, 6.0f, 0.0f));
            const bool killed = c.mode == GameMode::Normal && c.health > 0.0f && !c.paired;
            EXPECT_EQ(g.player.health, killed ? 0.0f : c.health);
            EXPECT_EQ(craft_chat_has(g, "chat.rocket.aboard_blew_up"), killed);
            // A living player killed aboard goes down hard where the blast caught them.
            const auto slash = std::find_if(g.events.sounds.begin(), g.events.sounds.end(),
                                            [](const SoundCue& s) { return s.name == "death_slash"; });
            if (!killed) {
                EXPECT_EQ(slash, g.events.sounds.end());
                continue;
            }
            ASSERT_TRUE(g.avatar.fallen);
            EXPECT_EQ(g.avatar.fallen->style, FallStyle::Heavy);
            EXPECT_EQ(g.player.grounded, 0);
            ASSERT_NE(slash, g.events.sounds.end());
            EXPECT_NEAR(glm::distance(slash->position, feet + glm::vec3(0.0f, 1.1f, 0.0f)), 0.0f, 1e-4f);
            EXPECT_FLOAT_EQ(slash->volume, 0.56f);
            EXPECT_FLOAT_EQ(slash->pitch, 0.84f);
            continue;
        }
        const glm::vec3 off = feet - g.spacecraft.rocket_blasts[0].position;
        const float d = glm::length(off);
        if (c.mode == GameMode::Normal && d < 34.0f && !c.paired) {
            ASSERT_GT(d, 15.0f);
            EXPECT_NEAR(g.player.health, 1.0f - 1.1f * (1.0f - d / 34.0f), 1e-4f);
            const glm::vec3 knock = off / d * 8.0f + glm::vec3(0.0f, 4.0f, 0.0f);
            EXPECT_NEAR(g.player.velocity.x, knock.x, 1e-4f);
            EXPECT_NEAR(g.player.velocity.y, knock.y, 1e-4f);
            EXPECT_NEAR(g.player.velocity.z, knock.z, 1e-4f);
        } else {
            if (c.mode == GameMode::Normal && !c.paired) {
                EXPECT_GE(d, 34.0f);
            }
            EXPECT_EQ(g.player.health, 1.0f);
            EXPECT_EQ(g.player.velocity, glm::vec3(0.0f));
        }
    }
}

// At the blast's very centre there is no direction away from it: the knock is straight up at
// 12 m/s. Only a player flying through the rocket stands there outside it; the full blow of 1.1
// kills them unshielded, while a raised shield takes it whole (and breaks), so they live and fly
// up.
TEST_F(CraftMeet, AtTheBlastsCentreTheKnockIsStraightUp) {
    crashing_rocket();
    g.player.mode = GameMode::Dreamer;  // untouched, to find where the rocket blows up
    testing::run_tick_stage(g, w, "advance_rockets");
    ASSERT_EQ(g.spacecraft.rocket_blasts.size(), 1u);
    const glm::vec3 centre = g.spacecraft.rocket_blasts[0].position;
    for (const bool shield : {true, false}) {
        SCOPED_TRACE(shield);
        reset();
        crashing_rocket();
        g.player.position = g.player.prev_position = centre;
        g.player.flying = 1;
        g.player.health = 1.0f;
        g.gadgets.shield_up = shield ? 1 : 0;
        g.gadgets.shield_charge = shield ? 1.0f : 0.0f;
        testing::run_tick_stage(g, w, "advance_rockets");
        ASSERT_EQ(g.spacecraft.rocket_blasts.size(), 1u);
        ASSERT_EQ(g.spacecraft.rocket_blasts[0].position, centre);
        if (shield) {
            EXPECT_EQ(g.player.health, 1.0f);
            EXPECT_EQ(g.player.velocity, glm::vec3(0.0f, 12.0f, 0.0f));
            EXPECT_EQ(g.gadgets.shield_up, 0);
        } else {
            EXPECT_EQ(g.player.health, 0.0f);
            EXPECT_EQ(g.player.velocity.y, 0.0f) << "a felled player is not thrown";
        }
    }
}

// The rockets publish one deck each, tick after tick, whatever count of them the last tick left
// (a list of decks emptied meanwhile does not throw the count off).
TEST_F(CraftMeet, EachRocketKeepsOneDeckEvenAfterTheDecksWereEmptied) {
    saved::Vessel v;
    v.position = {kAreaX + 20.5f, kAreaY + 1.0f, kAreaZ + 0.5f};
    g.spacecraft.rockets = {v, v};
    g.spacecraft.rockets[1].position.x += 20.0f;
    for (int t = 0; t < 3; ++t) {
        testing::run_tick_stage(g, w, "advance_rockets");
        ASSERT_EQ(decks_of(g, DeckKind::Rocket), 2u) << t;
    }
    g.avatar.decks.clear();
    g.avatar.deck_aboard.reset();
    testing::run_tick_stage(g, w, "advance_rockets");
    EXPECT_EQ(decks_of(g, DeckKind::Rocket), 2u);
    EXPECT_EQ(g.avatar.decks.size(), 2u);
}

// A craft publishes a deck while it is near and not flown by the player.
TEST_F(CraftMeet, ACraftIsADeckWhileNearAndNotPiloted) {
    struct Case {
        const char* what;
        float east;
        bool piloted;
        size_t decks;
    };
    const Case cases[] = {
        {"near", 20.0f, false, 1},
        {"near, piloted", 20.0f, true, 0},
        {"far", 600.0f, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        g.spacecraft.crafts = {
            new_craft(0, {kAreaX + c.east, kAreaY + 3.0f, kAreaZ + 0.5f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f))};
        if (c.piloted) g.spacecraft.craft_piloted = 0;
        testing::run_tick_stage(g, w, "advance_crafts");
        EXPECT_EQ(decks_of(g, DeckKind::Craft), c.decks);
    }
}

// Walking into a craft or taking its controls, the player leaves the deck underfoot: the craft
// carries them now.
TEST_F(CraftMeet, EnteringACraftLeavesTheDeckUnderfoot) {
    const auto& catalog = load_spacecraft_catalog();
    const auto walk_in = std::find_if(catalog.begin(), catalog.end(), [](const CraftEntry& e) {
        return e.interior != InteriorKind::Cockpit;
    });
    ASSERT_NE(walk_in, catalog.end());
    ASSERT_EQ(catalog[0].interior, InteriorKind::Cockpit);
    for (const uint64_t kind : {uint64_t{0}, static_cast<uint64_t>(walk_in - catalog.begin())}) {
        SCOPED_TRACE(kind);
        reset();
        g.spacecraft.crafts = {new_craft(kind, {kAreaX + 20.0f, kAreaY + 3.0f, kAreaZ + 0.5f},
                                         glm::quat(1.0f, 0.0f, 0.0f, 0.0f))};
        g.avatar.decks.resize(1);
        g.avatar.deck_aboard = 0;
        enter_craft(g.spacecraft, g.player, g.events, 0);
        ASSERT_EQ(g.spacecraft.craft_aboard, std::optional<uint32_t>(0));
        hand_notices(g, w);
        EXPECT_FALSE(g.avatar.deck_aboard);
    }
}

// A teleport drops the player free of the ground and, past a drop of 2 m, starts the slowed
// descent of drop / 3.5 + 4 seconds.
TEST_F(CraftMeet, ATeleportLeavesTheGroundAndSlowsOnlyADropOverTwoMetres) {
    struct Case {
        float drop, descent;
    };
    for (const Case& c : {Case{0.0f, 0.0f}, Case{2.0f, 0.0f}, Case{2.1f, 4.6f}, Case{7.0f, 6.0f}}) {
        SCOPED_TRACE(c.drop);
        reset();
        g.player.grounded = 1;
        const glm::vec3 to{kAreaX + 3.5f, kAreaY + 1.0f + c.drop, kAreaZ + 0.5f};
        testing::teleport_game(g, w, to, c.drop);
        EXPECT_EQ(g.player.position, to);
        EXPECT_EQ(g.player.grounded, 0);
        EXPECT_NEAR(g.avatar.descent_time, c.descent, 1e-5f);
        EXPECT_FLOAT_EQ(g.avatar.descent_floor, kAreaY + 1.0f);
    }
}

// A teleport at a rocket's helm takes the rocket along, upright and 2 m over the place, with the
// player in its seat; a rocket the player does not hold stays where it stands.
TEST_F(CraftMeet, ATeleportTakesOnlyTheHeldRocketAlong) {
    saved::Vessel v;
    v.position = {kAreaX + 20.5f, kAreaY + 1.0f, kAreaZ + 0.5f};
    v.tilt = {0.2f, 0.1f};
    g.spacecraft.rockets = {v};
    // Once at the helm, the helm since left.
    g.spacecraft.rocket = 0;
    ASSERT_EQ(*g.spacecraft.rocket, 0u);
    g.spacecraft.rocket.reset();
    const glm::vec3 to{kAreaX + 3.5f, kAreaY + 1.0f, kAreaZ + 0.5f};
    testing::teleport_game(g, w, to, 0.0f);
    EXPECT_EQ(g.spacecraft.rockets[0].position, v.position);
    EXPECT_EQ(g.spacecraft.rockets[0].tilt, v.tilt);
    EXPECT_EQ(g.player.position, to);
    // A helm index one past the last rocket holds none: the player alone lands where sent.
    g.spacecraft.rocket = 1;
    testing::teleport_game(g, w, to, 0.0f);
    EXPECT_EQ(g.spacecraft.rockets[0].position, v.position);
    EXPECT_EQ(g.player.position, to);

    g.spacecraft.rocket = 0;
    g.spacecraft.rockets[0].velocity = {1.0f, 2.0f, 3.0f};
    testing::teleport_game(g, w, to, 0.0f);
    const saved::Vessel& r = g.spacecraft.rockets[0];
    EXPECT_EQ(r.position, to + glm::vec3(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(r.tilt, glm::vec2(0.0f));
    EXPECT_EQ(r.velocity, glm::vec3(0.0f));
    EXPECT_TRUE(r.flying);
    EXPECT_NEAR(glm::length(g.player.position - (rocket_local_to_world(r, kRocketSeat) -
                                                 glm::vec3(0.0f, seat_hip_height(), 0.0f))),
                0.0f, 1e-4f);
    EXPECT_EQ(g.player.yaw, r.yaw);
}

// At a rocket's helm the player stage seats the body and ends the tick: no gait, speed nor air,
// and the swim eases off by a fifth a tick.
TEST_F(CraftMeet, ARocketsPilotSitsStillAndTheTickEndsThere) {
    saved::Vessel v;
    v.position = {kAreaX + 20.5f, kAreaY + 0.0f, kAreaZ + 0.5f};
    g.spacecraft.rockets = {v};
    g.spacecraft.rocket = 0;
    g.avatar.gait_weight = 0.7f;
    g.avatar.speed = 3.0f;
    g.avatar.air_weight = 0.4f;
    g.avatar.swim_weight = 0.5f;
    FrameInput input;
    input.look_applied = 1;
    EXPECT_EQ(testing::run_player_stages(g, w, input), Flow::End);
    EXPECT_EQ(g.spacecraft.rocket, 0u);
    EXPECT_EQ(g.avatar.gait_weight, 0.0f);
    EXPECT_EQ(g.avatar.speed, 0.0f);
    EXPECT_EQ(g.avatar.air_weight, 0.0f);
    EXPECT_FLOAT_EQ(g.avatar.swim_weight, 0.4f);
}

// The helm's stage flies the rocket in the air of the world it is in: over this world's ground a
// chute opened in flight holds, where on the airless Moon it would tear.
TEST_F(CraftMeet, AChuteOpenedAtTheHelmHoldsInTheAirOfTheWorld) {
    saved::Vessel v;
    v.position = {kAreaX + 20.5f, kAreaY + 40.0f, kAreaZ + 0.5f};
    v.flying = 1;
    g.spacecraft.rockets = {v};
    g.spacecraft.rocket = 0;
    FrameInput input;
    input.look_applied = 1;
    input.chute_key = 1;
    EXPECT_EQ(testing::run_player_stages(g, w, input), Flow::End);
    EXPECT_EQ(g.spacecraft.rockets[0].chute_deployed, 1);
    EXPECT_EQ(g.spacecraft.rockets[0].chute_torn, 0);
}

// The crafts' chat word is read without the blanks around it and in any case.
TEST_F(CraftMeet, TheCraftWordIsTrimmedAndReadInAnyCase) {
    spacecraft_chat_command(g, w, "list");
    const std::vector<std::string> listed = g.events.chat;
    ASSERT_FALSE(listed.empty());
    for (const std::string_view spelling : {"list ", " LIST\t", "\tList\r\n", "", "   "}) {
        SCOPED_TRACE(spelling);
        g.events.chat.clear();
        spacecraft_chat_command(g, w, spelling);
        EXPECT_EQ(g.events.chat, listed);
    }
    g.events.chat.clear();
    spacecraft_chat_command(g, w, " lists ");
    ASSERT_EQ(g.events.chat.size(), 1u);
    EXPECT_NE(g.events.chat[0], listed[0]);
}

// Using a craft in reach: an intact craft is boarded, a wreck not yet looted is stripped of its
// goods, and a looted wreck is only entered.
TEST_F(CraftMeet, UsingACraftBoardsItAndOnlyAnUnlootedWreckIsSalvaged) {
    struct Case {
        const char* what;
        bool wreck, looted;
    };
    const Case cases[] = {
        {"intact", false, false},
        {"a wreck", true, false},
        {"a looted wreck", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        Craft craft = new_craft(0, {}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        // A hull part's middle 1.5 m ahead of the eye.
        const PartState state{craft.door_open, craft.ramp_deploy};
        const auto& parts = craft_layout(craft).parts;
        const auto part = std::find_if(parts.begin(), parts.end(), [&](const LayoutPart& p) {
            return part_in_the_way(p, state) && p.max.x - p.min.x > 0.3f && p.max.y - p.min.y > 0.3f;
        });
        ASSERT_NE(part, parts.end());
        const glm::vec3 eye = eye_position(g);
        const glm::vec3 face{(part->min.x + part->max.x) / 2, (part->min.y + part->max.y) / 2, part->max.z};
        craft.position = eye + glm::vec3(0.0f, 0.0f, -1.5f) - face;
        if (c.wreck) craft.state = CraftFlight::Wreck;
        craft.looted = c.looted;
        g.spacecraft.crafts = {craft};
        const HandUse use = use_on_craft(g.spacecraft, g.player, g.events, view_ray(g.player, w),
                                         aimed_block_distance(g.aim), on_foot(g));
        EXPECT_TRUE(use.handled);
        EXPECT_TRUE(g.spacecraft.crafts[0].looted || !c.wreck) << "an unlooted wreck is stripped";
        // Only the stripping hands goods on, for the pack in the Normal mode, else dropped where the
        // wreck was looked at, thrown up at 1.
        EXPECT_EQ(use.goods.empty(), !c.wreck || c.looted);
        for (const HandGoods& goods : use.goods) {
            EXPECT_TRUE(goods.to_pack);
            EXPECT_EQ(goods.velocity, glm::vec3(0.0f, 1.0f, 0.0f));
            EXPECT_LT(glm::distance(goods.at, eye), 2.5f);
        }
        if (!c.wreck) {
            EXPECT_FALSE(g.spacecraft.crafts[0].looted);
            EXPECT_EQ(g.spacecraft.craft_aboard, std::optional<uint32_t>(0));
        }
    }
    // Crouching with no craft looked at works the ramp of the craft aboard; an index past the list
    // is no craft, and the use goes on to its next handler.
    reset();
    g.player.crouched = 1;
    g.spacecraft.crafts = {
        new_craft(0, {kAreaX + 300.0f, kAreaY + 40.0f, kAreaZ}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f))};
    for (const uint32_t aboard : {0u, 1u}) {
        g.spacecraft.craft_aboard = aboard;
        EXPECT_EQ(use_on_craft(g.spacecraft, g.player, g.events, view_ray(g.player, w),
                               aimed_block_distance(g.aim), on_foot(g))
                      .handled,
                  aboard == 0u)
            << aboard;
    }
}

namespace craft_stage_cases {

// Runs the stage that closes at `mark` on `input`, handing its notices on as the tick does.
void run_on(Game& g, world::World& w, std::string_view mark, FrameInput& input) {
    for (const Stage& stage : tick_stages())
        if (stage.row.mark == mark) {
            Claim claim = Claim::None;
            run_stage(stage, g, w, input, claim);
            hand_notices(g, w);
            return;
        }
    ADD_FAILURE() << "no stage " << mark;
}

const glm::quat kLevel{1.0f, 0.0f, 0.0f, 0.0f};

// While the player is at a craft's controls the wheel steps the craft's zoom by 1.15 within
// 0.35..3; the wheel is read from the hotbar slot selected, and a far slot still selects.
TEST_F(CraftMeet, TheCraftWheelZoomsOnlyAtTheControls) {
    struct Case {
        const char* what;
        bool piloting;
        uint64_t slot;  // the slot the wheel goes to, from 3 selected
        float zoom, after;
        bool selects;  // the wheel goes on to the hotbar
    };
    const Case cases[] = {
        {"the next slot zooms in", true, 4, 1.0f, 1.15f, false},
        {"the slot before zooms out", true, 2, 1.0f, 1.0f / 1.15f, false},
        {"in as far as 3", true, 4, 2.9f, 3.0f, false},
        {"out as far as 0.35", true, 2, 0.36f, 0.35f, false},
        {"a far slot", true, 7, 1.0f, 1.0f, true},
        {"away from the controls", false, 4, 1.0f, 1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        g.items.selected = 3;
        g.spacecraft.crafts = {new_craft(0, {kAreaX + 20.0f, kAreaY + 3.0f, kAreaZ + 0.5f}, kLevel)};
        if (c.piloting) g.spacecraft.craft_piloted = 0u;
        g.spacecraft.craft_zoom = c.zoom;
        FrameInput input;
        input.select = {1, c.slot};
        run_on(g, w, "craft_input", input);
        EXPECT_FLOAT_EQ(g.spacecraft.craft_zoom, c.after);
        EXPECT_EQ(input.select.kind, c.selects ? 1u : 0u);
        EXPECT_EQ(input.select.index, c.slot);
    }
}

// The craft key makes a quick craft of the item in hand; seated in a vehicle it is left for the
// vehicle's keys (which change seats with it).
TEST_F(CraftMeet, TheCraftKeyCraftsUnlessSeatedInAVehicle) {
    for (const bool seated : {false, true}) {
        SCOPED_TRACE(seated ? "seated" : "on foot");
        reset();
        set_pack_slot(g.items, g.player.mode, 0, item::Log, 1);
        if (seated) g.vehicles.vehicle_seat = std::pair{0u, 0u};
        FrameInput input;
        input.craft_key = 1;
        run_on(g, w, "craft_input", input);
        EXPECT_EQ(input.craft_key, seated ? 1 : 0);
        const Pockets& pack = g.items.pocket_sets.pockets[0];
        EXPECT_EQ(pack_count(pack, item::Planks), seated ? 0 : 4);
        EXPECT_EQ(pack_count(pack, item::Log), seated ? 1 : 0);
    }
}

// The crafts' stage hands on what its crafts leave to others: dust where a craft lands hard, smoke
// puffs where one breaks up, the cabin's air to the pilot.
TEST_F(CraftMeet, TheCraftsStageThrowsDustAndSmokeAndGivesThePilotAir) {
    const CraftLayout& layout = layout_of(0);
    ASSERT_FALSE(layout.feet.empty());
    // A hard landing 20 m east of the player, its feet meeting the floor this tick.
    const float descent = 12.0f;
    Craft landing = new_craft(
        0, {kAreaX + 20.5f, kAreaY + 0.8f - layout.feet.front().y + descent / 60.0f, kAreaZ + 0.5f}, kLevel);
    landing.gear = true;
    landing.gear_deploy = 1.0f;
    landing.velocity = {0.0f, -descent, 0.0f};
    g.spacecraft.crafts = {landing};
    const auto puffs = [&] { return g.vehicles.vehicle_smoke ? g.vehicles.vehicle_smoke->puffs.size() : 0u; };
    size_t puffs_before = puffs();
    testing::run_tick_stage(g, w, "advance_crafts");
    ASSERT_EQ(g.effects.debris.size(), 10u);
    for (const DebrisPiece& d : g.effects.debris)
        EXPECT_EQ(d.color, (std::array<float, 4>{0.45f, 0.4f, 0.35f, 1.0f}));
    EXPECT_EQ(puffs(), puffs_before);

    // A craft whose nose burns through breaks up in three puffs.
    reset();
    Craft burning = new_craft(0, {kAreaX + 20.5f, kAreaY + 30.0f, kAreaZ + 0.5f}, kLevel);
    burning.heat = 2.0f;
    burning.sections[0] = 1e-6f;
    g.spacecraft.crafts = {burning};
    puffs_before = puffs();
    testing::run_tick_stage(g, w, "advance_crafts");
    EXPECT_EQ(g.spacecraft.crafts[0].state, CraftFlight::Burning);
    EXPECT_EQ(puffs(), puffs_before + 3);
    EXPECT_TRUE(g.effects.debris.empty());

    // "/spaceship burn" breaks the nearest sound craft up at once: every section gone, three puffs.
    reset();
    g.spacecraft.crafts = {new_craft(0, {kAreaX + 20.5f, kAreaY + 30.0f, kAreaZ + 0.5f}, kLevel)};
    puffs_before = puffs();
    spacecraft_chat_command(g, w, "burn");
    EXPECT_EQ(g.spacecraft.crafts[0].state, CraftFlight::Burning);
    for (const float section : g.spacecraft.crafts[0].sections)
        EXPECT_EQ(section, 0.0f);
    EXPECT_EQ(puffs(), puffs_before + 3);

    // The pilot breathes the cabin's air, 1/360 a tick; a player outside does not.
    for (const bool piloting : {true, false}) {
        SCOPED_TRACE(piloting ? "piloting" : "outside");
        reset();
        g.spacecraft.crafts = {new_craft(0, {kAreaX + 20.5f, kAreaY + 30.0f, kAreaZ + 0.5f}, kLevel)};
        if (piloting) g.spacecraft.craft_piloted = 0u;
        g.avatar.air_supply = 0.5f;
        testing::run_tick_stage(g, w, "advance_crafts");
        EXPECT_NEAR(g.avatar.air_supply, piloting ? 0.5f + 1.0f / 360.0f : 0.5f, 1e-6f);
    }
}

// The player standing on a craft's deck stays aboard that craft's deck as the crafts publish theirs
// anew, behind the other frames' decks; the craft notes the player is on it.
TEST_F(CraftMeet, ThePlayerOnACraftsDeckStaysAboardIt) {
    g.spacecraft.crafts = {new_craft(0, {kAreaX + 20.5f, kAreaY + 3.0f, kAreaZ + 0.5f}, kLevel),
                           new_craft(0, {kAreaX - 20.5f, kAreaY + 3.0f, kAreaZ + 0.5f}, kLevel)};
    testing::run_tick_stage(g, w, "advance_crafts");
    ASSERT_EQ(decks_of(g, DeckKind::Craft), 2u);
    ASSERT_EQ(g.spacecraft.craft_aboard, std::nullopt);
    // A ship's deck ahead of them; the player on the second craft's deck.
    g.avatar.decks.insert(g.avatar.decks.begin(), MovingDeck{});
    g.avatar.deck_aboard = 2u;
    testing::run_tick_stage(g, w, "advance_crafts");
    ASSERT_EQ(g.avatar.decks.size(), 3u);
    EXPECT_EQ(g.avatar.decks[0].kind, DeckKind::Ship);
    EXPECT_EQ(g.avatar.deck_aboard, std::optional<uint32_t>(2u));
    EXPECT_EQ(g.avatar.decks[2].position, g.spacecraft.crafts[1].position);
    EXPECT_EQ(g.spacecraft.craft_aboard, std::optional<uint32_t>(1u));
}

// Standing in a walk-in craft's room the player is in that craft; flying through it, in none.
TEST_F(CraftMeet, AFlyingPlayerIsInNoCraft) {
    const auto& catalog = load_spacecraft_catalog();
    const auto walk_in = std::find_if(catalog.begin(), catalog.end(), [](const CraftEntry& e) {
        return e.interior != InteriorKind::Cockpit;
    });
    ASSERT_NE(walk_in, catalog.end());
    const uint64_t kind = static_cast<uint64_t>(walk_in - catalog.begin());
    for (const bool flying : {false, true}) {
        SCOPED_TRACE(flying ? "flying" : "standing");
        reset();
        g.spacecraft.crafts = {new_craft(kind, {kAreaX + 20.5f, kAreaY + 30.0f, kAreaZ + 0.5f}, kLevel)};
        const Craft& c = g.spacecraft.crafts[0];
        const LayoutBox& room = craft_layout(c).walk_boxes.at(0);
        g.player.position = craft_point_to_world(c.position, c.rotation, (room.min + room.max) * 0.5f);
        g.player.flying = flying ? 1 : 0;
        testing::run_tick_stage(g, w, "advance_crafts");
        EXPECT_EQ(g.spacecraft.craft_aboard, flying ? std::nullopt : std::optional<uint32_t>(0u));
    }
}

// A burning craft falls by its world's pull: 18.4 at home, the Moon's 2.944 without air there.
TEST_F(CraftMeet, ACraftFallsByItsWorldsPull) {
    for (const world::WorldKind kind : {world::WorldKind::Biomes, world::WorldKind::Moon}) {
        const bool moon = kind == world::WorldKind::Moon;
        SCOPED_TRACE(moon ? "the Moon" : "home");
        world::World place = world::World::create(7001, world::ForestGenerator::Models, kind, 1, 1);
        // The test area's chunks loaded empty, as in the test world.
        const world::ChunkKey lo = world::chunk_key_of(kAreaX - 48, kAreaZ - 48);
        const world::ChunkKey hi = world::chunk_key_of(kAreaX + 96, kAreaZ + 48);
        for (int32_t cx = lo.cx; cx <= hi.cx; ++cx)
            for (int32_t cz = lo.cz; cz <= hi.cz; ++cz)
                state_of(place).loaded.try_emplace(world::ChunkKey{cx, cz}, world::ChunkKey{cx, cz});
        Game game = testing::player_on_floor(place, kAreaX - 4, kAreaX + 4, kAreaZ - 4, kAreaZ + 4);
        Craft craft = new_craft(0, {kAreaX + 20.5f, kAreaY + 30.0f, kAreaZ + 0.5f}, kLevel);
        craft.state = CraftFlight::Burning;
        game.spacecraft.crafts = {craft};
        testing::run_tick_stage(game, place, "advance_crafts");
        const float fall = game.spacecraft.crafts[0].velocity.y;
        if (moon) {
            EXPECT_NEAR(fall, -2.944f / 60.0f, 1e-6f);
        } else {
            EXPECT_NEAR(fall, -18.4f / 60.0f, 0.01f);
        }
    }
}

}  // namespace craft_stage_cases

}  // namespace
}  // namespace mf::game
