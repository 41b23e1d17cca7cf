// Recipes, crafting from the pack, the crafting grid with its substitutions and the boat repair,
// the craft key and the workbench.
#include "game/items/crafting.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/actions/hand_actions.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/items/recipe_catalogue.h"
#include "game/records/items/item_names.h"
#include "game/records/text.h"
#include "game_test_world.h"
#include "stacks.h"
#include "stage_hands.h"

namespace mf::game {
namespace {

using namespace item;
constexpr Slot N = Empty;

bool said(const Game& g, std::string_view key) {
    return std::find(g.events.chat.begin(), g.events.chat.end(), key) != g.events.chat.end();
}
bool sounded(const Game& g, std::string_view name) {
    return std::any_of(g.events.sounds.begin(), g.events.sounds.end(),
                       [&](const SoundCue& c) { return c.name == name; });
}

TEST(Recipes, TheTable) {
    struct Row {
        Slot output;
        uint16_t made;
        std::array<Slot, 4> entries;
        uint8_t station;
    };
    const Row rows[30] = {
        {Planks, 4, {Log, N, N, N}, 0},
        {Lantern, 2, {Log, Stone, N, N}, 0},
        {Torch, 4, {Planks, Charcoal, N, N}, 0},
        {Hatchet, 1, {Stone, Stone, Planks, Planks}, 0},
        {Warhammer, 1, {Ore, Ore, Planks, Planks}, 1},
        {Spear, 1, {Stone, Planks, Planks, Planks}, 0},
        {Pickaxe, 1, {Stone, Stone, Stone, Planks}, 0},
        {Shovel, 1, {Stone, Planks, N, N}, 0},
        {item::Furnace, 1, {Stone, Stone, Stone, Stone}, 0},
        {item::Workbench, 1, {Planks, Planks, Log, Log}, 0},
        {Rowboat, 1, {Planks, Planks, Planks, Planks}, 1},
        {Bow, 1, {Planks, Planks, Planks, Leaves}, 1},
        {Arrow, 8, {Planks, Stone, Leaves, N}, 0},
        {IronPickaxe, 1, {IronIngot, IronIngot, IronIngot, Planks}, 1},
        {DiamondPickaxe, 1, {Diamond, Diamond, Diamond, Planks}, 1},
        {SkyRocket, 1, {IronIngot, IronIngot, IronIngot, CoalOre}, 1},
        {Bucket, 1, {IronIngot, IronIngot, IronIngot, N}, 0},
        {HullPlanking, 1, {Planks, Planks, Planks, IronNugget}, 1},
        {Sailcloth, 1, {Wool, Wool, Wool, Thread}, 1},
        {Sloop, 1, {HullPlanking, HullPlanking, Sailcloth, Planks}, 1},
        {Cog, 1, {HullPlanking, HullPlanking, Sailcloth, IronIngot}, 1},
        {Galleon, 1, {Cog, HullPlanking, Sailcloth, IronIngot}, 1},
        {PowderShot, 8, {IronNugget, Charcoal, N, N}, 0},
        {PistolCartridge, 12, {CopperNugget, Charcoal, N, N}, 0},
        {RifleCartridge, 10, {CopperNugget, CopperNugget, Charcoal, N}, 0},
        {ShotgunShell, 6, {IronNugget, IronNugget, Charcoal, N}, 0},
        {HeavyCartridge, 5, {IronIngot, CopperNugget, Charcoal, N}, 0},
        {RocketShell, 2, {IronIngot, Charcoal, Charcoal, N}, 0},
        {SignalFlare, 4, {Thread, Charcoal, CopperNugget, N}, 0},
        {SteamCell, 4, {Copper, IronNugget, N, N}, 0},
    };
    ASSERT_EQ(recipe_table().size(), 30u);
    for (size_t i = 0; i < 30; ++i) {
        const Row& r = rows[i];
        const auto got = recipe_for(r.output);
        ASSERT_TRUE(got) << i;
        EXPECT_EQ(*got, (Recipe{r.output, r.made, r.entries, r.station})) << i;
        EXPECT_EQ(recipe_table()[i].output, r.output) << i;  // the match order
        // The grid spells each row's recipe, at a workbench.
        Pockets p;
        p.stations = kWorkbenchStation;
        for (size_t k = 0; k < 4; ++k)
            p.crafting[3 - k] = r.entries[k] == N ? Stack{} : S(r.entries[k], 1);  // any order
        const auto match = match_crafting_grid(p);
        ASSERT_TRUE(match) << i;
        EXPECT_EQ(match->output, r.output) << i;
    }
    EXPECT_FALSE(recipe_for(Sword));
    EXPECT_FALSE(recipe_for(Stone));
    EXPECT_FALSE(recipe_for(GunKalash));
    EXPECT_FALSE(recipe_for(Katana));  // found as loot only
    EXPECT_EQ(*recipe_for(ArmingSword), (Recipe{ArmingSword, 1, {IronIngot, IronIngot, Planks, Planks}, 1}));
}

TEST(Recipes, GridMatching) {
    struct Case {
        const char* what;
        std::array<Slot, 4> grid;
        uint8_t stations;
        Slot expected;  // 0xFFFF: nothing
    };
    const Case cases[] = {
        {"birch counts as a log", {Birch, N, N, N}, 0, Planks},
        {"timber and stone", {N, Stone, N, Timber}, 0, Lantern},
        {"coal ore counts as charcoal", {CoalOre, Planks, N, N}, 0, Torch},
        {"charcoal is not coal ore", {IronIngot, IronIngot, IronIngot, Charcoal}, 1, 0xFFFF},
        {"sky rocket at a workbench", {IronIngot, IronIngot, IronIngot, CoalOre}, 1, SkyRocket},
        {"sky rocket away from one", {IronIngot, IronIngot, IronIngot, CoalOre}, 0, 0xFFFF},
        {"boat repair", {DamagedRowboat, Planks, N, Planks}, 1, Rowboat},
        {"boat repair away from a workbench", {DamagedRowboat, Planks, Planks, N}, 0, 0xFFFF},
        {"a forged weapon", {Planks, IronIngot, Planks, IronIngot}, 1, ArmingSword},
        {"too few", {Stone, Stone, Planks, N}, 0, 0xFFFF},
        {"an empty grid", {N, N, N, N}, 0xFF, 0xFFFF},
        {"every station in Dreamer", {Planks, Planks, Planks, Planks}, 0xFF, Rowboat},
    };
    for (const Case& c : cases) {
        Pockets p;
        p.stations = c.stations;
        for (size_t k = 0; k < 4; ++k)
            p.crafting[k] = c.grid[k] == N ? Stack{} : S(c.grid[k], 5);
        const auto match = match_crafting_grid(p);
        EXPECT_EQ(match ? match->output : Slot{0xFFFF}, c.expected) << c.what;
    }
    // Amounts do not matter; the repair is made one at a time.
    Pockets p;
    p.stations = 1;
    p.crafting = {S(DamagedRowboat, 1), S(Planks, 30), S(Planks, 2), {}};
    EXPECT_EQ(match_crafting_grid(p)->made, 1);
}

Game normal_game() {
    Game g;
    g.items.pocket_sets.pockets[0].stations = 0;
    return g;
}

TEST(Craft, TakesUnitsFromTheLastSlotAndAddsTheOutput) {
    Game g = normal_game();
    Pockets& p = g.items.pocket_sets.pockets[0];
    p.bar[4] = S(Birch, 1);
    p.bag[11] = S(Log, 1);
    EXPECT_TRUE(craft(g.items, g.player, g.events, Planks));
    EXPECT_TRUE(p.bar[4].empty());  // the first log kind in slot order
    EXPECT_EQ(p.bag[11], S(Log, 1));
    EXPECT_EQ(p.bar[0], S(Planks, 4));
    ASSERT_EQ(g.events.sounds.size(), 1u);
    EXPECT_EQ(g.events.sounds[0].name, "craft");
    EXPECT_EQ(g.events.sounds[0].volume, 0.65f);

    Game h = normal_game();
    Pockets& q = h.items.pocket_sets.pockets[0];
    q.bar[2] = S(Stone, 5);
    q.bag[21] = S(Stone, 3);
    q.bar[0] = S(Planks, 2);
    EXPECT_TRUE(craft(h.items, h.player, h.events, Hatchet));
    EXPECT_EQ(q.bag[21], S(Stone, 1));  // both units from slot 30
    EXPECT_EQ(q.bar[2], S(Stone, 5));
    EXPECT_EQ(q.bar[0], S(Hatchet, 1));  // the planks freed slot 0

    // The last log of a full pack makes room for its planks.
    Game full = normal_game();
    for (size_t i = 0; i < 36; ++i)
        full.items.pocket_sets.pockets[0].at(i) = S(Stone, 64);
    full.items.pocket_sets.pockets[0].at(17) = S(Log, 1);
    EXPECT_TRUE(craft(full.items, full.player, full.events, Planks));
    EXPECT_EQ(full.items.pocket_sets.pockets[0].at(17), S(Planks, 4));

    // A full pack that cannot take the output keeps its log.
    full.items.pocket_sets.pockets[0].at(17) = S(Log, 2);
    EXPECT_FALSE(craft(full.items, full.player, full.events, Planks));
    EXPECT_EQ(full.items.pocket_sets.pockets[0].at(17), S(Log, 2));
    EXPECT_TRUE(said(full, "chat.inventory_full"));
    EXPECT_TRUE(sounded(full, "ui_error"));
}

TEST(Craft, Refusals) {
    Game torch = normal_game();
    torch.items.pocket_sets.pockets[0].bar[0] = S(Planks, 1);
    torch.items.pocket_sets.pockets[0].bar[1] = S(CoalOre, 1);
    EXPECT_TRUE(craft(torch.items, torch.player, torch.events, Torch));

    Game rocket = normal_game();
    rocket.items.pocket_sets.pockets[0].stations = kWorkbenchStation;
    rocket.items.pocket_sets.pockets[0].bar[0] = S(IronIngot, 3);
    rocket.items.pocket_sets.pockets[0].bar[1] = S(Charcoal, 1);
    const Pockets before = rocket.items.pocket_sets.pockets[0];
    EXPECT_FALSE(craft(rocket.items, rocket.player, rocket.events, SkyRocket));
    EXPECT_TRUE(said(rocket, "chat.craft.requires"));
    EXPECT_EQ(rocket.items.pocket_sets.pockets[0], before);

    Game hammer = normal_game();  // the station is tested first
    EXPECT_FALSE(craft(hammer.items, hammer.player, hammer.events, Warhammer));
    EXPECT_TRUE(said(hammer, "chat.craft.at_workbench"));
    ASSERT_EQ(hammer.events.sounds.size(), 1u);
    EXPECT_EQ(hammer.events.sounds[0].name, "ui_error");

    Game none = normal_game();
    EXPECT_FALSE(craft(none.items, none.player, none.events, Stone));
    EXPECT_TRUE(none.events.chat.empty());
    EXPECT_TRUE(none.events.sounds.empty());

    Game dreamer;
    dreamer.player.mode = GameMode::Dreamer;
    EXPECT_TRUE(craft(dreamer.items, dreamer.player, dreamer.events, Galleon));
    EXPECT_EQ(dreamer.items.pocket_sets.pockets[1].bar[0], S(Galleon, 1));
}

TEST(Craft, AWeaponFoundOnlyAsLootIsNotForgedAndSaysWhereItIsFound) {
    set_translator([](std::string_view key) -> std::string {
        if (key == "chat.weapon.not_forgeable") return "{name}: {how}";
        if (key == "chat.weapon.found_on") return "on {list}";
        return std::string(key);
    });
    Game g = normal_game();
    g.items.pocket_sets.pockets[0].stations = kWorkbenchStation;
    g.items.pocket_sets.pockets[0].bar[0] = S(IronIngot, 64);
    const Pockets before = g.items.pocket_sets.pockets[0];
    equip_weapon_command(g.items, g.player, g.events, Zweihander);
    EXPECT_EQ(g.events.chat, std::vector<std::string>{"Zweihander: on husk"});
    EXPECT_TRUE(sounded(g, "ui_error"));
    EXPECT_EQ(g.items.pocket_sets.pockets[0], before);
    set_translator(nullptr);
}

TEST(Craft, RecipeText) {
    EXPECT_EQ(recipe_text(*recipe_for(Hatchet)), "2 × Fieldstone + 2 × Timber planks");
    EXPECT_EQ(recipe_text(*recipe_for(RocketShell)), "1 × Iron ingot + 2 × recipes.label.either");
    EXPECT_EQ(recipe_text(*recipe_for(Warhammer)), "recipes.label.at_workbench");
}

TEST(Craft, CraftKey) {
    Game g = normal_game();
    Pockets& p = g.items.pocket_sets.pockets[0];
    p.bar[0] = S(Lantern, 1);
    p.bar[1] = S(Log, 2);
    p.bar[2] = S(Stone, 1);
    quick_craft(g.items, g.player, g.events, Lantern);
    EXPECT_TRUE(said(g, "chat.craft.lanterns"));
    EXPECT_EQ(p.bar[0], S(Lantern, 3));
    quick_craft(g.items, g.player, g.events, Stone);
    EXPECT_TRUE(said(g, "chat.craft.planks"));
    EXPECT_EQ(pack_count(p, Planks), 4);

    // The tutorial crafts planks first, then the hatchet into the selected slot.
    Game t = normal_game();
    t.items.axe_help = AxeHelp{.can_craft = true};
    t.items.pocket_sets.pockets[0].bar[3] = S(Stone, 2);
    t.items.pocket_sets.pockets[0].bar[4] = S(Log, 1);
    EXPECT_TRUE(craft_tutorial_hatchet(t.items, t.player, t.events));
    EXPECT_EQ(held_item(t.items, t.player.mode), Hatchet);
    EXPECT_FALSE(t.items.axe_help);
    EXPECT_TRUE(said(t, "chat.axe.crafted"));
    EXPECT_TRUE(said(t, "chat.equipped"));

    Game off = normal_game();
    EXPECT_FALSE(craft_tutorial_hatchet(off.items, off.player, off.events));
}

TEST(Workbench, OpeningItDropsTheMiningUnderWayAndARefusalLeavesIt) {
    // The hands leave the block they were mining for the screen, ready to mine again at once; a
    // workbench that cannot be used (the player crouches) leaves the mining as it was.
    using testing::kAreaX, testing::kAreaY, testing::kAreaZ;
    world::World w = testing::make_test_world();
    world::put_block(w, {kAreaX, kAreaY, kAreaZ}, world::Block::Workbench, 0);
    const std::array<int32_t, 3> cell{kAreaX, kAreaY, kAreaZ};
    for (const bool crouched : {false, true}) {
        Game g = normal_game();
        g.player.position = glm::vec3(kAreaX + 3.0f, kAreaY, kAreaZ);
        g.player.crouched = crouched ? 1 : 0;
        g.hands.mining.item = Planks;
        g.hands.mining_cooldown = 0.25f;
        EXPECT_EQ(use_workbench(testing::StageHands(g, w).work(), cell), !crouched);
        EXPECT_EQ(g.hands.mining.item, crouched ? Slot(Planks) : kEmptyCell) << crouched;
        EXPECT_EQ(g.hands.mining_cooldown, crouched ? 0.25f : 0.0f) << crouched;
    }
}

TEST(Workbench, RepairsTheMostDamagedBoatOrOpensTheScreen) {
    using testing::kAreaX, testing::kAreaY, testing::kAreaZ;
    world::World w = testing::make_test_world();
    world::put_block(w, {kAreaX, kAreaY, kAreaZ}, world::Block::Workbench, 0);
    const std::array<int32_t, 3> cell{kAreaX, kAreaY, kAreaZ};
    const glm::vec3 near(kAreaX + 3.0f, kAreaY, kAreaZ);

    Game g = normal_game();
    g.player.position = near;
    g.ships.boats = {
        {near, 0.5f, 0.0f}, {near, 0.2f, 0.0f}, {near, 0.1f, 1.0f}, {near + glm::vec3(20, 0, 0), 0.0f, 0.0f}};
    g.items.pocket_sets.pockets[0].bar[0] = S(Planks, 3);
    g.items.pocket_sets.pockets[0].bag[0] = S(Planks, 2);
    ASSERT_TRUE(use_workbench(testing::StageHands(g, w).work(), cell));
    EXPECT_EQ(g.ships.boats[1].health, 1.0f);  // cost ceil(0.8 × 4) = 4
    EXPECT_EQ(g.ships.boats[0].health, 0.5f);
    EXPECT_EQ(pack_count(g.items.pocket_sets.pockets[0], Planks), 1);
    EXPECT_EQ(g.items.pocket_sets.pockets[0].bar[0], S(Planks, 1));  // taken from the last slots first
    EXPECT_TRUE(said(g, "chat.workbench.repaired"));
    ASSERT_EQ(g.items.workbenches.size(), 1u);
    EXPECT_EQ(g.items.workbenches[0].cell, cell);

    ASSERT_TRUE(
        use_workbench(testing::StageHands(g, w).work(), cell));  // the 0.5 boat costs 2, only 1 plank left
    EXPECT_EQ(g.ships.boats[0].health, 0.5f);
    EXPECT_TRUE(said(g, "chat.workbench.repair_cost"));
    EXPECT_EQ(g.items.workbenches.size(), 1u);

    Game slight = normal_game();
    slight.ships.boats = {{near, 0.9995f, 0.0f}};  // not damaged
    slight.items.pocket_sets.pockets[0].bar[0] = S(DamagedRowboat, 1);
    ASSERT_TRUE(use_workbench(testing::StageHands(slight, w).work(), cell));
    EXPECT_EQ(slight.items.open_inventory, 1);
    EXPECT_TRUE(said(slight, "chat.workbench.repair_hint"));
    slight.ships.boats = {{near, 0.9f, 0.0f}};
    slight.items.pocket_sets.pockets[0].bar[1] = S(Planks, 1);
    ASSERT_TRUE(use_workbench(testing::StageHands(slight, w).work(), cell));
    EXPECT_EQ(slight.ships.boats[0].health, 1.0f);  // costs 1

    EXPECT_FALSE(
        use_workbench(testing::StageHands(g, w).work(), {kAreaX + 1, kAreaY, kAreaZ}));  // no workbench there
    g.player.crouched = 1;
    EXPECT_FALSE(use_workbench(testing::StageHands(g, w).work(), cell));

    // The stations mask: within 4.5 of the workbench, and only while it stands.
    Game s = normal_game();
    s.items.workbenches = {{cell, 0.0f}};
    s.player.position = glm::vec3(kAreaX + 4.0f, kAreaY, kAreaZ + 0.5f);
    update_stations(s.items, s.player, w);
    EXPECT_EQ(s.items.pocket_sets.pockets[0].stations, kWorkbenchStation);
    EXPECT_EQ(s.items.pocket_sets.pockets[1].stations, 0xFF);
    s.player.position.x += 1.1f;  // 4.6 away
    update_stations(s.items, s.player, w);
    EXPECT_EQ(s.items.pocket_sets.pockets[0].stations, 0);
}

// The workbench mends a boat within 9 of its cell's centre, 9 itself included, on every side.
TEST(Workbench, MendsABoatNineFromTheCellCentreOnEverySideAndNoFurther) {
    using testing::kAreaX, testing::kAreaY, testing::kAreaZ;
    world::World w = testing::make_test_world();
    world::put_block(w, {kAreaX, kAreaY, kAreaZ}, world::Block::Workbench, 0);
    const std::array<int32_t, 3> cell{kAreaX, kAreaY, kAreaZ};
    const glm::vec3 centre(kAreaX + 0.5f, kAreaY + 0.5f, kAreaZ + 0.5f);
    for (int axis = 0; axis < 3; ++axis)
        for (const float side : {1.0f, -1.0f})
            for (const float reach : {9.0f, 9.02f}) {
                Game g = normal_game();
                g.player.position = centre;
                glm::vec3 at = centre;
                at[axis] += side * reach;
                g.ships.boats = {{at, 0.5f, 0.0f}};
                g.items.pocket_sets.pockets[0].bar[0] = S(Planks, 4);
                ASSERT_TRUE(use_workbench(testing::StageHands(g, w).work(), cell));
                EXPECT_EQ(g.ships.boats[0].health == 1.0f, reach == 9.0f)
                    << "axis " << axis << " side " << side << " at " << reach;
            }
}

// The weapon command hands over only the five tools and the arsenal's weapons; any other item,
// craftable or not, is left alone without a word.
TEST(Craft, TheWeaponCommandTakesOnlyToolsAndArsenalWeapons) {
    for (const Slot tool : {Hatchet, Warhammer, Spear, Pickaxe, Shovel}) {
        Game g;
        g.player.mode = GameMode::Dreamer;
        equip_weapon_command(g.items, g.player, g.events, tool);
        EXPECT_EQ(held_item(g.items, g.player.mode), tool) << tool;
        EXPECT_TRUE(said(g, "chat.equipped")) << tool;
    }
    for (const Slot other : {Planks, Torch, Lantern, Stone}) {
        Game dreamer;
        dreamer.player.mode = GameMode::Dreamer;
        const Slot before = held_item(dreamer.items, dreamer.player.mode);
        equip_weapon_command(dreamer.items, dreamer.player, dreamer.events, other);
        EXPECT_EQ(held_item(dreamer.items, dreamer.player.mode), before) << other;
        EXPECT_TRUE(dreamer.events.chat.empty()) << other;

        // With the ingredients at hand nothing is crafted either.
        Game normal = normal_game();
        normal.items.pocket_sets.pockets[0].bar[1] = S(Log, 2);
        normal.items.pocket_sets.pockets[0].bar[2] = S(Stone, 2);
        normal.items.pocket_sets.pockets[0].bar[3] = S(Charcoal, 2);
        const Pockets kept = normal.items.pocket_sets.pockets[0];
        equip_weapon_command(normal.items, normal.player, normal.events, other);
        EXPECT_EQ(normal.items.pocket_sets.pockets[0], kept) << other;
        EXPECT_TRUE(normal.events.chat.empty()) << other;
        EXPECT_TRUE(normal.events.sounds.empty()) << other;
    }
}

// Only a living player opens a workbench: at health 0 the use passes on and nothing is noted.
TEST(Workbench, ADeadPlayerCannotUseIt) {
    using testing::kAreaX, testing::kAreaY, testing::kAreaZ;
    world::World w = testing::make_test_world();
    world::put_block(w, {kAreaX, kAreaY, kAreaZ}, world::Block::Workbench, 0);
    const std::array<int32_t, 3> cell{kAreaX, kAreaY, kAreaZ};
    for (const float health : {0.0f, 0.01f}) {
        Game g = normal_game();
        g.player.position = glm::vec3(kAreaX + 2.0f, kAreaY, kAreaZ);
        g.player.health = health;
        EXPECT_EQ(use_workbench(testing::StageHands(g, w).work(), cell), health > 0.0f) << health;
        EXPECT_EQ(g.items.workbenches.size(), health > 0.0f ? 1u : 0u) << health;
    }
}

}  // namespace
}  // namespace mf::game

