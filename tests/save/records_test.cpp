// The player record and the records nested in it: golden layout, when keys are left out, what a
// reader requires and what it puts in place of a missing key.
#include <gtest/gtest.h>

#include "base/json.h"
#include "save/player_record.h"
#include "support.h"

namespace mf::save {
namespace {

namespace j = base::json;
using test::read_text;
using test::sample_player;

const std::filesystem::path kData = std::filesystem::path(MF_TEST_DATA) / "save";

// The keys of the object a record is written as, in written order.
template <class T>
std::vector<std::string> written_keys(const T& v) {
    // The tree orders keys by bytes; the text keeps the written order.
    std::vector<std::string> keys;
    const std::string text = j::to_pretty(v);
    size_t depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{' || c == '[') ++depth;
        if (c == '}' || c == ']') --depth;
        if (c == '"' && depth == 1) {
            const size_t end = text.find('"', i + 1);
            if (text.compare(end + 1, 1, ":") == 0) keys.push_back(text.substr(i + 1, end - i - 1));
            i = end;
        }
    }
    return keys;
}

GameSave minimal_player() {
    return *game_save_from_text(read_text(kData / "player_minimal.json"));
}

TEST(PlayerRecord, SampleMatchesGoldenPrettyText) {
    const GameSave player = sample_player();
    const std::string text = game_save_to_text(player) + "\n";
    if (text != read_text(kData / "player_full.json")) {
        // Left beside the test run for review when the layout changes on purpose.
        test::write_text("player_full.actual.json", text);
        ADD_FAILURE()
            << "the sample player's text differs from player_full.json; see player_full.actual.json";
    }
    // And reads back whole, by name from text and from the value tree.
    auto back = game_save_from_text(read_text(kData / "player_full.json"));
    ASSERT_TRUE(back) << back.error().chain();
    EXPECT_EQ(*back, player);
    auto tree = game_save_from_value(game_save_to_value(player));
    ASSERT_TRUE(tree) << tree.error().chain();
    EXPECT_EQ(*tree, player);
    // Both writers give the same keys and values (the tree widens each float to 64 bits).
    const j::Value from_tree = game_save_to_value(player);
    const j::Value from_text = *j::parse(game_save_to_text(player));
    std::vector<std::string> tree_keys, text_keys;
    for (const auto& [k, v] : *from_tree.as_object())
        tree_keys.push_back(k);
    for (const auto& [k, v] : *from_text.as_object())
        text_keys.push_back(k);
    EXPECT_EQ(tree_keys, text_keys);
    EXPECT_EQ(*game_save_from_value(from_text), *game_save_from_value(from_tree));
}

TEST(PlayerRecord, MinimalRecordHoldsOnlyRequiredKeysAndTakesDefaults) {
    const std::string text = read_text(kData / "player_minimal.json");
    auto g = game_save_from_text(text);
    ASSERT_TRUE(g) << g.error().chain();
    EXPECT_FALSE(g->fallen);
    EXPECT_TRUE(g->fall_pose.empty());
    EXPECT_TRUE(g->pack.empty());
    EXPECT_EQ(g->bars, default_bars());
    ASSERT_EQ(g->bars[1].size(), 6u);
    EXPECT_EQ(j::to_compact(g->bars[1]), R"(["Sword","Planks","Stone","Soil","Berries","Lantern"])");
    EXPECT_FALSE(g->inventory);
    EXPECT_FALSE(g->paired_finish);
    EXPECT_EQ(g->finish_counts, (std::array<uint32_t, 2>{0, 0}));
    EXPECT_FALSE(g->front_camera);
    EXPECT_FALSE(g->riding);
    EXPECT_FALSE(g->rocket);
    EXPECT_FALSE(g->ship_berth);
    EXPECT_FALSE(g->craft_berth);
    EXPECT_TRUE(g->remains.bodies.empty());
    EXPECT_TRUE(g->gadgets.empty());
    EXPECT_TRUE(g->mined_rocks.empty());
    // The same from the value tree.
    auto tree = game_save_from_value(*j::parse(text));
    ASSERT_TRUE(tree) << tree.error().chain();
    EXPECT_EQ(*tree, *g);
}

TEST(PlayerRecord, EachRequiredKeyMissingIsNamed) {
    const std::string full = read_text(kData / "player_minimal.json");
    for (const char* key : {"position", "yaw", "pitch", "health", "stamina", "mode", "counts", "wood",
                            "kills", "selected", "third_person", "flying"}) {
        j::Value tree = *j::parse(full);
        tree.as_object()->erase(key);
        auto r = game_save_from_text(j::to_pretty(tree));
        ASSERT_FALSE(r) << key;
        EXPECT_NE(r.error().message().find(std::string("missing field `") + key + "`"), std::string::npos)
            << r.error().message();
    }
    // The first missing in key order is named.
    j::Value tree = *j::parse(full);
    tree.as_object()->erase("kills");
    tree.as_object()->erase("yaw");
    auto r = game_save_from_text(j::to_pretty(tree));
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message().find("missing field `yaw`"), std::string::npos);
}

TEST(PlayerRecord, WrittenOnlyWhen) {
    const GameSave empty = minimal_player();
    const auto keys = written_keys(empty);
    // Optional values absent and empty lists are left out; defeated, gathered_wilds, pack, bars
    // and inventory (as null) are always there.
    EXPECT_EQ(keys, (std::vector<std::string>{"position", "yaw", "pitch", "health", "stamina", "mode",
                                              "counts", "wood", "pack", "bars", "inventory", "kills",
                                              "finish_counts", "selected", "third_person", "front_camera",
                                              "flying", "defeated", "gathered_wilds"}));
    const std::string text = j::to_compact(empty);
    EXPECT_NE(text.find(R"("inventory":null)"), std::string::npos);
    EXPECT_NE(text.find(R"("defeated":[],"gathered_wilds":[])"), std::string::npos);

    // Every conditional key, one at a time: set it and it appears.
    struct Case {
        const char* key;
        void (*set)(GameSave&);
    };
    const Case cases[] = {
        {"fallen", [](GameSave& g) { g.fallen = PlayerFall{}; }},
        {"fall_pose", [](GameSave& g) { g.fall_pose.emplace_back(); }},
        {"paired_finish", [](GameSave& g) { g.paired_finish = Finish{}; }},
        {"loose_blocks", [](GameSave& g) { g.loose_blocks.emplace_back(); }},
        {"furnaces", [](GameSave& g) { g.furnaces.emplace_back(); }},
        {"boats", [](GameSave& g) { g.boats.emplace_back(); }},
        {"riding", [](GameSave& g) { g.riding = 0; }},
        {"rocket", [](GameSave& g) { g.rocket = 0.5f; }},
        {"rockets", [](GameSave& g) { g.rockets.emplace_back(); }},
        {"workbenches", [](GameSave& g) { g.workbenches.emplace_back(); }},
        {"ships", [](GameSave& g) { g.ships.emplace_back(); }},
        {"ship_berth", [](GameSave& g) { g.ship_berth = Berth{}; }},
        {"fleet",
         [](GameSave& g) {
             g.fleet.push_back({0, 0});
         }},
        {"remains", [](GameSave& g) { g.remains.bodies.emplace_back(); }},
        {"crafts", [](GameSave& g) { g.crafts.emplace_back(); }},
        {"vehicles", [](GameSave& g) { g.vehicles.emplace_back(); }},
        {"craft_berth", [](GameSave& g) { g.craft_berth = CraftBerth{}; }},
        {"craft_cells",
         [](GameSave& g) {
             g.craft_cells.push_back({0, 0, 0});
         }},
        {"gadgets",
         [](GameSave& g) {
             g.gadgets.pads.push_back({0, 0, 0});
         }},
        {"mined_rocks",
         [](GameSave& g) {
             g.mined_rocks.push_back({0, 0, 0, 1});
         }},
    };
    for (const Case& c : cases) {
        GameSave g = empty;
        c.set(g);
        const auto with = written_keys(g);
        EXPECT_EQ(with.size(), keys.size() + 1) << c.key;
        EXPECT_NE(std::find(with.begin(), with.end(), c.key), with.end()) << c.key;
        // And it reads back the same.
        auto back = game_save_from_text(j::to_pretty(g));
        ASSERT_TRUE(back) << c.key << ": " << back.error().chain();
        EXPECT_EQ(*back, g) << c.key;
    }
    // A gadgets record with a pad and no portal writes both lists.
    GameSave g = empty;
    g.gadgets.pads.push_back({1, 2, 3});
    EXPECT_NE(j::to_compact(g).find(R"("gadgets":{"pads":[[1,2,3]],"portals":[]})"), std::string::npos);
}

TEST(PlayerRecord, NullsAndModes) {
    const j::Value tree = *j::parse(read_text(kData / "player_minimal.json"));
    struct Case {
        const char* key;
        j::Value value;
        bool ok;
        const char* message;
    };
    const Case cases[] = {
        {"fallen", nullptr, true, ""},
        {"inventory", nullptr, true, ""},
        {"riding", nullptr, true, ""},
        {"fall_pose", nullptr, false, "invalid type: null, expected a sequence"},
        {"mode", "Dreamer", true, ""},
        {"mode", j::Value::Object{{"Dreamer", nullptr}}, true, ""},
        {"mode", "dreamer", false, "unknown variant `dreamer`, expected `Normal` or `Dreamer`"},
        {"counts", j::Value::Array{1, 2, 3, 4, 5}, false, "invalid length 5"},
        {"wood", 65536, false, "invalid value: integer `65536`, expected u16"},
        {"kills", -1, false, "invalid value: integer `-1`, expected u32"},
        {"bars", j::Value::Array{j::Value::Array{"sword"}, j::Value::Array{}}, false,
         "unknown variant `sword`"},
        {"pack", j::Value::Array{j::Value::Object{{"item", "Grass"}, {"amount", 1}}}, false, "invalid type"},
    };
    for (const Case& c : cases) {
        j::Value t = tree;
        (*t.as_object())[c.key] = c.value;
        auto r = game_save_from_text(j::to_pretty(t));
        EXPECT_EQ(r.has_value(), c.ok) << c.key << " " << j::to_compact(c.value);
        if (!c.ok && !r) {
            EXPECT_NE(r.error().message().find(c.message), std::string::npos) << r.error().message();
        }
        if (c.ok && r && std::string(c.key) == "mode") {
            EXPECT_EQ(r->mode, game::GameMode::Dreamer);
        }
    }
    // A key twice fails; an unknown key is skipped whatever it holds.
    std::string text = j::to_pretty(tree);
    auto dup = game_save_from_text("{\"yaw\": 1.0," + text.substr(1));
    ASSERT_FALSE(dup);
    EXPECT_NE(dup.error().message().find("duplicate field `yaw`"), std::string::npos);
    EXPECT_TRUE(game_save_from_text("{\"later\": {\"deep\": [1, {\"x\": null}]}," + text.substr(1)));
}

TEST(PlayerRecord, ArrayForm) {
    const GameSave full = sample_player();
    // 39 values in key order read like the object.
    j::Value obj = game_save_to_value(full);
    j::Value::Array values;
    for (const char* key :
         {"position",     "yaw",     "pitch",         "health",         "fallen",       "fall_pose",
          "stamina",      "mode",    "counts",        "wood",           "pack",         "bars",
          "inventory",    "kills",   "paired_finish", "finish_counts",  "selected",     "third_person",
          "front_camera", "flying",  "defeated",      "gathered_wilds", "loose_blocks", "furnaces",
          "boats",        "riding",  "rocket",        "rockets",        "workbenches",  "ships",
          "ship_berth",   "fleet",   "remains",       "crafts",         "vehicles",     "craft_berth",
          "craft_cells",  "gadgets", "mined_rocks"}) {
        const j::Value* v = obj.find(key);
        values.push_back(v ? *v : j::Value());
    }
    ASSERT_EQ(values.size(), 39u);
    auto back = game_save_from_text(j::to_compact(j::Value(values)));
    ASSERT_TRUE(back) << back.error().chain();
    EXPECT_EQ(*back, full);

    for (auto [n, place] : {std::pair{5, 6}, {3, 3}}) {
        j::Value::Array shorter(values.begin(), values.begin() + n);
        auto r = game_save_from_text(j::to_compact(j::Value(shorter)));
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().message().find("invalid length " + std::to_string(place) +
                                           ", expected struct GameSave with 39 elements"),
                  std::string::npos)
            << r.error().message();
    }
}

TEST(ConditionRecords, FallAndFinish) {
    // The Beast cause carries a species key; the bare name and an unknown key fail.
    auto beast = j::from_text<Cause>(R"({"Beast": "wolf"})");
    ASSERT_TRUE(beast) << beast.error().chain();
    EXPECT_EQ(beast->kind, game::FallCause::Beast);
    EXPECT_EQ(beast->beast, 9);
    auto bare = j::from_text<Cause>(R"("Beast")");
    ASSERT_FALSE(bare);
    EXPECT_NE(bare.error().message().find("invalid type: unit variant, expected newtype variant"),
              std::string::npos);
    auto unknown = j::from_text<Cause>(R"({"Beast": "dragon"})");
    ASSERT_FALSE(unknown);
    EXPECT_NE(unknown.error().message().find("unknown creature dragon"), std::string::npos);

    auto fall = j::from_text<PlayerFall>(
        R"({"time": 1, "side": 0, "forward": true, "heading": 0, "start_heading": 0, "room": 2,
            "swimming": false, "prepared": false, "shot": null})");
    ASSERT_TRUE(fall) << fall.error().chain();
    EXPECT_EQ(fall->cause.kind, game::FallCause::Impact);
    EXPECT_EQ(fall->style, FallStyle::Slash);
    EXPECT_FALSE(fall->shot);
    EXPECT_EQ(j::to_compact(*fall).find("shot"), std::string::npos);

