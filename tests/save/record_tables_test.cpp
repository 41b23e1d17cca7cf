// Every saved record against its key table, on both roads (text, and the value tree): the keys
// in saved order, which are required, what each absent key reads as, and the errors of the
// object and array forms.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "base/json.h"
#include "save/world_save.h"

namespace mf::save {
namespace {

namespace j = base::json;

// One key of a record: a value it reads (different from its default) and the text of the value
// its absence stands for. An empty `absent` is a required key; "~" an optional key that only the
// object form may leave out (the array form needs a value, null included, at its place).
struct Key {
    std::string name;
    std::string sample;
    std::string absent;
    bool required() const { return absent.empty(); }
    bool by_name_only() const { return absent == "~"; }
    bool needed_in_array() const { return required() || by_name_only(); }
    bool takes_null() const { return absent == "null" || by_name_only(); }
};

struct Table {
    std::string record;  // the type name of messages
    std::vector<Key> keys;
};

std::string object_of(const std::vector<std::pair<std::string, std::string>>& members) {
    std::string out = "{";
    for (size_t i = 0; i < members.size(); ++i) {
        if (i) out += ",";
        out += "\"" + members[i].first + "\":" + members[i].second;
    }
    return out + "}";
}

std::string array_of(const std::vector<std::string>& elements) {
    std::string out = "[";
    for (size_t i = 0; i < elements.size(); ++i) {
        if (i) out += ",";
        out += elements[i];
    }
    return out + "]";
}

using Members = std::vector<std::pair<std::string, std::string>>;

Members required_members(const Table& t) {
    Members m;
    for (const Key& k : t.keys)
        if (k.required()) m.emplace_back(k.name, k.sample);
    return m;
}

// The smallest object a record reads from: its required keys.
std::string minimal(const Table& t) {
    return object_of(required_members(t));
}

std::string repeat(const std::string& element, int n) {
    return array_of(std::vector<std::string>(static_cast<size_t>(n), element));
}

// ---------------------------------------------------------------------------------------------
// The tables, as the records are saved.

const std::string kStack = R"({"item":"Planks","amount":3})";

Table stack_table() {
    return {"Stack", {{"item", "\"Planks\"", ""}, {"amount", "3", ""}}};
}
Table pockets_table() {
    return {"Pockets",
            {{"bar", repeat("null", 9), ""},
             {"bag", repeat("null", 27), ""},
             {"crafting", repeat("null", 4), ""},
             {"cursor", kStack, "~"},
             {"origin", "3", "~"}}};
}
Table storage_table() {
    const std::string p = minimal(pockets_table());
    return {"Storage", {{"pockets", array_of({p, p}), ""}, {"reserve", array_of({kStack}), "[]"}}};
}
Table boat_table() {
    return {"Boat",
            {{"position", "[1,2,3]", ""},
             {"yaw", "0.5", ""},
             {"speed", "2", "0.0"},
             {"turn", "3", "0.0"},
             {"rise", "4", "0.0"},
             {"health", "0.25", "1.0"},
             {"sinking", "5", "0.0"}}};
}
Table loose_block_table() {
    return {"LooseBlock",
            {{"position", "[1,2,3]", ""},
             {"block", "\"Stone\"", ""},
             {"amount", "7", ""},
             {"velocity", "1.5", ""},
             {"lateral", "[1,2]", "[0,0]"},
             {"age", "2", "0.0"},
             {"spin", "3", "0.0"},
             {"item", "\"Planks\"", "null"}}};
}
Table vessel_table() {
    return {"Vessel",
            {{"position", "[1,2,3]", ""},
             {"yaw", "0.5", ""},
             {"tilt", "[1,2]", "[0,0]"},
             {"velocity", "[1,2,3]", "[0,0,0]"},
             {"fuel", "2", "0.0"},
             {"hull", "0.5", "1.0"},
             {"flying", "true", "false"},
             {"crew", "true", "false"}}};
}
Table furnace_table() {
    return {"Furnace",
            {{"cell", "[4,70,-12]", ""},
             {"yaw", "0.5", "0.0"},
             {"input", kStack, "null"},
             {"fuel", R"(["Planks",1])", "null"},
             {"output", R"({"item":"Stone","amount":2})", "null"},
             {"burn", "1", "0.0"},
             {"burn_total", "2", "0.0"},
             {"cook", "3", "0.0"},
             {"burning", "\"Planks\"", "null"},
             {"heat", "0", "20.0"}}};
}
Table workbench_table() {
    return {"Workbench", {{"cell", "[0,64,0]", ""}, {"yaw", "1.5", "0.0"}}};
}
Table body_table() {
    return {"Body",
            {{"id", "4", ""},
             {"model", "\"ranger\"", ""},
             {"name", "\"Ranger\"", "\"\""},
             {"bones", "[null,[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1]]", ""},
             {"tint", "[1,1,1,1]", ""},
             {"position", "[1,2,3]", ""},
             {"rotation", "[0,0,0,1]", ""},
             {"velocity", "[1,2,3]", "[0,0,0]"},
             {"spin", "[1,2,3]", "[0,0,0]"},
             {"age", "2", ""},
             {"limb", "true", "false"},
             {"player", "true", "false"},
             {"bleeds", "true", "false"},
             {"flop", "[[1,[0,0,0]]]", "[]"},
             {"stage", "2", "0"}}};
}
Table remains_table() {
    return {"Remains", {{"bodies", array_of({minimal(body_table())}), "[]"}}};
}
std::string remains_sample() {
    return object_of({{"bodies", array_of({minimal(body_table())})}});
}
Table craft_table() {
    return {"Craft",
            {{"kind", "18446744073709551615", ""},
             {"id", "\"lander\"", "\"\""},
             {"position", "[1,2,3]", ""},
             {"rotation", "[0,0,0,1]", ""},
             {"velocity", "[1,2,3]", "[0,0,0]"},
             {"spin", "[1,2,3]", "[0,0,0]"},
             {"sections", "[1,1,1]", ""},
             {"state", R"({"Burning":2.5})", ""},
             {"throttle", "0.5", "0.0"},
             {"gear", "true", "false"},
             {"ramp", "true", "false"},
             {"heat", "0.5", "0.0"},
             {"tank", "0", "1.0"},
             {"derelict", "true", "false"},
             {"looted", "true", "false"},
             {"built", "3", "0.0"}}};
}
Table orders_table() {
    return {"Orders", {{"notch", "-1", ""}, {"rudder", "0.5", ""}, {"anchored", "true", ""}}};
}
Table ship_table() {
    return {"Ship",
            {{"kind", "\"Cog\"", ""},
             {"position", "[1,2,3]", ""},
             {"yaw", "0.5", ""},
             {"pitch", "0.1", "0.0"},
             {"roll", "0.2", "0.0"},
             {"velocity", "[1,2,3]", "[0,0,0]"},
             {"spin", "[1,2,3]", "[0,0,0]"},
             {"sections", "[1,0.5,1]", ""},
             {"flood", "[0.5,0.25]", "[]"},
             {"state", R"({"Burning":1.5})", ""},
             {"orders", R"([2,0.5,true])", R"({"notch":0,"rudder":0,"anchored":false})"},
             {"sail", "0.5", "0.0"},
             {"rudder", "0.25", "0.0"},
             {"looted", "true", "false"},
             {"blows", "3", "0"},
             {"list", "0.1", "0.0"},
             {"derelict", "true", "false"},
             {"moored", "true", "false"},
             {"plunged", "true", "false"},
             {"staved", "true", "false"}}};
}
Table part_table() {
    return {"Part",
            {{"kind", "\"FuelTank\"", ""},
             {"index", "255", ""},
             {"local", "[1,2,3]", ""},
             {"radius", "0.5", ""},
             {"health", "0.75", ""}}};
}
Table parts_table() {
    return {"Parts", {{"list", array_of({minimal(part_table())}), ""}}};
}
Table vehicle_table() {
    return {"Vehicle",
            {{"id", "\"jeep\"", ""},
             {"position", "[1,2,3]", ""},
             {"yaw", "0.5", ""},
             {"pitch", "0.1", ""},
             {"roll", "0.2", ""},
             {"velocity", "[1,2,3]", ""},
             {"health", "0.5", ""},
             {"fuel", "0.25", ""},
             {"parts", minimal(parts_table()), ""},
             {"life", R"({"Burning":12.5})", ""},
             {"lights", "true", "false"},
             {"owned", "true", "false"},
             {"rider", "1", "null"}}};
}
Table craft_berth_table() {
    return {"CraftBerth", {{"craft", "2", ""}, {"local", "[1,2,3]", ""}, {"seated", "true", ""}}};
}
Table berth_table() {
    return {"Berth", {{"ship", "1", ""}, {"local", "[1,2,3]", ""}, {"helm", "true", ""}}};
}
Table gadget_save_table() {
    return {"GadgetSave", {{"pads", "[[1,2,3]]", "[]"}, {"portals", "[[[1,2,3],[4,5,6],255]]", "[]"}}};
}
Table fall_shot_table() {
    return {
        "FallShot",
        {{"start", "[0,0,0]", ""}, {"via", "[1,1,1]", ""}, {"end", "[2,2,2]", ""}, {"focus", "[3,3,3]", ""}}};
}
Table player_fall_table() {
    return {"PlayerFall",
            {{"cause", R"({"Beast":"wolf"})", "\"Impact\""},
             {"style", "\"Burned\"", "\"Slash\""},
             {"time", "1", ""},
             {"side", "2", ""},
             {"forward", "true", ""},
             {"heading", "3", ""},
             {"start_heading", "4", ""},
             {"room", "5", ""},
             {"swimming", "true", ""},
             {"prepared", "false", ""},
             {"elapsed", "6", "0.0"},
             {"shot", minimal(fall_shot_table()), "null"},
             {"ground", "[1,2,3,4,5]", "[0,0,0,0,0]"}}};
}
Table finish_table() {
    return {"Finish",
            {{"creature_id", "9", ""},
             {"kind", "\"Thornhound\"", ""},
             {"sequence", "\"Pin\"", ""},
             {"weapon", "\"Planks\"", "\"Sword\""},
             {"center", "[1,2,3]", ""},
             {"yaw", "0.5", ""},
             {"creature_yaw", "0.25", ""},
             {"creature_health", "65535", ""},
             {"time", "1.5", ""},
             {"burst", "true", ""},
             {"side", "-1", ""},
             {"lunge", "2", ""},
             {"aim", "0.5", "0.0"},
             {"beast", "\"wolf\"", "null"}}};
}
Table initial_joint_table() {
    return {"InitialJoint",
            {{"shape", "65535", ""},
             {"material", "4294967295", ""},
             {"transform", "[1,0,0,0,0,1,0,0,0,0,1,0,5,6,7,1]", ""}}};
}
Table tile_save_table() {
    return {"TileSave", {{"x", "3", ""}, {"z", "-4", ""}, {"bits", "\"full\"", ""}}};
}
Table marker_table() {
    return {"Marker",
            {{"x", "10", ""}, {"z", "-3", ""}, {"icon", "\"camp\"", ""}, {"label", "\"home\"", "\"\""}}};
}
Table map_save_table() {
    return {"MapSave",
            {{"tiles", array_of({minimal(tile_save_table())}), "[]"},
             {"markers", array_of({minimal(marker_table())}), "[]"},
             {"route", "[12,-7.5]", "null"}}};
}
Table meteo_table() {
    return {"Saved",
            {{"rolls", "2", "0"},
             {"left", "12", "0.0"},
             {"held", "true", "false"},
             {"wet", "0.5", "0.0"},
             {"puddles", "0.25", "0.0"},
             {"snow", "0.125", "0.0"},
             {"soak", "0.75", "0.0"}}};
}
Table stored_table() {
    return {"Stored",
            {{"solar", "720", ""},
             {"paused", "true", ""},
             {"weather", "\"light_rain\"", ""},
             {"blend", "[0.1,0.2,0.3,0.4]", ""},
             {"day", "5", "0"},
             {"cycle", "1440", "null"},
             {"fade", "0.5", "0.8"},
             {"meteo", R"({"rolls":2})",
              R"({"rolls":0,"left":0,"held":false,"wet":0,"puddles":0,"snow":0,"soak":0})"}}};
}
Table sapling_table() {
    return {"Sapling", {{"cell", "[1,2,3]", ""}, {"growth", "0.5", ""}, {"light", "0.25", "1.0"}}};
}
Table placed_table() {
    return {"Placed",
            {{"loose_blocks", array_of({minimal(loose_block_table())}), "[]"},
             {"furnaces", array_of({minimal(furnace_table())}), "[]"},
             {"boats", array_of({minimal(boat_table())}), "[]"},
             {"workbenches", array_of({minimal(workbench_table())}), "[]"},
             {"ships", array_of({minimal(ship_table())}), "[]"},
             {"remains", remains_sample(), "{\"bodies\":[]}"},
             {"rockets", array_of({minimal(vessel_table())}), "[]"},
             {"crafts", array_of({minimal(craft_table())}), "[]"}}};
}
Table world_snapshot_table() {
    return {"WorldSnapshot",
            {{"seed", "18446744073709551615", ""},
             {"forest", "\"Grovemark\"", "\"Models\""},
             {"terrain", R"({"Planet":"belt"})", "\"Biomes\""},
             {"edits", R"([[[1,2,3],"Stone"]])", "[]"},
             {"forms", "[[[1,2,3],255]]", "[]"},
             {"plants", "[[1,2,3]]", "[]"},
             {"felled_trees", "[[1,2]]", "[]"},
             {"map", R"({"route":[1,2]})", R"({"tiles":[],"markers":[],"route":null})"},
             {"broken_props", "[[4,5,6]]", "[]"},
             {"broken_cave_props", "[[7,8,9]]", "[]"},
             {"saplings", array_of({minimal(sapling_table())}), "[]"},
             {"placed", R"({"boats":[[[1,2,3],0.5]]})", "{}"}}};
}
Table dimension_save_table() {
    return {"DimensionSave",
            {{"current", R"({"planet":"nereon"})", "\"overworld\""},
             {"hell_unlocked", "true", "false"},
             {"parked", R"({"seed":5})", "null"},
             {"moon_unlocked", "true", "false"},
             {"others", R"([[6],{"seed":7}])", "[]"},
             {"visited", R"(["glacia","glacia"])", "[]"},
             {"crafts_by_place", "true", "false"}}};
}
Table generator_table() {
    return {"GeneratorOptions",
            {{"world_type", "\"flat\"", "\"default\""},
             {"single_biome", "\"desert\"", "null"},
             {"hell", "false", "true"},
             {"space", "false", "true"},
             {"structures", "false", "true"},
             {"caves", "false", "true"},
             {"map_limit", "4096", "null"},
             {"hostile_creatures", "false", "true"},
             {"day_cycle", "false", "true"},
             {"weather", "false", "true"},
             {"difficulty", "\"hard\"", "\"normal\""},
             {"start_time", "\"dawn\"", "\"default\""},
             {"ores", "\"rich\"", "\"normal\""},
             {"starter_kit", "true", "false"},
             {"cities", "true", "false"}}};
}
const std::string kBar = R"(["Sword","Planks","Stone","Soil","Berries","Lantern"])";
Table game_save_table() {
    const std::string pockets = minimal(pockets_table());
    return {"GameSave",
            {{"position", "[0.5,70,-2]", ""},
             {"yaw", "0.5", ""},
             {"pitch", "-0.06", ""},
             {"health", "0.75", ""},
             {"fallen", minimal(player_fall_table()), "null"},
             {"fall_pose", array_of({minimal(initial_joint_table())}), "[]"},
             {"stamina", "0.5", ""},
             {"mode", R"({"Dreamer":null})", ""},
             {"counts", "[1,8,2,0,3,65535]", ""},
             {"wood", "4", ""},
             {"pack", R"([["Planks",3]])", "[]"},
             {"bars", R"([["Stone"],[]])", array_of({kBar, kBar})},
             {"inventory", minimal(storage_table()), "null"},
             {"kills", "4294967295", ""},
             {"paired_finish", minimal(finish_table()), "null"},
             {"finish_counts", "[1,2]", "[0,0]"},
             {"selected", "3", ""},
             {"third_person", "true", ""},
             {"front_camera", "true", "false"},
             {"flying", "false", ""},
             {"defeated", "[1,5]", "[]"},
             {"gathered_wilds", "[2]", "[]"},
             {"loose_blocks", array_of({minimal(loose_block_table())}), "[]"},
             {"furnaces", array_of({minimal(furnace_table())}), "[]"},
             {"boats", array_of({minimal(boat_table())}), "[]"},
             {"riding", "0", "null"},
             {"rocket", "0.5", "null"},
             {"rockets", array_of({minimal(vessel_table())}), "[]"},
             {"workbenches", array_of({minimal(workbench_table())}), "[]"},
             {"ships", array_of({minimal(ship_table())}), "[]"},
             {"ship_berth", minimal(berth_table()), "null"},
             {"fleet", "[[1,2]]", "[]"},
             {"remains", remains_sample(), "{}"},
             {"crafts", array_of({minimal(craft_table())}), "[]"},
             {"vehicles", array_of({minimal(vehicle_table())}), "[]"},
             {"craft_berth", minimal(craft_berth_table()), "null"},
             {"craft_cells", "[[1,2,3]]", "[]"},
             {"gadgets", R"({"pads":[[1,2,3]]})", R"({"pads":[],"portals":[]})"},
             {"mined_rocks", "[[1,2,3,4]]", "[]"}}};
}
Table saved_table() {
    return {"Saved",
            {{"format", "1", ""},
             {"seed", "42", ""},
             {"time", "0.5", ""},
             {"environment", minimal(stored_table()), "null"},
             {"player", minimal(game_save_table()), ""},
             {"edits", R"([[[1,2,3],"Stone"]])", ""},
             {"plants", "[[1,2,3]]", "[]"},
             {"forest", "\"Models\"", "\"Legacy\""},
             {"terrain", R"({"Planet":"glacia"})", "\"Islands\""},
             {"felled_trees", "[[1,2]]", "[]"},
             {"map", R"({"markers":[[10,-3,"camp"]]})", "{}"},
             {"broken_props", "[[1,2,3]]", "[]"},
             {"forms", "[[[1,2,3],7]]", "[]"},
             {"broken_cave_props", "[[1,2,3]]", "[]"},
             {"broken_flora", "[[1,2,3]]", "[]"},
             {"saplings", array_of({minimal(sapling_table())}), "[]"},
             {"dimension", R"({"hell_unlocked":true})", minimal(dimension_save_table())},
             {"generator", R"({"caves":false})", minimal(generator_table())},
             {"floor", "-60", "-28"}}};
}

// ---------------------------------------------------------------------------------------------
// The checks

enum class Road { Text, Value };

template <class T>
Result<T> read_on(Road road, const std::string& text) {
    if (road == Road::Text) return j::from_text<T>(text);
    auto tree = j::parse(text);
    if (!tree) return std::unexpected(tree.error());
    return j::from_value<T>(std::move(*tree));
}

// The message without its position (the text road adds one, the value road none).
std::string bare(const std::string& message) {
    const size_t at = message.rfind(" at line ");
    return at == std::string::npos ? message : message.substr(0, at);
}

template <class T>
std::string error_on(Road road, const std::string& text) {
    auto r = read_on<T>(road, text);
    return r ? std::string("(read)") : r.error().message();
}

template <class T>
void check_record(const Table& t, Road road) {
    const std::string where = t.record + (road == Road::Text ? " (text)" : " (value)");
    SCOPED_TRACE(where);
    const size_t n = t.keys.size();
    const std::string expecting = "struct " + t.record;
    const std::string with_length =
        expecting + " with " + std::to_string(n) + (n == 1 ? " element" : " elements");

    // The required keys alone read; every other key then holds its stated default.
    auto base_read = read_on<T>(road, minimal(t));
    ASSERT_TRUE(base_read) << minimal(t) << ": " << base_read.error().message();
    const T base = *base_read;
    Members stated = required_members(t);
    for (const Key& k : t.keys)
        if (!k.required()) stated.emplace_back(k.name, k.by_name_only() ? "null" : k.absent);
    auto explicit_read = read_on<T>(road, object_of(stated));
    ASSERT_TRUE(explicit_read) << object_of(stated) << ": " << explicit_read.error().message();
    EXPECT_EQ(*explicit_read, base) << "a default differs from the table";

    // Each key reads into its own field: its sample changes the record, and its place in the
    // array form is its place in the table.
    Members all;
    std::vector<std::string> elements;
    for (const Key& k : t.keys) {
        all.emplace_back(k.name, k.sample);
        elements.push_back(k.sample);
        if (k.required()) continue;
        Members one = required_members(t);
        one.emplace_back(k.name, k.sample);
        auto with = read_on<T>(road, object_of(one));
        ASSERT_TRUE(with) << k.name << ": " << with.error().message();
        EXPECT_NE(*with, base) << "\"" << k.name << "\" is not read";
        // An optional key takes null as none.
        if (k.takes_null()) {
            Members null_one = required_members(t);
            null_one.emplace_back(k.name, "null");
            auto with_null = read_on<T>(road, object_of(null_one));
            ASSERT_TRUE(with_null) << k.name << ": " << with_null.error().message();
            EXPECT_EQ(*with_null, base) << k.name;
        }
    }
    auto by_name = read_on<T>(road, object_of(all));
    ASSERT_TRUE(by_name) << object_of(all) << ": " << by_name.error().message();
    auto by_place = read_on<T>(road, array_of(elements));
    ASSERT_TRUE(by_place) << array_of(elements) << ": " << by_place.error().message();
    EXPECT_EQ(*by_place, *by_name) << "the array form's order differs from the table";

    // No other key kind takes null: a required or defaulted key given null fails.
    for (const Key& k : t.keys) {
        if (k.takes_null()) continue;
        Members m;
        for (const Key& o : t.keys)
            if (o.required() && o.name != k.name) m.emplace_back(o.name, o.sample);
        m.emplace_back(k.name, "null");
        EXPECT_FALSE(read_on<T>(road, object_of(m))) << k.name << " given null";
    }

    // A missing required key is named, the first in declaration order when several are.
    std::vector<size_t> required;
    for (size_t i = 0; i < n; ++i)
        if (t.keys[i].required()) required.push_back(i);
    for (size_t r : required) {
        Members m;
        for (size_t i : required)
            if (i != r) m.emplace_back(t.keys[i].name, t.keys[i].sample);
        const std::string text = object_of(m);
        const std::string message = error_on<T>(road, text);
        EXPECT_EQ(bare(message), "missing field `" + t.keys[r].name + "`") << text;
        // It points at the closing brace.
        if (road == Road::Text)
            EXPECT_EQ(message.substr(bare(message).size()),
                      " at line 1 column " + std::to_string(text.size()));
    }
    if (required.size() >= 2) {
        Members m;
        for (size_t i : required)
            if (i != required[0] && i != required.back()) m.emplace_back(t.keys[i].name, t.keys[i].sample);
        EXPECT_EQ(bare(error_on<T>(road, object_of(m))), "missing field `" + t.keys[required[0]].name + "`");
    }
    if (required.empty()) {
        EXPECT_EQ(*read_on<T>(road, "{}"), base);
        EXPECT_EQ(*read_on<T>(road, "[]"), base);
    }

    // A short array fails at the first place it needs and has not got; past the last such place
    // it reads.
    for (size_t len = 0; len <= n; ++len) {
        size_t need = n;
        for (size_t i = len; i < n && need == n; ++i)
            if (t.keys[i].needed_in_array()) need = i;
        const std::string text =
            array_of(std::vector<std::string>(elements.begin(), elements.begin() + static_cast<long>(len)));
        if (need == n) {
            EXPECT_TRUE(read_on<T>(road, text)) << text;
            continue;
        }
        const std::string message = error_on<T>(road, text);
        EXPECT_EQ(bare(message), "invalid length " + std::to_string(need) + ", expected " + with_length)
            << text;
        if (road == Road::Text)
            EXPECT_EQ(message.substr(bare(message).size()),
                      " at line 1 column " + std::to_string(text.size()));
    }
    // One element too many: the text road sees characters after the record, the value road
    // counts them.
    std::vector<std::string> longer = elements;
    longer.push_back("0");
    EXPECT_EQ(bare(error_on<T>(road, array_of(longer))),
              road == Road::Text
                  ? std::string("trailing characters")
                  : "invalid length " + std::to_string(n + 1) + ", expected fewer elements in array");

    // Neither an object nor an array.
    EXPECT_EQ(bare(error_on<T>(road, "5")), "invalid type: integer `5`, expected " + expecting);
    EXPECT_EQ(bare(error_on<T>(road, "null")), "invalid type: null, expected " + expecting);

    // Unknown keys, also repeated and whatever they hold, and keys differing only in case are
    // skipped; a known key given twice fails on the text road (a value tree cannot hold one).
    Members extra = required_members(t);
    extra.insert(extra.begin(), {"zz", R"({"a":[1,[2,{"b":null}]]})"});
    extra.emplace_back("zz", "[[[]]]");
    std::string cased = t.keys[0].name;
    cased[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(cased[0])));
    extra.emplace_back(cased, t.keys[0].sample);
    auto skipped = read_on<T>(road, object_of(extra));
    ASSERT_TRUE(skipped) << object_of(extra) << ": " << skipped.error().message();
    EXPECT_EQ(*skipped, base);
    if (road == Road::Text) {
        for (const Key& k : t.keys) {
            Members twice = required_members(t);
            if (!k.required()) twice.emplace_back(k.name, k.sample);
            twice.emplace_back(k.name, k.sample);
            EXPECT_EQ(bare(error_on<T>(road, object_of(twice))), "duplicate field `" + k.name + "`")
                << k.name;
        }
    }
}

template <class T>
void check_both_roads(const Table& t) {
    check_record<T>(t, Road::Text);
    check_record<T>(t, Road::Value);
}

TEST(RecordTables, EveryRecordOnBothRoads) {
    check_both_roads<game::Stack>(stack_table());
    check_both_roads<game::Pockets>(pockets_table());
    check_both_roads<game::Storage>(storage_table());
    check_both_roads<Boat>(boat_table());
    check_both_roads<LooseBlock>(loose_block_table());
    check_both_roads<Vessel>(vessel_table());
    check_both_roads<Furnace>(furnace_table());
    check_both_roads<Workbench>(workbench_table());
    check_both_roads<Body>(body_table());
    check_both_roads<Remains>(remains_table());
    check_both_roads<Craft>(craft_table());
    check_both_roads<Orders>(orders_table());
    check_both_roads<Ship>(ship_table());
    check_both_roads<Part>(part_table());
    check_both_roads<Parts>(parts_table());
    check_both_roads<Vehicle>(vehicle_table());
    check_both_roads<CraftBerth>(craft_berth_table());
    check_both_roads<Berth>(berth_table());
    check_both_roads<GadgetSave>(gadget_save_table());
    check_both_roads<game::FallShot>(fall_shot_table());
    check_both_roads<PlayerFall>(player_fall_table());
    check_both_roads<Finish>(finish_table());
    check_both_roads<InitialJoint>(initial_joint_table());
    check_both_roads<GameSave>(game_save_table());
    // Read only from text.
    check_record<TileSave>(tile_save_table(), Road::Text);
    check_record<Marker>(marker_table(), Road::Text);
    check_record<MapSave>(map_save_table(), Road::Text);
    check_record<WeatherRolls>(meteo_table(), Road::Text);
    check_record<Stored>(stored_table(), Road::Text);
    check_record<Sapling>(sapling_table(), Road::Text);
    check_record<Placed>(placed_table(), Road::Text);
    check_record<WorldSnapshot>(world_snapshot_table(), Road::Text);
    check_record<DimensionSave>(dimension_save_table(), Road::Text);
    check_record<world::GeneratorOptions>(generator_table(), Road::Text);
    check_record<Saved>(saved_table(), Road::Text);
}

// Where the two roads part: the text reads keys in document order and sees an over-long array as
// characters after it; the tree visits keys in byte order and counts the surplus.
TEST(RecordTables, TheRoadsDifferOnlyWhereTheyMust) {
    struct Case {
        std::string members;  // after the required keys of a loose block, or in their place
        std::string text;     // the text road's message, without its position
        std::string value;    // the value road's
    };
    const std::string need = R"("position":[1,2,3],"block":"Stone","amount":7,"velocity":1.5)";
    const Case cases[] = {
        // Two faulty fields: the first in the document, against the first by key bytes.
        {R"({"velocity":"v","block":"Stone","amount":7,"position":"p"})",
         "invalid type: string \"v\", expected f32",
         "invalid type: string \"p\", expected a sequence of 3 f32 values"},
        {R"({"position":[1,2,3,4],"block":"Stone","amount":7,"velocity":1})", "trailing characters",
         "invalid length 4, expected fewer elements in array"},
        {R"({"position":[1,2],"block":"Stone","amount":7,"velocity":1})",
         "invalid length 2, expected a sequence of 3 f32 values",
         "invalid length 2, expected a sequence of 3 f32 values"},
        {R"({"position":[1,2,3],"block":"Stone","amount":1.0,"velocity":1})",
         "invalid type: floating point `1.0`, expected u16",
         "invalid type: floating point `1.0`, expected u16"},
        {R"({"position":[1,2,3],"block":"Stone","amount":-1,"velocity":1})",
         "invalid value: integer `-1`, expected u16", "invalid value: integer `-1`, expected u16"},
        {R"({"position":[1,2,3],"block":"Stone","amount":65536,"velocity":1})",
         "invalid value: integer `65536`, expected u16", "invalid value: integer `65536`, expected u16"},
        {R"({"position":[1,2,3],"block":{},"amount":7,"velocity":1})", "expected value",
         "invalid value: map, expected map with a single key"},
        {R"({"position":[1,2,3],"block":{"Stone":null,"Dirt":null},"amount":7,"velocity":1})",
         "expected value", "invalid value: map, expected map with a single key"},
        {R"({"position":[1,2,3],"block":{"Stone":1},"amount":7,"velocity":1})",
         "invalid type: integer `1`, expected unit", "invalid type: integer `1`, expected unit"},
        {R"({"position":[1,2,3],"block":5,"amount":7,"velocity":1})", "expected value",
         "invalid type: integer `5`, expected string or map"},
        {R"({"position":[1,2,3],"block":"stone","amount":7,"velocity":1})", "unknown variant `stone`",
         "unknown variant `stone`"},
        {"{" + need + R"(,"velocity":null})", "duplicate field `velocity`",
         "invalid type: null, expected f32"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bare(error_on<LooseBlock>(Road::Text, c.members)).substr(0, c.text.size()), c.text)
            << c.members;
        EXPECT_EQ(error_on<LooseBlock>(Road::Value, c.members).substr(0, c.value.size()), c.value)
            << c.members;
    }
    // A well-formed record reads alike on both roads, floats from integers included.
    const std::string good = "{" + need + R"(,"lateral":[3,-4],"item":{"Planks":null}})";
    EXPECT_EQ(*read_on<LooseBlock>(Road::Text, good), *read_on<LooseBlock>(Road::Value, good));
    EXPECT_EQ(read_on<LooseBlock>(Road::Text, good)->lateral, glm::vec2(3.0f, -4.0f));

    // A key given twice is refused at the key's last letter, before its colon.
    const std::string twice = "{" + need + ",\n  \"amount\"  : 8}";
    EXPECT_EQ(error_on<LooseBlock>(Road::Text, twice), "duplicate field `amount` at line 2 column 10");
}

}  // namespace
}  // namespace mf::save
