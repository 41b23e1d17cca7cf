// The axe help: opened by a tool-less strike on a tree, kept up to date by the tick, closed by
// the player, by a hatchet in the pack or by crafting one.
#include "game/actions/trees/axe_help.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "cue_counts.h"
#include "game/actions/trees/felling.h"
#include "game/game.h"
#include "game/items/crafting.h"
#include "game/items/hatchet_help.h"
#include "game/items/pack.h"
#include "game/new_game.h"
#include "game/tick.h"
#include "game_test_world.h"
#include "stacks.h"
#include "stage_run.h"
#include "world/gen/trees/tree_layout.h"
#include "world/stream/edits/game_edits.h"

namespace mf::game {
namespace {

using namespace item;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;

size_t times_said(const Game& g, std::string_view key) {
    return size_t(std::count(g.events.chat.begin(), g.events.chat.end(), key));
}
Game area_game() {
    Game g;
    g.player.position = {float(kAreaX), float(kAreaY), float(kAreaZ)};
    return g;
}

TEST(AxeHelp, OpensWithWhatTheHatchetStillNeeds) {
    constexpr uint16_t none = 0xFFFF;
    struct Case {
        const char* name;
        std::vector<Stack> pack;
        uint16_t stone_item, stone_count, wood_item;
        bool can_craft;
    };
    const Case cases[] = {
        {"empty pack", {}, Stone, 2, Log, false},
        {"one stone and a log", {S(Stone, 1), S(Log, 1)}, Stone, 1, none, false},
        {"stones, one plank", {S(Stone, 2), S(Planks, 1)}, none, 0, Log, false},
        {"stones and planks", {S(Stone, 2), S(Planks, 2)}, none, 0, none, true},
        {"stones and a birch log", {S(Stone, 3), S(Birch, 1)}, none, 0, none, true},
        {"stones split over bar and bag", {S(Stone, 1), S(Timber, 1), S(Stone, 1)}, none, 0, none, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game g = area_game();
        Pockets& p = g.items.pocket_sets.pockets[0];
        for (size_t i = 0; i < c.pack.size(); ++i)
            (i < 2 ? p.bar[3 + i] : p.bag[i]) = c.pack[i];
        open_axe_help(g.items.axe_help, g.items.axe_help_reopen, pack_in_use(g.items, g.player.mode),
                      g.player.mode, g.events, g.clock);
        ASSERT_TRUE(g.items.axe_help);
        const AxeHelp& h = *g.items.axe_help;
        EXPECT_EQ(h.needs[0].item, c.stone_item);
        if (c.stone_item != none) {
            EXPECT_EQ(h.needs[0].count, c.stone_count);
            EXPECT_EQ(h.needs[0].hint, "Break small stones and pebbles on the ground");
        }
        EXPECT_EQ(h.needs[1].item, c.wood_item);
        if (c.wood_item != none) {
            EXPECT_EQ(h.needs[1].count, 1);
            EXPECT_EQ(h.needs[1].hint, "Break roots, branches and fallen logs on the ground");
        }
        EXPECT_EQ(h.can_craft, c.can_craft);
        EXPECT_EQ(h.marked_count, 0);
        EXPECT_EQ(cues_named(g.events, "ui_open"), 1u);
        EXPECT_EQ(times_said(g, "chat.axe.need_hatchet"), c.can_craft ? 0u : 1u);
    }
    Game dreamer = area_game();
    dreamer.player.mode = GameMode::Dreamer;
    EXPECT_TRUE(
        axe_help_needs(pack_in_use(dreamer.items, dreamer.player.mode), dreamer.player.mode).can_craft);
}

TEST(AxeHelp, AHatchetInThePackRemindsInsteadAndClosingWaitsFourSeconds) {
    Game g = area_game();
    g.items.pocket_sets.pockets[0].bag[5] = S(Hatchet, 1);
    open_axe_help(g.items.axe_help, g.items.axe_help_reopen, pack_in_use(g.items, g.player.mode),
                  g.player.mode, g.events, g.clock);
    EXPECT_FALSE(g.items.axe_help);
    EXPECT_EQ(times_said(g, "chat.axe.take_hatchet"), 1u);
    g.clock += 3.9f;
    open_axe_help(g.items.axe_help, g.items.axe_help_reopen, pack_in_use(g.items, g.player.mode),
                  g.player.mode, g.events, g.clock);
    EXPECT_EQ(times_said(g, "chat.axe.take_hatchet"), 1u);
    g.clock += 0.2f;
    open_axe_help(g.items.axe_help, g.items.axe_help_reopen, pack_in_use(g.items, g.player.mode),
                  g.player.mode, g.events, g.clock);
    EXPECT_EQ(times_said(g, "chat.axe.take_hatchet"), 2u);

    Game d = area_game();
    open_axe_help(d.items.axe_help, d.items.axe_help_reopen, pack_in_use(d.items, d.player.mode),
                  d.player.mode, d.events, d.clock);
    ASSERT_TRUE(d.items.axe_help);
    d.events.sounds.clear();
    close_panel(d.items.axe_help, d.items.axe_help_reopen, d.events, d.clock);
    EXPECT_FALSE(d.items.axe_help);
    EXPECT_EQ(cues_named(d.events, "ui_close"), 1u);
    EXPECT_EQ(d.events.sounds.back().volume, 0.63f);
    close_panel(d.items.axe_help, d.items.axe_help_reopen, d.events, d.clock);
    EXPECT_EQ(cues_named(d.events, "ui_close"), 1u);  // nothing open: nothing to close
    d.clock += 3.9f;
    open_axe_help(d.items.axe_help, d.items.axe_help_reopen, pack_in_use(d.items, d.player.mode),
                  d.player.mode, d.events, d.clock);
    EXPECT_FALSE(d.items.axe_help);
    d.clock += 0.2f;
    open_axe_help(d.items.axe_help, d.items.axe_help_reopen, pack_in_use(d.items, d.player.mode),
                  d.player.mode, d.events, d.clock);
    EXPECT_TRUE(d.items.axe_help);
}

// The hands' strike without a felling tool, with the items' axe help as the guide.
void strike_without_tool(Game& g, const world::World& w, bool acting) {
    HatchetGuideInUse guide(g.items, g.player.mode);
    strike_tree_without_tool(g.hands, g.aim, g.player, g.events, held_item(g.items, g.player.mode), guide,
                             g.clock, w, acting);
}

// The first tree near the test area, with the player standing 1.5 blocks from its trunk.
std::optional<world::PlacedTree> stand_by_a_tree(Game& g, const world::World& w) {
    const auto trees = world::trees_around(w.seed(), float(kAreaX), float(kAreaZ), 200.0f);
    if (trees.empty()) return std::nullopt;
    const world::PlacedTree& t = trees.front();
    g.player.position = {t.x + 1.5f, t.y, t.z};
    g.aim.tree = {1, {t.cell_x, t.cell_z}, 1.2f};
    return t;
}

TEST(AxeHelp, AStrikeWithoutAFellingToolKnocksAndOpensIt) {
    const world::World w = testing::make_test_world();
    Game g = area_game();
    ASSERT_TRUE(stand_by_a_tree(g, w));
    strike_without_tool(g, w, false);  // not acting
    EXPECT_FALSE(g.items.axe_help);
    strike_without_tool(g, w, true);
    EXPECT_TRUE(g.items.axe_help);
    EXPECT_NE(g.hands.melee_swing.item, -1);
    EXPECT_EQ(cues_named(g.events, "mine_wood"), 1u);

    // A felling tool in hand belongs to felling: no help.
    Game armed = area_game();
    ASSERT_TRUE(stand_by_a_tree(armed, w));
    armed.items.pocket_sets.pockets[0].bar[0] = S(Sword, 1);
    armed.items.selected = 0;
    strike_without_tool(armed, w, true);
    EXPECT_FALSE(armed.items.axe_help);

    // Nothing aimed: nothing happens.
    Game idle = area_game();
    strike_without_tool(idle, w, true);
    EXPECT_FALSE(idle.items.axe_help);
    EXPECT_TRUE(idle.events.sounds.empty());
}

void put_prop(world::World& w, uint16_t kind, int32_t index, float dx, float dz) {
    world::GroundPropRecord r;
    r.kind = kind;
    r.cell = {kAreaX / 48, kAreaZ / 48, index};
    r.position = {float(kAreaX) + dx, float(kAreaY), float(kAreaZ) + dz};
    world::place_ground_prop(w, r);
}

TEST(AxeHelp, TheTickMarksTheNearestPropsOfTheOpenNeeds) {
    world::World w = testing::make_test_world();
    put_prop(w, 1, 0, 5.0f, 0.0f);     // Small rock: stones
    put_prop(w, 5, 1, 0.0f, 3.0f);     // Fallen log: wood
    put_prop(w, 9, 2, 2.0f, 0.0f);     // Leafy bush: never
    put_prop(w, 1, 3, 0.0f, -45.0f);   // too far
    put_prop(w, 15, 4, -40.0f, 0.0f);  // Exposed roots, exactly at the radius
    Game g = area_game();
    open_axe_help(g.items.axe_help, g.items.axe_help_reopen, pack_in_use(g.items, g.player.mode),
                  g.player.mode, g.events, g.clock);
    track_axe_help(g.items.axe_help, pack_in_use(g.items, g.player.mode), g.player.mode, g.player.position,
                   g.events, w);
    ASSERT_TRUE(g.items.axe_help);
    using Cell = std::array<int32_t, 3>;
    const int32_t tx = kAreaX / 48, tz = kAreaZ / 48;
    EXPECT_EQ(g.items.axe_help->marked, (std::vector<Cell>{{tx, tz, 1}, {tx, tz, 0}, {tx, tz, 4}}));
    EXPECT_EQ(g.items.axe_help->marked_count, 3);

    // Two stones: the stone need closes and the rocks are no longer marked, at once.
    g.items.pocket_sets.pockets[0].bar[2] = S(Stone, 2);
    track_axe_help(g.items.axe_help, pack_in_use(g.items, g.player.mode), g.player.mode, g.player.position,
                   g.events, w);
    EXPECT_EQ(g.items.axe_help->needs[0].item, 0xFFFF);
    EXPECT_EQ(g.items.axe_help->marked, (std::vector<Cell>{{tx, tz, 1}, {tx, tz, 4}}));

    // With the needs unchanged, a new prop is found on the half-second search only.
    put_prop(w, 19, 5, 1.0f, 0.0f);  // Log stack
    for (int i = 0; i < 29; ++i)
        track_axe_help(g.items.axe_help, pack_in_use(g.items, g.player.mode), g.player.mode,
                       g.player.position, g.events, w);
    EXPECT_EQ(g.items.axe_help->marked_count, 2);
    track_axe_help(g.items.axe_help, pack_in_use(g.items, g.player.mode), g.player.mode, g.player.position,
                   g.events, w);
    EXPECT_EQ(g.items.axe_help->marked_count, 3);
    EXPECT_EQ(g.items.axe_help->marked.front(), (Cell{tx, tz, 5}));

    // At most ten are marked.
    world::World many = testing::make_test_world();
    for (int32_t i = 0; i < 12; ++i)
        put_prop(many, 32, i, float(i), 1.0f);  // Flint shards
    Game m = area_game();
    open_axe_help(m.items.axe_help, m.items.axe_help_reopen, pack_in_use(m.items, m.player.mode),
                  m.player.mode, m.events, m.clock);
    track_axe_help(m.items.axe_help, pack_in_use(m.items, m.player.mode), m.player.mode, m.player.position,
                   m.events, many);
    EXPECT_EQ(m.items.axe_help->marked_count, 10);
    EXPECT_EQ(m.items.axe_help->marked.front(), (Cell{tx, tz, 0}));
}

TEST(AxeHelp, BecomingCraftableSpeaksOnceAndAHatchetClosesIt) {
    const world::World w = testing::make_test_world();
    Game g = area_game();
    open_axe_help(g.items.axe_help, g.items.axe_help_reopen, pack_in_use(g.items, g.player.mode),
                  g.player.mode, g.events, g.clock);
    track_axe_help(g.items.axe_help, pack_in_use(g.items, g.player.mode), g.player.mode, g.player.position,
                   g.events, w);
    g.events.sounds.clear();
    g.events.chat.clear();
    g.items.pocket_sets.pockets[0].bar[2] = S(Stone, 2);
    g.items.pocket_sets.pockets[0].bar[3] = S(Planks, 2);
    track_axe_help(g.items.axe_help, pack_in_use(g.items, g.player.mode), g.player.mode, g.player.position,
                   g.events, w);
    ASSERT_TRUE(g.items.axe_help);
    EXPECT_TRUE(g.items.axe_help->can_craft);
    EXPECT_EQ(g.items.axe_help->marked_count, 0);
    track_axe_help(g.items.axe_help, pack_in_use(g.items, g.player.mode), g.player.mode, g.player.position,
                   g.events, w);
    EXPECT_EQ(times_said(g, "chat.axe.can_craft"), 1u);
    EXPECT_EQ(cues_named(g.events, "ui_open"), 1u);

    // The craft key (or the panel's button) makes it and closes the help.
    EXPECT_TRUE(craft_tutorial_hatchet(g.items, g.player, g.events));
    EXPECT_FALSE(g.items.axe_help);
    EXPECT_TRUE(pack_has_hatchet(g.items, g.player.mode));

    // A hatchet found otherwise closes it on the next tick.
    Game h = area_game();
    open_axe_help(h.items.axe_help, h.items.axe_help_reopen, pack_in_use(h.items, h.player.mode),
                  h.player.mode, h.events, h.clock);
    h.items.pocket_sets.pockets[0].bag[0] = S(Hatchet, 1);
    track_axe_help(h.items.axe_help, pack_in_use(h.items, h.player.mode), h.player.mode, h.player.position,
                   h.events, w);
    EXPECT_FALSE(h.items.axe_help);

    // In the gather state neither the craft key nor the button acts.
    Game gather = area_game();
    open_axe_help(gather.items.axe_help, gather.items.axe_help_reopen,
                  pack_in_use(gather.items, gather.player.mode), gather.player.mode, gather.events,
                  gather.clock);
    EXPECT_FALSE(craft_tutorial_hatchet(gather.items, gather.player, gather.events));
    EXPECT_TRUE(gather.items.axe_help);
}

void objective_tick(Game& g, const world::World& w) {
    ItemsState& it = g.items;
    advance_hatchet_objective(it.hatchet_objective, it.hatchet_targets, it.hatchet_refresh,
                              pack_in_use(it, g.player.mode), g.player.mode, g.player.position, g.events, w);
}

TEST(HatchetObjective, GoalsFollowThePackAndTheCraftableTickSpeaksOnce) {
    constexpr uint16_t none = 0xFFFF;
    world::World w = testing::make_test_world();
    put_prop(w, 1, 0, 5.0f, 0.0f);  // Small rock: stones
    put_prop(w, 5, 1, 0.0f, 3.0f);  // Fallen log: wood
    struct Case {
        const char* name;
        GameMode mode;
        std::vector<Stack> pack;
        uint16_t stone_item, stone_needed, wood_item;
        bool can_craft;
        uint16_t targets;
    };
    const Case cases[] = {
        {"a new player", GameMode::Normal, {}, Stone, 2, Log, false, 2},
        {"one stone and a log", GameMode::Normal, {S(Stone, 1), S(Log, 1)}, Stone, 1, none, false, 1},
        {"stones, one plank", GameMode::Normal, {S(Stone, 2), S(Planks, 1)}, none, 0, Log, false, 1},
        {"stones and planks", GameMode::Normal, {S(Stone, 2), S(Planks, 2)}, none, 0, none, true, 0},
        {"Dreamer, empty pack", GameMode::Dreamer, {}, Stone, 2, Log, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game g = area_game();
        g.player.mode = c.mode;
        Pockets& p = g.items.pocket_sets.pockets[size_t(c.mode)];
        for (size_t i = 0; i < c.pack.size(); ++i)
            p.bag[i] = c.pack[i];
        ASSERT_TRUE(g.items.hatchet_targets);  // open from the start
        for (int tick = 0; tick < 3; ++tick)
            objective_tick(g, w);
        const HatchetObjective& o = g.items.hatchet_objective;
        EXPECT_EQ(o.goals[0].item, c.stone_item);
        if (c.stone_item != none) {
            EXPECT_EQ(o.goals[0].count, c.stone_needed);
        }
        EXPECT_EQ(o.goals[1].item, c.wood_item);
        EXPECT_EQ(o.can_craft, c.can_craft);
        EXPECT_EQ(o.target_count, c.targets);
        ASSERT_EQ(g.items.hatchet_targets->size(), c.targets);
        EXPECT_EQ(times_said(g, "chat.axe.can_craft"), c.can_craft ? 1u : 0u);
        EXPECT_EQ(cues_named(g.events, "ui_open"), c.can_craft ? 1u : 0u);
    }

    // Gathering the last of it: the notice comes on that tick, the targets go at once.
    Game g = area_game();
    g.items.pocket_sets.pockets[0].bag[0] = S(Stone, 2);
    g.items.pocket_sets.pockets[0].bag[1] = S(Planks, 1);
    objective_tick(g, w);
    EXPECT_EQ(g.items.hatchet_targets->size(), 1u);
    g.items.pocket_sets.pockets[0].bag[1] = S(Planks, 2);
    objective_tick(g, w);
    EXPECT_TRUE(g.items.hatchet_objective.can_craft);
    EXPECT_TRUE(g.items.hatchet_targets->empty());
    EXPECT_EQ(times_said(g, "chat.axe.can_craft"), 1u);
    EXPECT_EQ(g.events.sounds.back().volume, 0.63f);
    EXPECT_EQ(g.events.sounds.back().pitch, 1.0f);
}

TEST(HatchetObjective, PointsAtTheNearestPropsAndSearchesEveryHalfSecond) {
    world::World w = testing::make_test_world();
    put_prop(w, 1, 0, 5.0f, 0.0f);    // Small rock
    put_prop(w, 15, 1, 0.0f, -3.0f);  // Exposed roots
    put_prop(w, 9, 2, 1.0f, 0.0f);    // Leafy bush: serves no goal
    put_prop(w, 1, 3, 0.0f, 41.0f);   // beyond the 40 of the search
    Game g = area_game();
    objective_tick(g, w);
    using Cell = std::array<int32_t, 3>;
    const int32_t tx = kAreaX / 48, tz = kAreaZ / 48;
    auto cells = [&] {
        std::vector<Cell> out;
        for (const HatchetTarget& t : *g.items.hatchet_targets)
            out.push_back(t.cell);
        return out;
    };
    EXPECT_EQ(cells(), (std::vector<Cell>{{tx, tz, 1}, {tx, tz, 0}}));
    EXPECT_EQ(g.items.hatchet_targets->front().kind, 15);
    EXPECT_FLOAT_EQ(g.items.hatchet_targets->front().position[2], float(kAreaZ) - 3.0f);

    // With the goals unchanged a new prop shows on the next half-second search, not before.
    put_prop(w, 32, 4, 0.5f, 0.0f);  // Flint shards
    for (int i = 0; i < 29; ++i)
        objective_tick(g, w);
    EXPECT_EQ(g.items.hatchet_targets->size(), 2u);
    objective_tick(g, w);
    EXPECT_EQ(cells().front(), (Cell{tx, tz, 4}));

    // A changed goal searches at once: wood in the pack drops the roots.
    g.items.pocket_sets.pockets[0].bar[0] = S(Log, 1);
    objective_tick(g, w);
    EXPECT_EQ(cells(), (std::vector<Cell>{{tx, tz, 4}, {tx, tz, 0}}));

    // A prop buried in the ground is nothing to point at.
    world::World buried = testing::make_test_world();
    put_prop(buried, 1, 0, 2.0f, 0.0f);
    put_prop(buried, 1, 1, 4.0f, 0.0f);
    world::put_block(buried, {kAreaX + 2, kAreaY, kAreaZ}, world::Block::Grass, 0);
    Game b = area_game();
    objective_tick(b, buried);
    ASSERT_EQ(b.items.hatchet_targets->size(), 1u);
    EXPECT_EQ(b.items.hatchet_targets->front().cell, (Cell{tx, tz, 1}));

    // Never more than ten.
    world::World many = testing::make_test_world();
    for (int32_t i = 0; i < 12; ++i)
        put_prop(many, 32, i, float(i), 1.0f);
    Game m = area_game();
    objective_tick(m, many);
    EXPECT_EQ(m.items.hatchet_objective.target_count, 10);
    EXPECT_EQ(m.items.hatchet_targets->back().cell, (Cell{tx, tz, 9}));
}

TEST(HatchetObjective, AHatchetClosesItForGoodAndTheCraftKeyMakesOne) {
    world::World w = testing::make_test_world();
    put_prop(w, 1, 0, 5.0f, 0.0f);
    Game g = area_game();
    objective_tick(g, w);
    g.items.pocket_sets.pockets[0].bag[3] = S(Hatchet, 1);
    objective_tick(g, w);
    EXPECT_FALSE(g.items.hatchet_targets);
    g.items.pocket_sets.pockets[0].bag[3] = {};  // lost again: the objective stays closed
    objective_tick(g, w);
    EXPECT_FALSE(g.items.hatchet_targets);
    EXPECT_EQ(g.items.hatchet_objective.goals[0].item, 0xFFFF);

    // The craft key acts only once the objective says the hatchet can be made.
    Game c = area_game();
    EXPECT_FALSE(craft_tutorial_hatchet(c.items, c.player, c.events));
    c.items.pocket_sets.pockets[0].bag[0] = S(Stone, 2);
    c.items.pocket_sets.pockets[0].bag[1] = S(Log, 1);
    objective_tick(c, w);
    EXPECT_TRUE(craft_tutorial_hatchet(c.items, c.player, c.events));
    EXPECT_TRUE(pack_has_hatchet(c.items, c.player.mode));
    EXPECT_FALSE(c.items.hatchet_targets);
    EXPECT_EQ(times_said(c, "chat.axe.crafted"), 1u);

    // A new game's starting pack (2 Stone, 8 Planks) can make it already: the card offers the
    // craft from the start, without a notice on the first tick.
    Game fresh = new_game(w, false);
    fresh.events = {};
    objective_tick(fresh, w);
    EXPECT_TRUE(fresh.items.hatchet_objective.can_craft);
    EXPECT_EQ(times_said(fresh, "chat.axe.can_craft"), 0u);

    // The tick stage runs it: a new game's first tick fills the goals.
    Game t = area_game();
    FrameInput in;
    game_tick(t, w, in);
    EXPECT_EQ(t.items.hatchet_objective.goals[0].item, Stone);
    EXPECT_EQ(t.items.hatchet_objective.target_count, 1);
}

// The loose blocks' stage steps the objective and the axe help on the pack as it stood before the
// stage's pickups: a stone picked up there counts from the next tick on, when the objective alone
// says the hatchet can be made.
TEST(HatchetObjective, TheStageCountsThePackBeforeTheLooseBlocksFillIt) {
    world::World w = testing::make_test_world();
    Game g = area_game();
    Pockets& pack = g.items.pocket_sets.pockets[0];
    pack.bag[0] = S(Stone, 1);
    pack.bag[1] = S(Log, 1);
    open_axe_help(g.items.axe_help, g.items.axe_help_reopen, pack_in_use(g.items, g.player.mode),
                  g.player.mode, g.events, g.clock);
    ASSERT_TRUE(g.items.axe_help);
    ASSERT_TRUE(g.items.hatchet_targets);
    LooseBlock stone;
    stone.item = Stone;
    stone.age = 1.0f;
    stone.position = g.player.position + glm::vec3(0.0f, 0.78f, 0.0f);  // at the pickup point
    g.hands.loose_blocks = {stone};
    g.events = {};

    testing::run_tick_stage(g, w, "advance_loose_blocks");
    EXPECT_TRUE(g.hands.loose_blocks.empty());
    EXPECT_EQ(pack_count(pack, Stone), 2u);
    EXPECT_EQ(g.items.hatchet_objective.goals[0].item, Stone);
    EXPECT_EQ(g.items.hatchet_objective.goals[0].count, 1);
    EXPECT_FALSE(g.items.hatchet_objective.can_craft);
    EXPECT_FALSE(g.items.axe_help->can_craft);
    EXPECT_EQ(times_said(g, "chat.axe.can_craft"), 0u);

    testing::run_tick_stage(g, w, "advance_loose_blocks");
    EXPECT_EQ(g.items.hatchet_objective.goals[0].item, 0xFFFF);
    EXPECT_TRUE(g.items.hatchet_objective.can_craft);
    EXPECT_TRUE(g.items.axe_help->can_craft);
    EXPECT_EQ(times_said(g, "chat.axe.can_craft"), 1u);
    EXPECT_EQ(cues_named(g.events, "ui_open"), 1u);
}

}  // namespace
}  // namespace mf::game