    auto empty = j::from_text<PlayerFall>("[]");
    ASSERT_FALSE(empty);
    EXPECT_NE(empty.error().message().find("invalid length 2, expected struct PlayerFall with 13 elements"),
              std::string::npos);
    EXPECT_TRUE(j::from_text<PlayerFall>("[\"Drowned\", \"Fall\", 1, 0, false, 0, 0, 0, true, false]"));

    auto finish = j::from_text<Finish>(R"([5, "Rirarod", "Pin"])");
    ASSERT_FALSE(finish);
    EXPECT_NE(finish.error().message().find("invalid length 4, expected struct Finish with 14 elements"),
              std::string::npos);
    EXPECT_FALSE(j::from_text<game::CreatureKind>(R"("thornhound")"));
    EXPECT_FALSE(j::from_text<Berth>(R"({"ship": 0, "local": [0, 0, 0]})"));
}

TEST(ConditionRecords, LiveRecordsWithoutASpeciesKeyStillSave) {
    // The live fall and finish are the saved records: a creature kind the species table cannot
    // name is written as a plain Impact fall and as a finish without "beast", never a crash.
    PlayerFall fall;
    fall.cause = Cause{game::FallCause::Beast, 60000};
    fall.style = FallStyle::Burned;
    const auto read = j::from_text<PlayerFall>(j::to_compact(fall));
    ASSERT_TRUE(read) << read.error().chain();
    EXPECT_EQ(read->cause, Cause{});
    EXPECT_EQ(read->style, FallStyle::Burned);
    EXPECT_EQ(j::to_value(fall), j::to_value(*read));

    Finish finish;
    finish.beast = Species{60000};
    EXPECT_EQ(j::to_compact(finish).find("beast"), std::string::npos);
    finish.beast = Species{9};
    EXPECT_NE(j::to_compact(finish).find(R"("beast":"wolf")"), std::string::npos);
}

