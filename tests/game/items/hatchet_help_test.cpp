// The guidance towards the first hatchet on a small world of hand-placed ground props: which props
// give what the hatchet still needs, and how often the objective looks for them again.
#include "game/items/hatchet_help.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "game/core/events.h"
#include "game/records/items/pockets.h"
#include "game/records/items/slot.h"
#include "game/records/text.h"
#include "test_world.h"
#include "world/core/block.h"
#include "world/stream/edits/game_edits.h"

namespace mf::game {
namespace {
namespace hatchet_help_cases {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;

constexpr uint16_t kNone = 0xFFFF;

void put_prop(world::World& w, uint16_t kind, int32_t index, float dx, float dz = 0.5f) {
    world::GroundPropRecord r;
    r.kind = kind;
    r.cell = {kAreaX / 48, kAreaZ / 48, index};
    r.position = {float(kAreaX) + dx, float(kAreaY), float(kAreaZ) + dz};
    world::place_ground_prop(w, r);
}

glm::vec3 centre() {
    return {float(kAreaX), float(kAreaY), float(kAreaZ)};
}

// A prop serves the stone need when it is of stone, the wood need when it is of wood, and neither
// when it is a soft plant; among the catalogue kinds the logs give wood and the rocks stone.
TEST(HatchetHelp, PropsServeTheNeedTheirMaterialGives) {
    enum Gives { Stones, Wood, Nothing };
    struct Case {
        const char* what;
        uint16_t kind;
        Gives gives;
    };
    const Case cases[] = {
        {"Beach pebbles", 0, Stones},   {"Fallen log", 5, Wood},      {"Leafy bush", 9, Nothing},
        {"Exposed roots", 15, Wood},    {"Lichen slab", 16, Stones},  {"Log stack", 19, Wood},
        {"Ruined wall", 20, Stones},    {"Broken fence", 22, Wood},   {"Riverbank reeds", 25, Nothing},
        {"Driftwood", 26, Wood},        {"Seashells", 27, Nothing},   {"Volcanic rock", 40, Stones},
        {"Mossy fallen log", 62, Wood}, {"Desert rocks", 83, Stones},
    };
    const std::array<AxeNeed, 2> stones_only = {AxeNeed{item::Stone, 2, {}}, AxeNeed{}};
    const std::array<AxeNeed, 2> wood_only = {AxeNeed{}, AxeNeed{item::Log, 1, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world::World w = testing::make_test_world();
        put_prop(w, c.kind, 0, 3.0f);
        EXPECT_EQ(collect_in_radius(w, centre(), 40.0f, stones_only).size(), c.gives == Stones ? 1u : 0u);
        EXPECT_EQ(collect_in_radius(w, centre(), 40.0f, wood_only).size(), c.gives == Wood ? 1u : 0u);
    }
}

// A prop whose base lies inside a solid block is buried and never pointed at; one beside the block
// still is.
TEST(HatchetHelp, BuriedPropsAreLeftOut) {
    world::World w = testing::make_test_world();
    put_prop(w, 1, 0, 2.0f);
    put_prop(w, 1, 1, 4.0f);
    world::put_block(w, {kAreaX + 2, kAreaY, kAreaZ}, world::Block::Stone, 0);
    const std::array<AxeNeed, 2> stones = {AxeNeed{item::Stone, 2, {}}, AxeNeed{}};
    const auto found = collect_in_radius(w, centre(), 40.0f, stones);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].cell.z, 1);
}

// With its goals unchanged the objective looks again every half second (30 ticks), not sooner; a
// changed goal makes it look at once.
TEST(HatchetHelp, TheObjectiveLooksAgainEveryHalfSecondOrWhenAGoalChanges) {
    world::World w = testing::make_test_world();
    put_prop(w, 1, 0, 5.0f);
    Pockets pack;
    Events events;
    HatchetObjective objective;
    std::optional<std::vector<HatchetTarget>> targets{std::in_place};
    float refresh = 0.0f;
    const auto tick = [&] {
        advance_hatchet_objective(objective, targets, refresh, pack, GameMode::Normal, centre(), events, w);
    };
    tick();
    ASSERT_EQ(targets->size(), 1u);
    put_prop(w, 1, 1, 1.0f);
    for (int i = 0; i < 29; ++i) {
        tick();
        ASSERT_EQ(targets->size(), 1u) << "tick " << i + 1;
    }
    tick();
    ASSERT_EQ(targets->size(), 2u);
    EXPECT_EQ(targets->front().cell[2], 1) << "nearest first";

    // One stone picked: the stone goal changes, and the next tick looks again at once.
    put_prop(w, 1, 2, 0.5f);
    tick();
    pack.bag[0] = Stack{item::Stone, 1};
    tick();
    EXPECT_EQ(objective.goals[0].count, 1);
    EXPECT_EQ(targets->size(), 3u);
}

// The axe help opens once: a second strike while it is open neither sounds nor posts again.
TEST(HatchetHelp, AnOpenHelpIsNotOpenedAgain) {
    std::optional<AxeHelp> help;
    float reopen = 0.0f;
    Pockets pack;
    Events events;
    open_axe_help(help, reopen, pack, GameMode::Normal, events, 10.0f);
    ASSERT_TRUE(help);
    ASSERT_EQ(events.sounds.size(), 1u);
    ASSERT_EQ(events.chat.size(), 1u);
    help->needs[0].count = 7;  // whatever the help shows stays as it is
    open_axe_help(help, reopen, pack, GameMode::Normal, events, 10.0f);
    EXPECT_EQ(events.sounds.size(), 1u);
    EXPECT_EQ(events.chat.size(), 1u);
    EXPECT_EQ(help->needs[0].count, 7);
    EXPECT_NE(help->needs[1].item, kNone);
}

// The nearest prop comes first, whichever way it lies.
TEST(HatchetHelp, TheNearestPropComesFirst) {
    world::World w = testing::make_test_world();
    put_prop(w, 1, 0, 0.0f, 5.0f);
    put_prop(w, 1, 1, 3.0f, 0.0f);
    put_prop(w, 1, 2, -4.0f, -4.0f);
    const std::array<AxeNeed, 2> stones = {AxeNeed{item::Stone, 2, {}}, AxeNeed{}};
    const auto found = collect_in_radius(w, centre(), 40.0f, stones);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].cell.z, 1);
    EXPECT_EQ(found[1].cell.z, 0);
    EXPECT_EQ(found[2].cell.z, 2);
}