// The recipe book's Planks entry: four planks from one piece of any wood, by hand.
TEST(RecipeCatalogue, PlanksFromAnyWood) {
    const auto book = mf::game::recipe_catalogue();
    const auto planks = std::find_if(book.begin(), book.end(), [](const mf::game::CatalogueRecipe& r) {
        return r.output == mf::game::item::Planks && r.kind == mf::game::RecipeKind::Craft;
    });
    ASSERT_NE(planks, book.end());
    EXPECT_EQ(planks->amount, 4);
    EXPECT_EQ(planks->category, 3);
    ASSERT_EQ(planks->ingredients.size(), 1u);
    EXPECT_EQ(planks->ingredients[0].amount, 1);
    EXPECT_EQ(
        planks->ingredients[0].items,
        (std::vector<mf::game::Slot>{mf::game::item::Log, mf::game::item::Timber, mf::game::item::Birch}));
}

// Book rows of grid recipes: a repeated entry counts up, Log and Charcoal list their stand-ins in
// item order, items without a recipe give no row, and each output falls in its category.
TEST(RecipeRows, IngredientsCountedStandInsAndCategories) {
    using namespace mf::game;
    using namespace mf::game::item;
    const std::vector<Slot> items{Torch, Stone, Hatchet, Lantern};
    const std::vector<CatalogueRecipe> rows = recipe_rows(items);
    ASSERT_EQ(rows.size(), 3u);  // Stone has no recipe
    EXPECT_EQ(rows[0].output, Torch);
    ASSERT_EQ(rows[0].ingredients.size(), 2u);
    EXPECT_EQ(rows[0].ingredients[1].items, (std::vector<Slot>{CoalOre, Charcoal}));
    EXPECT_EQ(rows[0].category, 5);
    EXPECT_EQ(rows[1].output, Hatchet);  // stone, stone, planks, planks
    ASSERT_EQ(rows[1].ingredients.size(), 2u);
    EXPECT_EQ(rows[1].ingredients[0].items, (std::vector<Slot>{Stone}));
    EXPECT_EQ(rows[1].ingredients[0].amount, 2);
    EXPECT_EQ(rows[1].ingredients[1].amount, 2);
    EXPECT_EQ(rows[1].category, 1);
    EXPECT_EQ(rows[2].ingredients[0].items, (std::vector<Slot>{Log, Timber, Birch}));
    EXPECT_TRUE(recipe_rows(std::vector<Slot>{}).empty());

    const std::pair<Slot, uint8_t> categories[] = {
        {Bread, 4}, {CookedPork, 4}, {Glowcap, 4},    {Terracotta, 3}, {item::Workbench, 3},
        {Arrow, 2}, {Galleon, 6},    {SkyRocket, 6},  {Bucket, 1},     {Lantern, 5},
        {Brick, 7}, {IronIngot, 7},  {SignalFlare, 7}};
    for (const auto& [out, category] : categories)
        EXPECT_EQ(recipe_category(out), category) << slot_name(out);
}

