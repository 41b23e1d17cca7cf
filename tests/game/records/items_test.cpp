// Item kinds and their JSON forms, the saved forms of stacks, packs and storage, stack limits,
// item names and properties.
#include <gtest/gtest.h>

#include "base/json.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/catalogues/weapon_text.h"
#include "game/records/items/item_names.h"
#include "game/records/items/pockets_json.h"
#include "game/records/items/slot.h"
#include "game/records/text.h"
#include "world/core/block.h"

namespace mf::game {
namespace {

namespace j = base::json;

// A record holding a kind, to read and write it in place.
struct Holder {
    SavedSlot item{};
};
constexpr auto json_record(j::Tag<Holder>) {
    return j::record<Holder>("Holder", j::field<&Holder::item>("item"));
}

Result<Slot> from_text(std::string_view text) {
    j::TextReader r(text);
    Slot out = 0;
    if (!parse_slot_json(r, out) || !r.finish()) return std::unexpected(r.error());
    return out;
}

Result<Slot> from_tree(std::string_view text) {
    auto v = j::parse(text);
    if (!v) return std::unexpected(v.error());
    return deserialize_slot(*v);
}

TEST(Slot, EveryKindRoundTripsInTextAndTree) {
    for (Slot s = 0; s <= 500; ++s) {
        std::string text;
        j::Writer w(text, false);
        serialize_slot(s, w);
        EXPECT_EQ(text, "\"" + std::string(slot_name(s)) + "\"");
        ASSERT_EQ(from_text(text).value_or(0xFFFF), s) << text;
        ASSERT_EQ(from_tree(text).value_or(0xFFFF), s) << text;
        // The map form: the name as the single key, null as its value.
        const std::string map = "{\"" + std::string(slot_name(s)) + "\": null}";
        ASSERT_EQ(from_text(map).value_or(0xFFFF), s) << map;
        ASSERT_EQ(from_tree(map).value_or(0xFFFF), s) << map;
    }
    // The same in a record written pretty and as a value tree.
    const Holder h{static_cast<SavedSlot>(item::HellBedrock)};
    EXPECT_EQ(j::to_value(h), j::parse(R"({"item": "HellBedrock"})").value());
    EXPECT_EQ(static_cast<Slot>(j::from_text<Holder>(j::to_pretty(h)).value().item), item::HellBedrock);
}

TEST(Slot, NumbersOfTheRanges) {
    EXPECT_EQ(slot_from_name("Empty"), kEmptyHand);
    EXPECT_EQ(slot_from_name("Energy001"), 374);
    EXPECT_EQ(slot_from_name("Energy100"), 473);
    EXPECT_EQ(slot_from_name("GrappleHook"), 474);
    EXPECT_EQ(slot_from_name("HellBedrock"), 499);
    EXPECT_EQ(slot_from_name("GunFlintlockPistol"), 142);
    EXPECT_EQ(slot_from_name("ArmingSword"), 250);
    EXPECT_EQ(slot_name(item::Planks), "Planks");
}

TEST(Slot, RefusedForms) {
    struct Case {
        std::string_view text;
        std::string_view message;  // a part of the error
    };
    const Case cases[] = {
        {R"("sword")", "unknown variant `sword`"},
        {R"({"Planks": 1})", "invalid type"},
        {R"({})", ""},
        {R"({"Planks": null, "Stone": null})", ""},
        {"3", ""},
        {"null", ""},
        {"", "EOF while parsing a value"},
    };
    for (const Case& c : cases) {
        const auto text = from_text(c.text);
        EXPECT_FALSE(text) << c.text;
        if (!text && !c.message.empty())
            EXPECT_NE(text.error().message().find(c.message), std::string::npos) << text.error().message();
        if (!c.text.empty()) EXPECT_FALSE(from_tree(c.text)) << c.text;
    }
    // The tree reader names what it expected.
    EXPECT_NE(from_tree("{}").error().message().find("map with a single key"), std::string::npos);
    EXPECT_NE(from_tree("3").error().message().find("string or map"), std::string::npos);
    // The unknown-variant error lists the expected names.
    EXPECT_NE(from_text(R"("sword")").error().message().find("HellBedrock"), std::string::npos);
    // White space around the name and inside the map form.
    EXPECT_EQ(from_text(" \t\"Planks\"\n").value_or(0), item::Planks);
    EXPECT_EQ(from_text("{ \"Planks\" :\n null }").value_or(0), item::Planks);
}

TEST(Slot, CatchItems) {
    const Slot expected[15] = {50,     50,     0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                               0xFFFF, 0xFFFF, 0xFFFF, 31,     32,     40,     2};
    for (uint16_t k = 0; k < 15; ++k)
        EXPECT_EQ(catch_item(k), expected[k]) << k;
}

Pockets sample_pockets() {
    Pockets p;
    p.bar[0] = {item::Sword, 1};
    p.bar[8] = {item::Planks, 37};
    p.bag[26] = {item::Stone, 64};
    p.crafting[2] = {item::Log, 3};
    p.cursor = {item::Torch, 5};
    p.origin = 12;
    p.stations = 3;
    return p;
}

TEST(Pockets, WrittenAndReadBackInBothForms) {
    Storage s;
    s.pockets[0] = sample_pockets();
    s.pockets[1].bar[4] = {item::Galleon, 1};
    const std::string text = j::to_pretty(s);
    EXPECT_EQ(text.find("reserve"), std::string::npos);  // an empty reserve is left out
    EXPECT_LT(text.find("\"bar\""), text.find("\"bag\""));
    EXPECT_LT(text.find("\"crafting\""), text.find("\"cursor\""));
    EXPECT_LT(text.find("\"cursor\""), text.find("\"origin\""));
    Storage back = j::from_text<Storage>(text).value();
    EXPECT_EQ(back.pockets[0].stations, 0);  // not saved
    back.pockets[0].stations = 3;
    EXPECT_EQ(back, s);
    back.pockets[0].stations = 0;
    EXPECT_EQ(j::from_value<Storage>(j::to_value(s)).value(), back);

    s.reserve = {{item::Stone, 900}};
    const std::string with_reserve = j::to_compact(s);
    EXPECT_NE(with_reserve.find(R"("reserve":[{"item":"Stone","amount":900}])"), std::string::npos);
    EXPECT_EQ(j::from_text<Storage>(with_reserve).value().reserve, s.reserve);
}

TEST(Pockets, AcceptedAndRefusedForms) {
    const std::string nine = "[null,null,null,null,null,null,null,null,null]";
    const std::string eight = "[null,null,null,null,null,null,null,null]";
    std::string bag = "[";
    for (int i = 0; i < 27; ++i)
        bag += i ? ",null" : "null";
    bag += "]";
    const std::string grid = R"([{"item":"Log","amount":2},null,null,null])";
    struct Case {
        std::string text;
        bool ok;
    };
    const Case cases[] = {
        {R"({"bar":)" + nine + R"(,"bag":)" + bag + R"(,"crafting":)" + grid + "}",
         true},                                                              // no cursor, origin
        {R"({"bar":)" + nine + R"(,"crafting":)" + grid + "}", false},       // no bag
        {"[" + nine + "," + bag + "," + grid + R"(,["Torch",3],4])", true},  // array form
        {"[" + nine + "," + bag + "," + grid + ",null]", false},             // four values
        {"[" + nine + "," + bag + "," + grid + ",null,null,1]", false},      // six values
        {R"({"bar":)" + eight + R"(,"bag":)" + bag + R"(,"crafting":)" + grid + "}", false},  // bar of 8
        {R"({"bar":)" + nine + R"(,"bar":)" + nine + R"(,"bag":)" + bag + R"(,"crafting":)" + grid + "}",
         false},
        {R"({"bar":)" + nine + R"(,"bag":)" + bag + R"(,"crafting":)" + grid + R"(,"extra":7})", true},
    };
    for (const Case& c : cases) {
        const auto text = j::from_text<Pockets>(c.text);
        EXPECT_EQ(text.has_value(), c.ok) << c.text << (text ? "" : text.error().message());
        const auto tree = j::parse(c.text);
        if (tree && !c.text.starts_with(R"({"bar":)" + nine + R"(,"bar")"))
            EXPECT_EQ(j::from_value<Pockets>(*tree).has_value(), c.ok) << c.text;
    }
    const Pockets arr =
        j::from_text<Pockets>("[" + nine + "," + bag + "," + grid + R"(,["Torch",3],4])").value();
    EXPECT_EQ(arr.crafting[0], (Stack{item::Log, 2}));
    EXPECT_EQ(arr.cursor, (Stack{item::Torch, 3}));
    EXPECT_EQ(arr.origin, 4u);
    const Pockets obj = j::from_text<Pockets>(cases[0].text).value();
    EXPECT_TRUE(obj.cursor.empty());
    EXPECT_FALSE(obj.origin);

    EXPECT_NE(j::from_text<Pockets>(cases[3].text).error().message().find("struct Pockets with 5 elements"),
              std::string::npos);
    EXPECT_NE(j::from_text<Stack>(R"(["Planks"])").error().message().find("struct Stack with 2 elements"),
              std::string::npos);
    EXPECT_NE(j::from_text<Stack>(R"({"item":"Planks"})").error().message().find("amount"),
              std::string::npos);
    EXPECT_EQ(j::from_text<Stack>(R"(["Planks", 0])").value(), (Stack{item::Planks, 0}));  // read unchanged

    const std::string pockets = "[" + nine + "," + bag + "," + grid + ",null,null]";
    EXPECT_TRUE(j::from_text<Storage>("[[" + pockets + "," + pockets + "]]"));  // reserve left out
    EXPECT_FALSE(j::from_text<Storage>("[[" + pockets + "]]"));                 // one pack
    EXPECT_NE(j::from_text<Storage>("[]").error().message().find("struct Storage with 2 elements"),
              std::string::npos);
    EXPECT_FALSE(j::from_text<Storage>(R"({"reserve":[]})"));  // pockets required
}

TEST(Items, StackLimits) {
    const std::pair<Slot, uint16_t> cases[] = {
        {item::Sword, 1},
        {item::Rowboat, 1},
        {item::Bucket, 16},
        {item::WaterBucket, 1},
        {item::Planks, 64},
        {item::Arrow, 64},
        {item::GunFlintlockPistol, 1},
        {item::GunBoilerGatling, 1},
        {item::RabbitFoot, 16},
        {item::PowderShot, 64},
        {item::ArmingSword, 1},
        {item::Energy050, 1},
        {item::TeleportPad, 64},
        {item::GoblinDagger, 1},
        {item::Galleon, 1},
    };
    for (const auto& [item, limit] : cases)
        EXPECT_EQ(stack_limit(item), limit) << slot_name(item);
}

TEST(Items, DisplayNames) {
    const std::pair<Slot, std::string_view> cases[] = {
        {item::Empty, "Empty hand"},
        {item::HellBedrock, "Ember bedrock"},
        {item::Planks, "Timber planks"},
        {item::Log, "Wood"},
        {item::Stone, "Fieldstone"},
        {item::Sword, "Iron sword"},
        {item::Soil, "Soil"},
        {item::RabbitFoot, "Rabbit's foot"},
        {item::SandstoneStairs, "Sandstone stairs"},
        {item::ArmingSword, "Arming sword"},
        {item::HeadsmanAxe, "Headsman's axe"},
        {item::BecDeCorbin, "Bec de corbin"},
        {item::GunFlintlockPistol, "Flintlock pistol"},
        {item::PowderShot, "Powder and ball"},
        {item::SteamCell, "Pressure canisters"},
        {item::Energy001, "Lumen Beam Pistol"},
        {item::Energy100, "Torrent Flak Cannon Mk II"},
        {item::GrappleHook, "Grappling hook launcher"},
        {item::Drone, "Companion drone"},
        {item::EmberShard, "Ember shard"},
    };
    for (const auto& [item, name] : cases)
        EXPECT_EQ(item_display_name(item), name) << item;
    // Every kind has a name.
    for (Slot s = 0; s <= 500; ++s)
        EXPECT_FALSE(item_display_name(s).empty()) << s;
}

TEST(Items, TranslatedNamesFallBackToEnglish) {
    // The key is "items." and the kind's name in snake case.
    const struct {
        Slot item;
        const char* key;
        const char* text;
    } keyed[] = {
        {item::Sword, "items.sword", "Epee"},
        {item::HellBedrock, "items.hell_bedrock", "Fond de l'enfer"},
        {item::WheatSeeds, "items.wheat_seeds", "Graines"},
    };
    set_translator([&](std::string_view key) {
        for (const auto& k : keyed)
            if (key == k.key) return std::string(k.text);
        return std::string(key);
    });
    for (const auto& k : keyed)
        EXPECT_EQ(translated_item_name(k.item), k.text) << k.key;
    EXPECT_EQ(translated_item_name(item::Planks), "Timber planks");
    set_translator(nullptr);
    EXPECT_EQ(translated_item_name(item::Sword), "Iron sword");
}

// A count line is the amount, one space and the item's name in the player's language, one per
// stack in order.
TEST(Items, CountLinesNameEachStack) {
    set_translator(
        [](std::string_view key) { return key == "items.sword" ? std::string("Epee") : std::string(key); });
    const Stack stacks[] = {{item::Sword, 1}, {item::Planks, 64}, {item::Berries, 65535}};
    EXPECT_EQ(item_count_lines(stacks),
              (std::vector<std::string>{"1 Epee", "64 Timber planks",
                                        "65535 " + translated_item_name(item::Berries)}));
    EXPECT_TRUE(item_count_lines({}).empty());
    set_translator(nullptr);
}

// An ingredient line is the count, " × " and the name; charcoal names coal ore beside it, since
// either serves.
TEST(Items, IngredientLinesNameCoalOreBesideCharcoal) {
    set_translator([](std::string_view key) {
        return key == "recipes.label.either" ? std::string("{a} or {b}") : std::string(key);
    });
    const std::pair<Slot, uint32_t> ingredients[] = {
        {item::Charcoal, 2}, {item::Planks, 1}, {item::CoalOre, 3}};
    EXPECT_EQ(ingredient_lines(ingredients),
              (std::vector<std::string>{"2 × Charcoal or " + translated_item_name(item::CoalOre),
                                        "1 × Timber planks", "3 × " + translated_item_name(item::CoalOre)}));
    EXPECT_TRUE(ingredient_lines({}).empty());
    const std::array<Slot, 4> recipe = {item::Planks, item::Charcoal, item::Planks, item::Empty};
    EXPECT_EQ(recipe_counts(recipe, 0),
              "2 × Timber planks + 1 × Charcoal or " + translated_item_name(item::CoalOre));
    set_translator(nullptr);
}

TEST(Items, NameOrderFuelAndShapes) {
    EXPECT_TRUE(item_name_less(item::IronIngot, item::IronNugget));
    EXPECT_FALSE(item_name_less(item::IronNugget, item::IronIngot));
    EXPECT_TRUE(item_name_less(item::Wool, item::Rug));  // "Wool" before "Woven rug"
    EXPECT_FALSE(item_name_less(item::Wool, item::Wool));
    EXPECT_TRUE(item_name_less(item::Wheat, item::WheatSeeds));  // a prefix sorts first
    EXPECT_FALSE(item_name_less(item::WheatSeeds, item::Wheat));
    EXPECT_TRUE(item_name_less(item::IronIngot, item::Sword));  // "Iron ingot" < "Iron sword"

    const auto lava = item_fuel(item::LavaBucket);
    ASSERT_TRUE(lava);
    EXPECT_EQ(lava->seconds, 600.0f);
    EXPECT_EQ(lava->heat, 1300);
    EXPECT_EQ(lava->leaves, item::Bucket);
    EXPECT_FALSE(item_fuel(item::Stone));
    const auto planks = item_fuel(item::HullPlanking);
    ASSERT_TRUE(planks);
    EXPECT_EQ(planks->seconds, 15.0f);
    EXPECT_EQ(planks->leaves, kEmptyCell);
    EXPECT_EQ(item_fuel(item::Charcoal)->heat, 1100);
    EXPECT_EQ(item_fuel(item::Brimstone)->seconds, 60.0f);

    EXPECT_EQ(slab_kind(item::SandstoneStairs), 1);
    EXPECT_EQ(slab_kind(item::StoneSlab), 0);
    EXPECT_EQ(slab_kind(item::Stone), 2);
    EXPECT_EQ(item_block(item::Soil), world::block_id(world::Block::Dirt));
    EXPECT_EQ(item_block(item::GraniteStairs), world::block_id(world::Block::Granite));
    EXPECT_EQ(item_block(item::Berries), 0xFF);
    EXPECT_EQ(item_block(item::Planks), world::block_id(world::Block::Planks));
    EXPECT_EQ(item_block(item::Brimstone), world::block_id(world::Block::HellBrimstone));
    // 78 items place the block of their name, 12 the stone of their slab or stairs, and Soil and
    // Brimstone theirs: every other of the 501 places nothing.
    size_t placing = 0;
    for (Slot s = 0; s <= item::Empty; ++s)
        placing += item_block(s) != 0xFF;
    EXPECT_EQ(placing, 92u);
}

// One classification of the items: felling tools are the bar's tools without the Bow, and the
// arsenal, the energy weapons and the gadgets are tools or weapons that fell nothing.
TEST(Weapons, ToolClassesAndFellingTools) {
    const struct {
        Slot item;
        ToolClass c;
    } rows[] = {
        {item::Sword, ToolClass::FellingTool},
        {item::Hatchet, ToolClass::FellingTool},
        {item::Shovel, ToolClass::FellingTool},
        {item::DiamondPickaxe, ToolClass::FellingTool},
        {item::Bow, ToolClass::Bow},
        {250, ToolClass::Arsenal},
        {373, ToolClass::Arsenal},
        {374, ToolClass::Energy},
        {473, ToolClass::Energy},
        {474, ToolClass::Gadget},
        {item::TeleportPad, ToolClass::None},
        {item::Stone, ToolClass::None},
        {142, ToolClass::None},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(tool_class(r.item), r.c) << r.item;
        EXPECT_EQ(is_tool_or_weapon(r.item), r.c != ToolClass::None) << r.item;
        EXPECT_EQ(is_felling_tool(r.item), r.c == ToolClass::FellingTool) << r.item;
    }
}

TEST(Weapons, ToolsAndWeapons) {
    for (Slot s : {0, 47, 48, 49, 51, 52, 72, 128, 129, 250, 373, 374, 473, 474, 475, 477, 484})
        EXPECT_TRUE(is_tool_or_weapon(s)) << s;
    for (Slot s : {1, 50, 142, 241, 249, 476, 485, 500})
        EXPECT_FALSE(is_tool_or_weapon(s)) << s;
    // 94 forgeable arsenal weapons, each with four entries; the arming sword and gladius as given.
    size_t forged = 0;
    for (const ArsenalWeapon& w : arsenal_weapons())
        forged += w.recipe.has_value();
    EXPECT_EQ(forged, 94u);
    EXPECT_EQ(arsenal_weapon(item::Gladius)->recipe,
              (std::array<Slot, 4>{item::IronIngot, item::IronIngot, item::Planks, item::Hide}));
    EXPECT_FALSE(arsenal_weapon(item::Katana)->recipe);
    EXPECT_EQ(arsenal_weapon(item::Crossbow)->class_name, "crossbow");
    EXPECT_EQ(gun_spec(item::GunKalash)->name, "Steppe rifle");
    EXPECT_EQ(gun_spec(item::GunKalash)->index, 41u);
    EXPECT_FALSE(gun_spec(item::PowderShot));
    EXPECT_FALSE(energy_item_name(item::SwordBreaker));
    EXPECT_FALSE(energy_item_name(item::EmberShard));
    // The ends of each catalogue.
    EXPECT_EQ(gun_spec(142)->id, "flintlock-pistol");
    EXPECT_EQ(gun_spec(241)->id, "boiler-gatling");
    EXPECT_EQ(ammo_name(249), "Pressure canisters");
    EXPECT_FALSE(gun_spec(0));
    EXPECT_FALSE(gun_spec(500));
    EXPECT_EQ(energy_item_name(374), "Lumen Beam Pistol");
    EXPECT_EQ(energy_item_name(473), "Torrent Flak Cannon Mk II");
    EXPECT_EQ(energy_item_name(474), "Grappling hook launcher");
    EXPECT_EQ(energy_item_name(484), "Companion drone");
    EXPECT_FALSE(energy_item_name(485));
    EXPECT_EQ(arsenal_weapon(373)->name, "Swordbreaker");
    EXPECT_FALSE(arsenal_weapon(249));
    EXPECT_FALSE(arsenal_weapon(374));
    EXPECT_FALSE(arsenal_weapon(500));
}

TEST(Weapons, ArsenalRows) {
    // Weapons with their own numbers, and class-wide rigs, styles and bow factors.
    const struct {
        Slot item;
        float speed;
        float stamina;
        Rig rig;
        Style style;
        bool point_first;
    } rows[] = {
        {item::ArmingSword, 1.047f, 0.903f, Rig::Sword, Style::Combo, false},
        {item::Greatsword, 0.786f, 1.338f, Rig::Sword, Style::Heavy, false},
        {item::Dirk, 1.338f, 0.634f, Rig::Sword, Style::Quick, false},
        {item::Halberd, 0.814f, 1.21f, Rig::Spear, Style::Polearm, false},
        {item::InfantryPike, 0.671f, 1.235f, Rig::Spear, Style::Thrust, false},
        {item::GreatMorningStar, 0.682f, 1.598f, Rig::Sword, Style::Heavy, false},
        {item::Buckler, 1.635f, 0.608f, Rig::Shield, Style::Bash, false},
        {item::Trident, 1.043f, 0.951f, Rig::Spear, Style::Thrust, true},
        {item::Javelin, 0.952f, 0.872f, Rig::Spear, Style::Quick, true},
    };
    for (const auto& r : rows) {
        const ArsenalWeapon* w = arsenal_weapon(r.item);
        ASSERT_TRUE(w) << r.item;
        EXPECT_EQ(w->speed, r.speed) << w->name;
        EXPECT_EQ(w->stamina, r.stamina) << w->name;
        EXPECT_EQ(w->rig, r.rig) << w->name;
        EXPECT_EQ(w->style, r.style) << w->name;
        EXPECT_EQ(w->point_first, r.point_first) << w->name;
    }
    EXPECT_EQ(arsenal_weapon(item::Yumi)->power, 1.38f);
    EXPECT_EQ(arsenal_weapon(item::Arbalest)->draw, 1.7f);
    EXPECT_EQ(arsenal_weapon(item::Arbalest)->rig, Rig::Bow);
    EXPECT_FALSE(arsenal_weapon(item::Buckler)->power);
}

}  // namespace
}  // namespace mf::game