TEST(ObjectRecords, DefaultsAndOmissions) {
    auto boat = j::from_text<Boat>("[[1.0, 2.0, 3.0], 0.5]");
    ASSERT_TRUE(boat) << boat.error().chain();
    EXPECT_EQ(boat->health, 1.0f);
    EXPECT_EQ(boat->speed, 0.0f);
    auto short_boat = j::from_text<Boat>("[[1.0, 2.0, 3.0]]");
    ASSERT_FALSE(short_boat);
    EXPECT_NE(short_boat.error().message().find("struct Boat with 7 elements"), std::string::npos);

    EXPECT_EQ(j::to_compact(Remains{}), "{}");
    EXPECT_EQ(j::to_compact(GadgetSave{}), R"({"pads":[],"portals":[]})");
    auto furnace = j::from_text<Furnace>(R"({"cell": [1, 2, 3]})");
    ASSERT_TRUE(furnace);
    EXPECT_EQ(furnace->heat, 20.0f);
    // Null stacks are written, not left out.
    EXPECT_EQ(
        j::to_compact(*furnace),
        R"({"cell":[1,2,3],"yaw":0.0,"input":null,"fuel":null,"output":null,"burn":0.0,"burn_total":0.0,)"
        R"("cook":0.0,"burning":null,"heat":20.0})");
    auto vessel = j::from_text<Vessel>(R"({"position": [0, 0, 0], "yaw": 1})");
    ASSERT_TRUE(vessel);
    EXPECT_EQ(vessel->hull, 1.0f);

    LooseBlock loose;
    EXPECT_EQ(j::to_compact(loose).find("item"), std::string::npos);
    auto loose_null = j::from_text<LooseBlock>(R"({"position":[0,0,0],"block":"Stone","amount":65535,
        "velocity":0,"item":null})");
    ASSERT_TRUE(loose_null);
    EXPECT_FALSE(loose_null->item);
    EXPECT_FALSE(
        j::from_text<LooseBlock>(R"({"position":[0,0,0],"block":"Stone","amount":65536,"velocity":0})"));

    Boat nan_boat;
    nan_boat.speed = std::numeric_limits<float>::quiet_NaN();
    EXPECT_NE(j::to_compact(nan_boat).find(R"("speed":null)"), std::string::npos);

    auto body = j::from_text<Body>(R"({"id": 1, "model": "wolf", "bones": [], "tint": [1,1,1,1],
        "position": [0,0,0], "rotation": [0,0,0,1]})");
    ASSERT_FALSE(body);
    EXPECT_NE(body.error().message().find("missing field `age`"), std::string::npos);
}