// The axe help marks only the props of a need still open: with wood in the pack the logs around
// are left alone and the rocks are marked.
TEST(HatchetHelp, TheHelpMarksOnlyWhatIsStillNeeded) {
    world::World w = testing::make_test_world();
    put_prop(w, 5, 0, 1.0f);   // Fallen log
    put_prop(w, 62, 1, 2.0f);  // Mossy fallen log
    put_prop(w, 1, 2, 3.0f);   // Small rock
    Pockets pack;
    pack.bag[0] = Stack{item::Log, 1};
    Events events;
    std::optional<AxeHelp> help;
    float reopen = 0.0f;
    open_axe_help(help, reopen, pack, GameMode::Normal, events, 0.0f);
    ASSERT_TRUE(help);
    ASSERT_EQ(help->needs[1].item, kNone);
    track_axe_help(help, pack, GameMode::Normal, centre(), events, w);
    track_axe_help(help, pack, GameMode::Normal, centre(), events, w);
    ASSERT_TRUE(help);
    EXPECT_EQ(help->marked, (std::vector<std::array<int32_t, 3>>{{kAreaX / 48, kAreaZ / 48, 2}}));
    EXPECT_EQ(help->marked_count, 1);
}

// The help says the hatchet can be made on the tick it becomes so, and only then; left to the
// objective it stays quiet.
TEST(HatchetHelp, TheHelpAnnouncesTheCraftOnceAndOnlyWhenAsked) {
    world::World w = testing::make_test_world();
    for (const bool announce : {true, false}) {
        SCOPED_TRACE(announce ? "announcing" : "left to the objective");
        Pockets pack;
        pack.bag[0] = Stack{item::Stone, 2};
        Events events;
        std::optional<AxeHelp> help;
        float reopen = 0.0f;
        open_axe_help(help, reopen, pack, GameMode::Normal, events, 0.0f);
        ASSERT_TRUE(help);
        events = {};
        track_axe_help(help, pack, GameMode::Normal, centre(), events, w, announce);
        EXPECT_TRUE(events.chat.empty()) << "nothing new to say";
        pack.bag[1] = Stack{item::Log, 1};
        for (int i = 0; i < 3; ++i)
            track_axe_help(help, pack, GameMode::Normal, centre(), events, w, announce);
        EXPECT_TRUE(help->can_craft);
        const size_t said =
            std::count(events.chat.begin(), events.chat.end(), translate_key("chat.axe.can_craft"));
        EXPECT_EQ(said, announce ? 1u : 0u);
        EXPECT_EQ(events.sounds.size(), announce ? 1u : 0u);
    }
}

}  // namespace hatchet_help_cases
}  // namespace
}  // namespace mf::game
