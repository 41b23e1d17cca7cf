#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "game/core/notice_handlers.h"
#include "game/game.h"
#include "game/new_game.h"
#include "game/tick.h"
#include "game/tick_rows.h"
#include "game_test_world.h"

namespace mf::game {
namespace {

using testing::make_test_world;

template <class Variant, class Check>
void each_kind(Check check) {
    [&]<size_t... I>(std::index_sequence<I...>) {
        (check.template operator()<std::variant_alternative_t<I, Variant>>(I), ...);
    }
    (std::make_index_sequence<std::variant_size_v<Variant>>{});
}

// Every notice a system may post, and every step a vehicles' notice carries, reaches a handler: a
// kind nobody takes would be posted and lost without a word. The tick's head reaches the items (the
// hand's item) before the game's own part (the poses), as it did in one handler.
TEST(NoticeHanding, EveryKindHasItsTakersInTheTablesOrder) {
    std::vector<std::string> lost;
    const auto check = [&]<class Kind>(size_t index) {
        if (notice_takers(&kNoticeKind<Kind>).empty()) lost.push_back(std::to_string(index));
    };
    each_kind<Notice>(check);
    each_kind<decltype(VehicleAftermath::steps)::value_type>(check);
    EXPECT_TRUE(lost.empty()) << "no taker for kinds " << ::testing::PrintToString(lost);

    EXPECT_EQ(notice_takers(&kNoticeKind<TickBegun>), (std::vector<std::string_view>{"items", "game"}));
    EXPECT_EQ(notice_takers(&kNoticeKind<HurtPlayer>), (std::vector<std::string_view>{"avatar"}));
    // Each system lets go of the player respawned or placed, then the game renews the aim.
    EXPECT_EQ(notice_takers(&kNoticeKind<Respawned>),
              (std::vector<std::string_view>{"hands", "creatures", "ships", "vehicles", "gadgets", "game"}));
    EXPECT_EQ(notice_takers(&kNoticeKind<PlayerPlaced>),
              (std::vector<std::string_view>{"hands", "items", "ships", "game"}));
    EXPECT_EQ(notice_takers(&kNoticeKind<PlayerSetDown>),
              (std::vector<std::string_view>{"spacecraft", "game"}));
    EXPECT_TRUE(notice_takers(&kNoticeKind<int>).empty());
}

// What the avatar keeps from the notices that set its record outright, each handed alone.
TEST(NoticeHanding, TheAvatarsRecordTakesWhatItsNoticesSay) {
    world::World w = make_test_world();
    struct Case {
        const char* name;
        Notice notice;
        bool (*holds)(const Game&);
    };
    const Case cases[] = {
        {"greetings", SpaceGreeted{16u | 32u}, [](const Game& g) { return g.avatar.space_notices == 48u; }},
        {"air", AirSupply{0.25f}, [](const Game& g) { return g.avatar.air_supply == 0.25f; }},
        {"near wall", NearWall{0.4f}, [](const Game& g) { return g.avatar.near_wall == 0.4f; }},
        {"plant cover", PlantCover{0.75f, 1},
         [](const Game& g) { return g.avatar.plant_cover == 0.75f && g.avatar.cover_crouched == 1; }},
    };
    for (const Case& c : cases) {
        Game g = new_game(w, false);
        ASSERT_FALSE(c.holds(g)) << c.name;
        post_notice(g.events, c.notice);
        hand_notices(g, w);
        EXPECT_TRUE(c.holds(g)) << c.name;
        EXPECT_TRUE(g.events.notices.empty()) << c.name;
    }
}

// A lightning strike beside a living player hurts them and says so; one that finds them fallen
// neither hurts nor speaks.
TEST(NoticeHanding, LightningHurtsALivingPlayerOnceAndTellsOfIt) {
    world::World w = make_test_world();
    Game g = new_game(w, false);
    g.player.health = 0.5f;
    post_notice(g.events, StruckByLightning{0.2f, {1.0f, 0.0f, 0.0f}});
    hand_notices(g, w);
    EXPECT_LT(g.player.health, 0.5f);
    ASSERT_EQ(g.events.chat.size(), 1u);

    Game fallen = new_game(w, false);
    fallen.player.health = 0.0f;
    post_notice(fallen.events, StruckByLightning{0.2f, {1.0f, 0.0f, 0.0f}});
    hand_notices(fallen, w);
    EXPECT_EQ(fallen.player.health, 0.0f);
    EXPECT_TRUE(fallen.events.chat.empty());
}

// A vehicle at speed runs into a walking player: they are thrown, the crash is heard at their feet
// (volume 0.7, pitch 1.3) and the blow lands.
TEST(NoticeHanding, AVehiclesStrikeThrowsThePlayerWithACrashAtTheFeet) {
    world::World w = make_test_world();
    Game g = new_game(w, false);
    g.player.health = 1.0f;
    g.events.sounds.clear();
    const glm::vec3 thrown{4.0f, 2.5f, -1.0f};
    post_notice(g.events, VehicleAftermath{{StruckByVehicle{thrown, HurtPlayer{0.25f, {0.0f, 0.0f, 1.0f}}}}});
    hand_notices(g, w);
    EXPECT_EQ(g.player.velocity, thrown);
    EXPECT_LT(g.player.health, 1.0f);
    const auto crash = std::find_if(g.events.sounds.begin(), g.events.sounds.end(),
                                    [](const SoundCue& c) { return c.name == "veh_crash"; });
    ASSERT_NE(crash, g.events.sounds.end());
    EXPECT_EQ(crash->position, g.player.position);
    EXPECT_FLOAT_EQ(crash->volume, 0.7f);
    EXPECT_FLOAT_EQ(crash->pitch, 1.3f);
}

// The respawn and the placing each let go of what the player held: the rowed boat and the hands'
// use both, and the respawn also the hook's line, the jetpack and the swing under way. A system
// dropped from a notice's takers, or given one it does not take, shows here.
TEST(NoticeHanding, TheRespawnAndThePlacingLetGoOfWhatThePlayerHeld) {
    world::World w = make_test_world();
    struct Case {
        const char* name;
        Notice notice;
        bool respawn;
    };
    const Case cases[] = {{"respawned", Respawned{}, true}, {"placed", PlayerPlaced{}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game g = new_game(w, false);
        g.ships.riding_boat = 0;
        g.gadgets.grapple.state = 1;
        g.gadgets.grapple.length = 6.0f;
        g.gadgets.jetpack_on = 1;
        g.hands.use_target = 3;
        g.hands.use_progress = 40;
        g.hands.melee_swing.item = 5;
        g.hands.throw_item = 9;
        post_notice(g.events, c.notice);
        hand_notices(g, w);
        EXPECT_FALSE(g.ships.riding_boat.has_value());
        EXPECT_EQ(g.hands.use_target, -1);
        EXPECT_EQ(g.hands.use_progress, 0u);
        EXPECT_EQ(g.gadgets.grapple.state, c.respawn ? -2 : 1);
        EXPECT_EQ(g.gadgets.grapple.length, c.respawn ? 0.0f : 6.0f);
        EXPECT_EQ(g.gadgets.jetpack_on, c.respawn ? 0 : 1);
        EXPECT_EQ(g.hands.melee_swing.item, c.respawn ? -1 : 5);
        EXPECT_EQ(g.hands.throw_item, c.respawn ? -1 : 9);
        EXPECT_TRUE(g.events.notices.empty());
    }
}

}  // namespace
}  // namespace mf::game