TEST(CraftRecords, DefaultsAndStates) {
    auto craft = j::from_text<Craft>(R"({"kind": 0, "position": [0,0,0], "rotation": [0,0,0,1],
        "sections": [1,1,1], "state": {"Burning": 2.5}})");
    ASSERT_TRUE(craft) << craft.error().chain();
    EXPECT_EQ(craft->tank, 1.0f);
    EXPECT_EQ(craft->id, "");
    EXPECT_EQ(std::get<float>(craft->state), 2.5f);
    EXPECT_NE(j::to_compact(*craft).find(R"("state":{"Burning":2.5})"), std::string::npos);
    craft->state = Flying{};
    EXPECT_NE(j::to_compact(*craft).find(R"("state":"Flying")"), std::string::npos);
    auto no_rotation = j::from_text<Craft>(R"({"kind": 0, "position": [0,0,0], "sections": [1,1,1],
        "state": "Landed"})");
    ASSERT_FALSE(no_rotation);
    EXPECT_NE(no_rotation.error().message().find("missing field `rotation`"), std::string::npos);

    auto ship = j::from_text<Ship>(R"({"kind": "Cog", "position": [0,0,0], "yaw": 0, "sections": [1,1,1],
        "state": "Afloat"})");
    ASSERT_TRUE(ship) << ship.error().chain();
    EXPECT_EQ(ship->orders, Orders{});
    EXPECT_NE(j::to_compact(*ship).find(R"("flood":[])"), std::string::npos);
    EXPECT_FALSE(j::from_text<Orders>(R"({"notch": 1, "rudder": 0})"));
    EXPECT_FALSE(j::from_text<Craft>("[0, \"\", [0,0,0], [0,0,0,1], [0,0,0], [0,0,0], [1,1,1]]"));
    EXPECT_FALSE(j::from_text<Parts>(R"([[], 1])"));
    auto too_long = j::from_value<Parts>(*j::parse(R"([[], 1])"));
    ASSERT_FALSE(too_long);
    EXPECT_NE(too_long.error().message().find("fewer elements in array"), std::string::npos)
        << too_long.error().message();
}

}  // namespace
}  // namespace mf::save
