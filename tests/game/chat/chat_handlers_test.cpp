// What the game does with the chat's requests: the creature census and summons, the ships, the
// spacecraft, the vehicles and the energy arsenal, each answering in the game's chat lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "base/num.h"
#include "game/commands/blast_commands.h"
#include "game/commands/creature_census.h"
#include "game/commands/energy_arsenal.h"
#include "game/commands/spacecraft_commands.h"
#include "game/commands/vehicle_commands.h"
#include "game/creatures/creature_queries.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/species_keys.h"
#include "game/creatures/summon.h"
#include "game/game_states.h"
#include "game/records/catalogues/craft_catalog.h"
#include "game/records/text.h"
#include "game/shell.h"
#include "game_test_world.h"
#include "models/creatures/builtin_species.h"
#include "models/creatures/legion.h"

namespace mf::game {
namespace {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;

// Every key becomes "key" followed by the values of its arguments, so a line shows both
// (`shown` drops the places of the arguments a key does not take).
struct KeyEcho {
    KeyEcho() {
        set_translator([](std::string_view key) {
            return std::string(key) +
                   "[{n}{name}{length}{family}{id}{total}{hostile}{animals}{birds}{fish}{older}]";
        });
    }
    ~KeyEcho() { set_translator(nullptr); }
};

struct ChatHandlers : ::testing::Test {
    KeyEcho echo;
    world::World world = testing::make_test_world();
    Game game = testing::player_on_floor(world, kAreaX - 24, kAreaX + 24, kAreaZ - 24, kAreaZ + 24);
};

std::string shown(const std::string& line) {
    return std::regex_replace(line, std::regex(R"(\{[a-z_]+\})"), "");
}

std::vector<std::string> shown(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        out.push_back(shown(l));
    return out;
}

bool queued(const Game& g, std::string_view cue) {
    return std::any_of(g.events.sounds.begin(), g.events.sounds.end(),
                       [&](const SoundCue& c) { return c.name == cue; });
}

TEST_F(ChatHandlers, VehiclesInNormalModeAndSpacecraftWithoutCraftsAnswerWithTheirRefusals) {
    struct Case {
        const char* what;
        GameMode mode;
        void (*run)(Game&, const world::World&);
        const char* line;
    };
    const Case cases[] = {
        {"vehicle list, Normal", GameMode::Normal,
         [](Game& g, const world::World&) {
             vehicle_chat_command(g.player.mode == GameMode::Dreamer, g.events, 0, g.clock);
         },
         "chat.vehicle.dreamer_only[]"},
        {"vehicle random, Normal", GameMode::Normal,
         [](Game& g, const world::World&) {
             vehicle_chat_command(g.player.mode == GameMode::Dreamer, g.events, 1, g.clock);
         },
         "chat.vehicle.dreamer_only[]"},
        {"spaceship board", GameMode::Dreamer,
         [](Game& g, const world::World& w) { spacecraft_chat_command(g, w, spacecraft_word(2)); },
         "chat.spacecraft.none_around[]"},
        {"spaceship burn", GameMode::Normal,
         [](Game& g, const world::World& w) { spacecraft_chat_command(g, w, "  BURN "); },
         "chat.spacecraft.none_around[]"},
        {"spaceship fleet", GameMode::Normal,
         [](Game& g, const world::World& w) { spacecraft_chat_command(g, w, spacecraft_word(4)); },
         "chat.spacecraft.fleet_none[]"},
        {"ship sloop", GameMode::Normal, [](Game& g, const world::World& w) { ship_chat_command(g, w, 0); },
         "chat.ship.no_room[sloop27]"},
        {"ship cog", GameMode::Dreamer, [](Game& g, const world::World& w) { ship_chat_command(g, w, 1); },
         "chat.ship.no_room[fishing cog36]"},
        {"ship galleon", GameMode::Normal, [](Game& g, const world::World& w) { ship_chat_command(g, w, 2); },
         "chat.ship.no_room[galleon59]"},
        {"ship burn", GameMode::Normal, [](Game& g, const world::World& w) { ship_chat_command(g, w, 3); },
         "chat.ship.none_afloat[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game.events.chat.clear();
        game.events.sounds.clear();
        game.player.mode = c.mode;
        c.run(game, world);
        ASSERT_EQ(game.events.chat.size(), 1u);
        EXPECT_EQ(shown(game.events.chat)[0], c.line);
    }
    // A launch that finds no water spot is a refusal, with its sound.
    ship_chat_command(game, world, 2);
    EXPECT_TRUE(queued(game, "ui_error"));
}

TEST_F(ChatHandlers, TheWordsOfTheCommandsAndTheirCodes) {
    EXPECT_EQ(parse_vehicle_word(""), 0);
    EXPECT_EQ(parse_vehicle_word(" LIST "), 0);
    EXPECT_EQ(parse_vehicle_word("Random"), 1);
    EXPECT_EQ(parse_vehicle_word("tank"), std::nullopt);
    EXPECT_EQ(parse_spacecraft_word(""), 0);
    EXPECT_EQ(parse_spacecraft_word("Fleet"), 4);
    EXPECT_EQ(parse_spacecraft_word("no-such-craft"), std::nullopt);
    // A class word names its first type; every id comes back as its own code.
    EXPECT_EQ(parse_spacecraft_word(" Corvette "), 5 + *spacecraft_index_by_word("corvette"));
    for (uint16_t code = 0; code < 5 + 112; ++code)
        EXPECT_EQ(parse_spacecraft_word(spacecraft_word(code)), code);
    EXPECT_EQ(spacecraft_word(5), load_spacecraft_catalog()[0].id);
    EXPECT_EQ(spacecraft_word(5 + 112), "");
}

TEST_F(ChatHandlers, BurnSetsTheNearestAfloatShipOnFire) {
    const glm::vec3 me = game.player.position;
    saved::Ship burning;
    burning.position = me + glm::vec3(5.0f, 0.0f, 0.0f);
    burning.state = 3.0f;
    saved::Ship far_one;
    far_one.kind = saved::ShipKind::Cog;
    far_one.position = me + glm::vec3(0.0f, 0.0f, 40.0f);
    saved::Ship near_one;
    near_one.kind = saved::ShipKind::Galleon;
    near_one.position = me + glm::vec3(-20.0f, 0.0f, 0.0f);
    near_one.roll = -0.2f;
    near_one.moored = true;
    near_one.orders = {2, 0.3f, true};
    near_one.sections = {1.0f, 1.0f, 1.0f};
    game.ships.ships = {burning, far_one, near_one};
    ship_chat_command(game, world, 3);
    ASSERT_EQ(game.events.chat.size(), 1u);
    EXPECT_EQ(shown(game.events.chat)[0], "chat.ship.catches_fire[galleon]");
    const saved::Ship& s = game.ships.ships[2];
    ASSERT_TRUE(std::holds_alternative<float>(s.state));
    EXPECT_EQ(std::get<float>(s.state), 0.0f);
    EXPECT_EQ(s.sections, (std::array<float, 3>{1.0f, 0.0f, 1.0f}));
    EXPECT_EQ(s.orders, saved::Orders{});
    EXPECT_EQ(s.list, -1.0f);
    EXPECT_FALSE(s.moored);
    EXPECT_TRUE(queued(game, "boat_ignite"));
    // The burning one and the far one are left as they were.
    EXPECT_EQ(game.ships.ships[0], burning);
    EXPECT_EQ(game.ships.ships[1], far_one);
}

TEST_F(ChatHandlers, TheFleetListsTheNearestCraftsFirst) {
    const glm::quat level{1.0f, 0.0f, 0.0f, 0.0f};
    const Craft a = new_craft(1, game.player.position + glm::vec3(0.0f, 0.0f, 300.0f), level);
    const Craft b = new_craft(0, game.player.position + glm::vec3(30.0f, 0.0f, 40.0f), level);
    game.spacecraft.crafts = {a, b};
    spacecraft_chat_command(game, world, "fleet");
    ASSERT_EQ(game.events.chat.size(), 2u);
    const std::string near_name = shown(craft_display_name(spacecraft_entry(0)));
    const std::string far_name = shown(craft_display_name(spacecraft_entry(1)));
    EXPECT_EQ(shown(game.events.chat)[0], fmt::format("{}: {:.0f} {:.0f} {:.0f} (50 m)", near_name,
                                                      b.position.x, b.position.y, b.position.z));
    EXPECT_TRUE(shown(game.events.chat)[1].starts_with(far_name + ": ")) << shown(game.events.chat)[1];
    EXPECT_TRUE(shown(game.events.chat)[1].ends_with(" (300 m)")) << shown(game.events.chat)[1];
}

TEST_F(ChatHandlers, TheArsenalFillsThePackWithWhatFitsWhole) {
    struct Case {
        uint8_t choice;
        uint32_t free_cells;
        Slot first;
        uint32_t given;
        const char* family;
    };
    const Case cases[] = {
        {7, 36, 444, 10, "cryo"},     {7, 3, 444, 3, "cryo"},     {0, 36, 374, 10, "beam"},
        {10, 36, 474, 11, "gadgets"}, {10, 0, 474, 0, "gadgets"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.choice));
        game.events.chat.clear();
        // The cells past the free ones hold full stacks of stone.
        for (uint32_t s = 0; s < kPackSlots; ++s)
            set_pack_slot(game.items, game.player.mode, s, s < c.free_cells ? 0 : item::Stone,
                          s < c.free_cells ? 0 : 64);
        give_energy_arsenal(pack_in_use(game.items, game.player.mode), game.events, c.choice);
        ASSERT_EQ(game.events.chat.size(), 1u);
        EXPECT_EQ(shown(game.events.chat)[0],
                  fmt::format("chat.energy.arsenal_given[{}{}]", c.given, c.family));
        const Pockets& pack = pack_in_use(game.items, game.player.mode);
        for (uint32_t k = 0; k < c.given; ++k)
            EXPECT_EQ(pack.at(k), (Stack{Slot(c.first + k), 1})) << k;
        for (uint32_t k = c.given; k < c.free_cells; ++k)
            EXPECT_TRUE(pack.at(k).empty()) << k;
    }
}

TEST_F(ChatHandlers, TheCensusCountsTheLivingWithinEightyMetres) {
    const uint16_t wolf = *species_from_key("wolf");
    const uint16_t crow = *species_from_key("crow");
    const uint16_t cod = *species_from_key("cod");
    const uint16_t rabbit = *species_from_key("rabbit");
    const glm::vec3 me = game.player.position;
    auto add = [&](uint16_t kind, glm::vec3 offset, uint16_t health) {
        Creature c = new_creature(game.creatures.creatures.size() + 1, kind, me + offset, 0.0f);
        c.health = health;
        game.creatures.creatures.push_back(c);
    };
    add(wolf, {80.0f, 0.0f, 0.0f}, 10);  // exactly at the edge: counted
    add(wolf, {0.0f, 0.0f, 12.4f}, 10);
    add(wolf, {0.0f, 0.0f, 5.0f}, 0);    // dead
    add(wolf, {0.0f, 80.5f, 0.0f}, 10);  // beyond
    add(crow, {3.0f, 4.0f, 0.0f}, 4);
    add(cod, {0.0f, -30.0f, 0.0f}, 5);
    add(rabbit, {20.0f, 0.0f, 0.0f}, 6);
    HostileCreature at_edge;
    at_edge.position = me + glm::vec3(0.0f, 0.0f, -80.0f);  // not strictly inside
    HostileCreature inside;
    inside.position = me + glm::vec3(0.0f, 0.0f, -79.0f);
    HostileCreature dead;  // two of them, so that counting the dead instead shows
    dead.position = me + glm::vec3(0.0f, 0.0f, -10.0f);
    dead.health = 0;
    game.creatures.hostiles = {at_edge, inside, dead, dead};
    game.clock_minutes = 365;
    mobs_chat_command(creature_census(game.creatures), &census_kind, game.player.position, game.clock_minutes,
                      game.events);
    ASSERT_EQ(game.events.chat.size(), 2u);
    // total, hostile, animals, birds, fish, older; the time goes where the key says.
    EXPECT_EQ(shown(game.events.chat)[0], "chat.mobs.summary[621111]");
    EXPECT_EQ(
        shown(game.events.chat)[1],
        shown(fmt::format(
            "{} \u00D71 (5 m) \u00B7 {} \u00D72 (12 m) \u00B7 {} \u00D71 (20 m) \u00B7 {} \u00D71 (30 m)",
            species_name(crow), species_name(wolf), species_name(rabbit), species_name(cod))));
    // With the simulation off a note follows.
    game.events.chat.clear();
    game.creatures.bestiary = 0;
    mobs_chat_command(creature_census(game.creatures), &census_kind, game.player.position, game.clock_minutes,
                      game.events);
    ASSERT_EQ(game.events.chat.size(), 3u);
    EXPECT_EQ(shown(game.events.chat)[2], "chat.mobs.bestiary_off[]");
}

TEST_F(ChatHandlers, ASummonedCreatureStandsAheadFacingThePlayer) {
    const uint16_t wolf = *species_from_key("wolf");
    // Ground where the world says its surface lies, 5 ahead of the player.
    const int32_t tx = kAreaX + 5, tz = kAreaZ;
    const int32_t h = world::world_height_at(world, tx, tz);
    testing::fill(world, tx - 1, tx + 1, h - 1, h - 1, tz - 1, tz + 1, world::Block::Stone);
    testing::fill(world, tx - 1, tx + 1, h, h + 3, tz - 1, tz + 1, world::Block::Air);
    game.player.yaw = base::kHalfPi;  // looking towards +x
    summon_creature(game.creatures, game.player, game.events, world, wolf);
    ASSERT_EQ(game.creatures.creatures.size(), 1u);
    const Creature& c = game.creatures.creatures[0];
    EXPECT_EQ(c.kind, wolf);
    EXPECT_EQ(c.position, glm::vec3(float(tx) + 0.5f, float(h), float(tz) + 0.5f));
    EXPECT_EQ(c.home, c.position);
    EXPECT_NEAR(c.yaw, std::atan2(-5.0f, -(game.player.position.z - c.position.z)), 1e-5f);
    EXPECT_EQ(game.creatures.spawn_counter, 1u);
    EXPECT_EQ(c.id, spawn_draws(world.seed(), 1).id);
    ASSERT_EQ(game.events.chat.size(), 1u);
    EXPECT_EQ(shown(game.events.chat)[0], shown("chat.summon.done[" + species_name(wolf) + "]"));
    // Off the floor there is no footing within reach: no creature, a refusal.
    game.events.chat.clear();
    game.player.position.x += 60.0f;
    summon_creature(game.creatures, game.player, game.events, world, wolf);
    EXPECT_EQ(game.creatures.creatures.size(), 1u);
    ASSERT_EQ(game.events.chat.size(), 1u);
    EXPECT_EQ(shown(game.events.chat)[0], shown("chat.summon.no_room[" + species_name(wolf) + "]"));
    // A kind past the roster does nothing at all.
    game.events.chat.clear();
    summon_creature(game.creatures, game.player, game.events, world, 60000);
    EXPECT_TRUE(game.events.chat.empty());
}

// A roster creature's summon line says what it is: its archetype, its temper and where it lives,
// each in the player's language where a label has a translation, else as the roster writes it.
TEST_F(ChatHandlers, ARosterCreaturesSummonSaysWhatItIs) {
    set_translator([](std::string_view key) -> std::string {
        if (key == "chat.summon.done_about") return "{name} ({about})";
        if (key == "creatures.legion.lives_in") return "in {place}";
        if (key == "creatures.legion.alien_of") return "from {world}";
        if (key == "creatures.legion.archetype.pack_hunter") return "hunting in packs";
        return std::string(key);
    });
    const int32_t tx = kAreaX, tz = kAreaZ - 5;
    const int32_t h = world::world_height_at(world, tx, tz);
    testing::fill(world, tx - 1, tx + 1, h - 1, h - 1, tz - 1, tz + 1, world::Block::Stone);
    testing::fill(world, tx - 1, tx + 1, h, h + 6, tz - 1, tz + 1, world::Block::Air);
    const auto line = [&](size_t row) {
        game.events.chat.clear();
        game.creatures.creatures.clear();
        summon_creature(game.creatures, game.player, game.events, world,
                        uint16_t(models::builtin_species_count + row));
        return game.events.chat.empty() ? std::string("(none)") : game.events.chat[0];
    };
    // The roster's rows 2, 18, 23 and 35: a walker of three zones, an alien of a named world, a pack
    // hunter (a label with a translation, found by its key) and one of neither zones nor seas.
    EXPECT_EQ(line(2), "Lunlox (humanoid, passive, in Badlands)");
    EXPECT_EQ(line(18), "Mirheg (burrower, neutral, from Ferrum)");
    EXPECT_EQ(line(23), "Goron (hunting in packs, passive, in Swamp)");
    EXPECT_EQ(line(35), "Pawy (undead, passive, creatures.legion.lives_underground)");
}

// A walker is looked for 5 ahead along the player's look: the cell asked for turns with the yaw.
std::array<int32_t, 2> asked_cell{};
std::optional<glm::vec3> note_the_cell(const world::World&, float, float, int32_t x, int32_t z) {
    asked_cell = {x, z};
    return std::nullopt;
}

TEST_F(ChatHandlers, ASummonLooksFiveAheadAlongTheLook) {
    game.player.position = glm::vec3(float(kAreaX) + 0.5f, float(kAreaY), float(kAreaZ) + 0.5f);
    const struct {
        float yaw;
        int32_t dx, dz;
    } cases[] = {{0.0f, 0, -5}, {base::kHalfPi, 5, 0}, {2.0f * base::kHalfPi, 0, 5}, {-base::kHalfPi, -5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yaw);
        game.player.yaw = c.yaw;
        asked_cell = {};
        EXPECT_FALSE(summon_spot(game.player, world, 0, 0.3f, 0.9f, &note_the_cell).has_value());
        EXPECT_EQ(asked_cell, (std::array<int32_t, 2>{kAreaX + c.dx, kAreaZ + c.dz}));
    }
}

// "/ram": refused in Normal mode and at open sky, clamped, never refused, for a wall in reach.
TEST(RamCommand, ClampsTheRamAndReportsWhatItBroke) {
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 20, kAreaX + 20, kAreaZ - 20, kAreaZ + 20);
    testing::fill(w, kAreaX - 4, kAreaX + 4, kAreaY + 1, kAreaY + 6, kAreaZ - 8, kAreaZ - 5,
                  world::Block::Dirt);
    g.player.yaw = 0.0f;  // the wall stands ahead, along −z
    g.player.pitch = 0.0f;
    g.player.mode = GameMode::Normal;
    EXPECT_EQ(ram_command(g, w, 5000.0f, 20.0f).key, "chat.destruction.dreamer_only");
    g.player.mode = GameMode::Dreamer;
    g.player.pitch = 1.3f;  // up at the sky
    EXPECT_EQ(ram_command(g, w, 5000.0f, 20.0f).key, "chat.destruction.no_wall");
    EXPECT_EQ(g.destruction.blocks_broken, 0u);
    g.player.pitch = 0.0f;
    const DestructionAnswer a = ram_command(g, w, 1.0e6f, 1000.0f);
    ASSERT_EQ(a.key, "chat.destruction.ram");
    ASSERT_EQ(a.args.size(), 4u);
    EXPECT_EQ(a.args[0], (std::pair<std::string_view, std::string>{"mass", "200000"}));
    EXPECT_EQ(a.args[1], (std::pair<std::string_view, std::string>{"speed", "120"}));
    EXPECT_GT(std::stoi(a.args[2].second), 0);
    EXPECT_EQ(a.args[2].first, "blocks");
    EXPECT_EQ(a.args[3].first, "after");
    // The drain ran: nothing is left queued in the state.
    EXPECT_TRUE(g.destruction.sounds.empty() && g.destruction.cleared.empty());
}

TEST(MessageKeys, NamesBecomeKeyWords) {
    const std::pair<const char*, const char*> cases[] = {
        {"Arming sword", "arming_sword"},
        {"  Dune--Sea!", "dune_sea"},
        {"Sky-Hunter 2", "sky_hunter_2"},
        {"\xC3\xA9t\xC3\xA9", "t"},
        {"???", ""},
        {"Caf\xC3\xA9 noir", "caf_noir"},
    };
    for (const auto& [text, key] : cases)
        EXPECT_EQ(text_key(text), key) << text;
}

TEST(MessageKeys, VariantNamesBecomeSnakeCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"DarkStone", "dark_stone"}, {"Stone", "stone"}, {"ABC", "a_b_c"}, {"", ""}, {"oak2Log", "oak2_log"},
    };
    for (const auto& [text, key] : cases)
        EXPECT_EQ(snake_key(text), key) << text;
}

// Biome, block and thing names read the language table and fall back to their English text.
TEST(MessageKeys, PlaceBlockAndThingNamesFallBackToEnglish) {
    set_translator([](std::string_view key) -> std::string {
        if (key == "world.biome.cherry_grove") return "Kirschhain";
        if (key == "blocks.stone") return "Stein";
        if (key == "world.thing.old_oak") return "Alte Eiche";
        return std::string(key);
    });
    EXPECT_EQ(biome_text("cherry-grove"), "Kirschhain");
    EXPECT_EQ(biome_text("boulder-fields"), "Boulder fields");
    EXPECT_EQ(biome_text(""), "");
    EXPECT_EQ(block_text(world::Block::Stone), "Stein");
    EXPECT_EQ(block_text(world::Block::Grass), std::string(world::block_display_name(world::Block::Grass)));
    EXPECT_EQ(world_thing_text("Old oak"), "Alte Eiche");
    EXPECT_EQ(world_thing_text("Birch"), "Birch");
    set_translator(nullptr);
}

}  // namespace
}  // namespace mf::game