// The book's furnace entries: every input that makes the product, in item order, and the fuels
// that burn longest first (equal burn times in item order).
TEST(RecipeCatalogue, SmeltingInputsAndFuelOrder) {
    using namespace mf::game;
    using namespace mf::game::item;
    const auto book = recipe_catalogue();
    const auto smelt = [&](Slot out) {
        return std::find_if(book.begin(), book.end(), [&](const CatalogueRecipe& r) {
            return r.kind == RecipeKind::Smelt && r.output == out;
        });
    };
    const std::pair<Slot, std::vector<Slot>> inputs[] = {
        {Charcoal, {Log, Timber, Birch, Crimson, Driftwood}},
        {IronNugget, {Scrap, GoblinDagger}},
    };
    for (const auto& [out, want] : inputs) {
        const auto it = smelt(out);
        ASSERT_NE(it, book.end()) << slot_name(out);
        ASSERT_EQ(it->ingredients.size(), 2u);
        EXPECT_EQ(it->ingredients[0].items, want) << slot_name(out);
        EXPECT_EQ(it->station, 2);
    }
    const std::vector<Slot>& fuels = smelt(Glass)->ingredients[1].items;
    ASSERT_GT(fuels.size(), 2u);
    for (size_t i = 1; i < fuels.size(); ++i) {
        const float before = item_fuel(fuels[i - 1])->seconds, now = item_fuel(fuels[i])->seconds;
        EXPECT_GE(before, now) << slot_name(fuels[i - 1]) << " before " << slot_name(fuels[i]);
        if (before == now) EXPECT_LT(fuels[i - 1], fuels[i]);
    }
    EXPECT_GT(item_fuel(fuels.front())->seconds, item_fuel(fuels.back())->seconds);
}
