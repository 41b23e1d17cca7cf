// The chat's command table and parser: hints, the order of recognition, argument grammars and
// their limits.
#include "game/commands/chat_commands.h"

#include <gtest/gtest.h>

#include "cosmetics/worn.h"
#include "game/creatures/species_keys.h"
#include "game/records/items/slot.h"
#include "game/records/text.h"

namespace mf::game {
namespace {

struct Parsed {
    std::optional<ChatRequest> request;
    std::vector<ChatAnswer> answers;
};

// Parses with `worn` as the player's worn set (a fresh empty one when none is given).
Parsed parse(std::string_view text, bool dreamer = false, cosmetics::Equipped* worn = nullptr) {
    Parsed p;
    cosmetics::Equipped none;
    p.request = run_chat_command(text, dreamer, p.answers, &species_from_text, worn ? *worn : none);
    return p;
}

TEST(ChatTable, HintsInsertTheNameWithASpaceOnlyWhenAnArgumentFollows) {
    const std::vector<size_t> rows = {1, 2};
    const std::vector<CommandHint> hints = command_hints(rows);
    ASSERT_EQ(hints.size(), 2u);
    EXPECT_EQ(hints[0].insert, "/list");
    EXPECT_EQ(hints[1].insert, "/gc ");
    EXPECT_EQ(hints[1].syntax, "normal|dreamer");
    EXPECT_EQ(command_words()[2], "gc");
    EXPECT_EQ(command_words().size(), 22u);
    // Without a language table every help falls back to the row's English.
    EXPECT_EQ(command_help_text(chat_commands()[15]), "List the vehicles by class");
    const std::vector<std::string> candidates = {"clear", "fog"};
    const std::vector<size_t> pick = {1};
    const auto args = command_argument_hints(chat_commands()[4], candidates, pick);
    ASSERT_EQ(args.size(), 1u);
    EXPECT_EQ(args[0], (CommandHint{"/weather fog", "fog", "", ""}));
}

TEST(ChatTable, KindsFollowTheTableOrder) {
    const std::array<uint8_t, 22> kinds = {0, 0, 1, 1, 1, 1, 0, 2, 4, 4, 1, 1, 1, 3, 4, 0, 5, 1, 4, 0, 4, 4};
    for (size_t i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(uint8_t(chat_commands()[i].args), kinds[i]) << chat_commands()[i].name;
}

TEST(ChatParser, RequestsOfEachGrammar) {
    using K = chat::TimeWeather::Kind;
    struct Case {
        const char* text;
        bool dreamer;
        std::optional<ChatRequest> want;
    };
    const Case cases[] = {
        {"  /GC Dreamer  ", false, chat::GameMode{true}},
        {"/gc dreamer", true, std::nullopt},
        {"/ram", false, chat::Ram{1500, 20}},
        {"/dim Moon", false, chat::Trip{10}},
        {"/dim underworld", false, chat::Trip{9}},
        {"/dim tovaland", false, chat::Trip{8}},
        {"/dim CINDRA", false, chat::Trip{4}},
        {"/dim belt", false, std::nullopt},
        {"/dim", false, std::nullopt},
        {"/ram 5000", false, chat::Ram{5000, 20}},
        {"/ram 2e9 5000", false, chat::Ram{1000000, 1000}},
        {"/ram 1500.9 20.9", false, chat::Ram{1500, 20}},
        {"/ram 0.5", false, std::nullopt},
        {"/ram 100 x", false, std::nullopt},
        {"/boom", false, chat::Boom{1000}},
        {"/boom inf", false, std::nullopt},
        {"/time set 7:05", false, chat::TimeWeather{K::SetTime, 425}},
        {"/time dusk", false, chat::TimeWeather{K::SetTime, 1080}},
        {"/time", false, chat::TimeWeather{K::ShowTime, 0}},
        {"/time 24:00", false, std::nullopt},
        {"/time 7:5", false, std::nullopt},
        {"/time set", false, std::nullopt},
        {"/time noon later", false, std::nullopt},
        {"/weather set fog", false, chat::TimeWeather{K::SetWeather, 5}},
        {"/weather", false, chat::TimeWeather{K::ShowWeather, 0}},
        {"/weather cycle", false, chat::TimeWeather{K::WeatherAuto, 0}},
        {"/craft pickaxe", false, chat::ObtainItem{item::Pickaxe}},
        {"/craft warhammer", false, chat::ObtainItem{item::Warhammer}},
        {"/craft", false, std::nullopt},
        {"/mobs and more", false, chat::Mobs{}},
        {"/vehicles x", false, chat::Vehicle{0}},
        {"/spaceship", false, chat::Spacecraft{0}},
        {"/ship", false, std::nullopt},
        {"/gun", false, std::nullopt},
        {"/gun 1", false, chat::Gun{kFirstGun}},
        {"/tp 10 64.5 -3", false, chat::Teleport{diag::ReproTeleport{160, 1032, -48}}},
        {"/tp 10 64", false, std::nullopt},
        {"/weapon ZWEIHANDER", false, chat::ObtainItem{item::Zweihander}},
        {"/weapon armingsword", true, chat::ObtainItem{item::ArmingSword}},
        {"/weapon Sword", false, std::nullopt},
        {"/weapon", false, std::nullopt},
        {"/weapon frying pan", false, std::nullopt},
        {"/summon wolf", false, chat::Summon{9}},
        {"/summon Grey Wolf", true, chat::Summon{9}},
        {"/summon", false, std::nullopt},
        {"/summon unicorn", false, std::nullopt},
        {"/ship SLOOP", false, chat::Ship{0}},
        {"/ship burn", true, chat::Ship{3}},
        {"/ship fishing", false, std::nullopt},
        {"/spaceship board", false, chat::Spacecraft{2}},
        {"/spaceship Fleet", false, chat::Spacecraft{4}},
        {"/spaceship no-such-craft", false, std::nullopt},
        {"/spaceship Wasp", false, chat::Spacecraft{5}},
        {"/vehicle", true, chat::Vehicle{0}},
        {"/vehicle RANDOM", true, chat::Vehicle{1}},
        {"/vehicle tank", true, std::nullopt},
        {"/arsenal Cryo", false, chat::Arsenal{7}},
        {"/arsenal gadgets", false, chat::Arsenal{10}},
        {"/arsenal", false, std::nullopt},
        {"/arsenal laser", false, std::nullopt},
        {"/repro MF1-nonsense", false, std::nullopt},
        {"/repro", false, std::nullopt},
        {"/emote", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Parsed p = parse(c.text, c.dreamer);
        EXPECT_EQ(p.request, c.want);
        // A refused line always says why.
        if (!c.want) EXPECT_FALSE(p.answers.empty());
    }
}

// "/summon" hands the words after it (joined by single spaces) to the creature reader it is given
// and summons what that reader names.
std::string g_species_asked;
std::optional<uint16_t> stub_species(std::string_view text) {
    g_species_asked = std::string(text);
    return text == "Grey Wolf" ? std::nullopt : std::optional<uint16_t>(600);
}

TEST(ChatParser, SummonReadsItsCreatureWithTheGivenReader) {
    std::vector<ChatAnswer> answers;
    cosmetics::Equipped worn;
    EXPECT_EQ(run_chat_command("/summon  Dire Bat ", false, answers, &stub_species, worn),
              std::optional<ChatRequest>(chat::Summon{600}));
    EXPECT_EQ(g_species_asked, "Dire Bat");
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(run_chat_command("/summon Grey  Wolf", false, answers, &stub_species, worn), std::nullopt);
    EXPECT_EQ(g_species_asked, "Grey Wolf");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].tone, ChatTone::Usage);
}

// Words part at spaces of every kind but never inside a character: a three- or four-byte
// character whose later bytes are 0x85 or 0xA0 (the bytes of the next-line and no-break spaces on
// their own) stays whole; the no-break and ideographic spaces themselves part words.
TEST(ChatParser, WordsPartAtSpacesNeverInsideACharacter) {
    struct Case {
        const char* what;
        std::string text;
        std::string words;  // as the reader gets them, joined by single spaces
    };
    const Case cases[] = {
        {"a three-byte character ending in 0x85",
         "a\xE4\xB8\x85"
         "b",
         "a\xE4\xB8\x85"
         "b"},
        {"a three-byte character holding 0xA0",
         "a\xE0\xA0\xA0"
         "b",
         "a\xE0\xA0\xA0"
         "b"},
        {"a four-byte character ending in 0x85",
         "a\xF0\x9F\x90\x85"
         "b",
         "a\xF0\x9F\x90\x85"
         "b"},
        {"a four-byte character before two spaces", "a\xF0\x9F\x90\x85  b", "a\xF0\x9F\x90\x85 b"},
        {"a no-break space",
         "a\xC2\xA0"
         "b",
         "a b"},
        {"an ideographic space",
         "a\xE3\x80\x80"
         "b",
         "a b"},
        {"a lone lead byte", "a\xE4 b", "a\xE4 b"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<ChatAnswer> answers;
        cosmetics::Equipped worn;
        g_species_asked.clear();
        run_chat_command("/summon " + k.text, false, answers, &stub_species, worn);
        EXPECT_EQ(g_species_asked, k.words);
    }
}

TEST(ChatParser, AnswersAndTheirTones) {
    struct Case {
        const char* text;
        std::string first;
        ChatTone tone;
        size_t lines;
    };
    const Case cases[] = {
        {"/help now", "chat.unknown_command", ChatTone::Usage, 1},
        {"/nothing", "chat.unknown_command", ChatTone::Usage, 1},
        {"hello there", "chat.you_said", ChatTone::Said, 1},
        {"/help", "chat.help.mode", ChatTone::Info, 6},
        {"/list", "chat.cmd.header", ChatTone::Info, 24},
        {"/time 7:5", "/time [set] dawn|day|noon|sunset|night|midnight|HH:MM, or /time pause|resume",
         ChatTone::Usage, 1},
        {"/tp 10 64", "Use /tp <x> <y> <z>, or /repro <MF1-code> (F3 shows the code, F4 copies it)",
         ChatTone::Usage, 1},
        {"/gun LIST", "  1 ", ChatTone::Result, size_t(kLastGun - kFirstGun + 1)},
        {"/dim luna", "chat.dim.travelling", ChatTone::Info, 1},
        {"/dim belt", "chat.usage", ChatTone::Usage, 1},
        {"/weapon", "chat.weapon.summary", ChatTone::Info, 2},
        {"/weapon SWORD", "sword: ArmingSword, Gladius, ", ChatTone::Info, 1},
        {"/weapon zweihander", "chat.weapon.detail", ChatTone::Info, 1},
        {"/weapon Frying Pan", "chat.weapon.unknown", ChatTone::Usage, 1},
        {"/summon unicorn", "chat.summon.usage", ChatTone::Usage, 1},
        {"/ship", "chat.usage", ChatTone::Usage, 1},
        {"/spaceship no-such-craft", "chat.spaceship.unknown", ChatTone::Usage, 1},
        {"/vehicle tank", "chat.vehicle.unknown", ChatTone::Usage, 1},
        {"/arsenal laser", "chat.usage", ChatTone::Usage, 1},
        {"/gc", "chat.usage", ChatTone::Usage, 1},
        {"/gc normal", "chat.mode.already", ChatTone::Info, 1},
        {"/gc Dreamer", "chat.mode.dreamer_on", ChatTone::Info, 1},
        {"/weather hail", "/weather clear|fair|overcast|drizzle|rain|storm|fog|snow|auto", ChatTone::Usage,
         1},
        {"/craft sword", "chat.help.craft", ChatTone::Usage, 1},
        {"/emote", "chat.cosmetics.no_emote", ChatTone::Info, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Parsed p = parse(c.text);
        ASSERT_EQ(p.answers.size(), c.lines);
        EXPECT_TRUE(p.answers[0].text.starts_with(c.first)) << p.answers[0].text;
        EXPECT_EQ(p.answers[0].tone, c.tone);
    }
    // The command list ends with "/ram" and its syntax, then the scroll hint in the result tone.
    const Parsed list = parse("/LIST");
    EXPECT_TRUE(list.answers[22].text.starts_with("/ram [kg] [m/s] · ")) << list.answers[22].text;
    EXPECT_EQ(list.answers[23].tone, ChatTone::Result);
    EXPECT_TRUE(parse("").answers.empty());
}

// "/wear" changes the player's worn set and asks the app for nothing; "/emote" asks for the emote
// only when one is worn. Each answers one line.
TEST(ChatParser, WearAndEmoteAnswerAndChangeTheWornSet) {
    cosmetics::Equipped worn;
    const struct {
        const char* text;
        const char* answer;
        std::optional<std::string> hat, emote;
        bool emote_raised;
    } steps[] = {
        {"/emote", "chat.cosmetics.no_emote", {}, {}, false},
        {"/wear HAT_RED_CAP", "chat.cosmetics.wearing", "hat_red_cap", {}, false},
        {"/wear emote_wave and more", "chat.cosmetics.wearing", "hat_red_cap", "emote_wave", false},
        {"/wear frame_oak", "chat.cosmetics.profile_only", "hat_red_cap", "emote_wave", false},
        {"/wear hat_nowhere", "chat.cosmetics.unknown", "hat_red_cap", "emote_wave", false},
        {"/wear none", "chat.cosmetics.slots", "hat_red_cap", "emote_wave", false},
        {"/wear none cadre", "chat.cosmetics.slots", "hat_red_cap", "emote_wave", false},
        {"/wear", "chat.cosmetics.wearing_list", "hat_red_cap", "emote_wave", false},
        {"/emote now", "chat.cosmetics.emote", "hat_red_cap", "emote_wave", true},
        {"/wear none CHAPEAU", "chat.cosmetics.removed", {}, "emote_wave", false},
        {"/wear none aura", "chat.cosmetics.removed", {}, "emote_wave", false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.text);
        const Parsed p = parse(step.text, false, &worn);
        EXPECT_EQ(p.request, step.emote_raised ? std::optional<ChatRequest>(chat::Emote{}) : std::nullopt);
        ASSERT_EQ(p.answers.size(), 1u);
        EXPECT_TRUE(p.answers[0].text.starts_with(step.answer)) << p.answers[0].text;
        EXPECT_EQ(p.answers[0].tone, ChatTone::Info);
        EXPECT_EQ(worn.chapeau, step.hat);
        EXPECT_EQ(worn.emote, step.emote);
    }
    // The list names every slot in order, "-" for an empty one; the slot list joins the seven names.
    set_translator([](std::string_view key) {
        return std::string(key) + (key.ends_with("_list") ? " {worn}" : " {slots}");
    });
    EXPECT_EQ(
        parse("/wear", false, &worn).answers[0].text,
        "chat.cosmetics.wearing_list skin=- chapeau=- trainee=- dos=- familier=- aura=- emote=emote_wave");
    EXPECT_EQ(parse("/wear none hat", false, &worn).answers[0].text,
              "chat.cosmetics.slots skin, chapeau, trainee, dos, familier, aura, emote");
    set_translator(nullptr);
}

TEST(ChatParser, WeaponAnswersCountClassesAndNameTheSource) {
    set_translator([](std::string_view key) -> std::string {
        if (key == "chat.weapon.detail") return "{name}|{class}|{source}";
        if (key == "chat.weapon.unknown") return "unknown {name}";
        return std::string(key);
    });
    // Every class word is counted, empty classes too, in the fixed order.
    const Parsed summary = parse("/weapon");
    ASSERT_EQ(summary.answers.size(), 2u);
    const std::string& counts = summary.answers[1].text;
    EXPECT_TRUE(counts.starts_with("dagger ")) << counts;
    EXPECT_TRUE(counts.ends_with(" · throwing " + counts.substr(counts.rfind(' ') + 1))) << counts;
    EXPECT_EQ(std::count(counts.begin(), counts.end(), '\xB7'), 19) << counts;
    // A loot-only weapon and a forged one name their source; an unknown name is quoted as typed.
    EXPECT_EQ(parse("/weapon Zweihander").answers[0].text, "Zweihander|greatsword|chat.weapon.source.loot");
    EXPECT_EQ(parse("/weapon gladius").answers[0].text, "Gladius|sword|chat.weapon.source.forged");
    EXPECT_EQ(parse("/weapon Frying  Pan").answers[0].text, "unknown Frying Pan");
    set_translator(nullptr);
}

// The catalogue id finds a weapon whose name reads otherwise.
TEST(ChatParser, WeaponByItsCatalogueId) {
    set_translator([](std::string_view key) -> std::string {
        if (key == "chat.weapon.detail") return "{name}|{class}";
        return std::string(key);
    });
    for (const auto& [typed, name] : {std::pair{"/weapon broadsword", "Basket-hilted broadsword|"},
                                      std::pair{"/weapon great-morning-star", "Holy water sprinkler|"},
                                      std::pair{"/weapon Knight Mace", "Knight's mace|"}}) {
        const Parsed p = parse(typed);
        ASSERT_EQ(p.answers.size(), 1u) << typed;
        EXPECT_TRUE(p.answers[0].text.starts_with(name)) << typed << ": " << p.answers[0].text;
    }
    set_translator(nullptr);
}

TEST(ChatParser, WeaponDetailGivesItsNineValues) {
    set_translator([](std::string_view key) -> std::string {
        if (key == "chat.weapon.detail")
            return "{name}|{class}|{dmg}|{reach}|{weight}|{kind}|{severs}|{source}|{how}";
        if (key == "chat.weapon.found_on") return "on {list}";
        if (key == "recipes.label.at_workbench") return "{list}, at a workbench";
        return std::string(key);
    });
    const std::pair<const char*, const char*> cases[] = {
        {"/weapon zweihander",
         "Zweihander|greatsword|26|2.3|chat.weapon.weight.heavy|chat.weapon.damage.slash|chat.weapon.severs|"
         "chat.weapon.source.loot|on husk"},
        // Reach rounds to one decimal (2.79 → 2.8); no severing leaves its value empty.
        {"/weapon MilitaryFlail",
         "Military flail|flail|28|2.8|chat.weapon.weight.heavy|chat.weapon.damage.blunt||"
         "chat.weapon.source.forged|1 × Iron ingot + 2 × Iron nugget + 1 × Hide, at a workbench"},
        {"/weapon estoc",
         "Estoc|rapier|15|2.0|chat.weapon.weight.light|chat.weapon.damage.pierce||chat.weapon.source.forged|"
         "1 × Iron ingot + 1 × Iron nugget + 1 × Spider silk + 1 × Timber planks, at a workbench"},
    };
    for (const auto& [text, want] : cases) {
        const Parsed p = parse(text);
        ASSERT_EQ(p.answers.size(), 1u) << text;
        EXPECT_EQ(p.answers[0].text, want) << text;
    }
    set_translator(nullptr);
}

}  // namespace
}  // namespace mf::game
