#include "app/window/i18n.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>

#include "support/scoped_env.h"
#include "world/climate/biome.h"

namespace mf::app {
namespace {

TEST(Language, LocaleValuesNameTheirLanguage) {
    struct Case {
        const char* value;
        std::optional<std::string_view> code;
    };
    const Case cases[] = {
        {"fr", "fr"},    {"FR", "fr"},    {"fr_FR.UTF-8", "fr"}, {"fr-FR", "fr"}, {"de_AT@euro", "de"},
        {"pt_BR", "pt"}, {"nl-BE", "nl"}, {"pl.UTF-8", "pl"},    {"En_gb", "en"}, {"ru_RU.UTF-8", {}},
        {"C", {}},       {"C.UTF-8", {}}, {"POSIX", {}},         {"", {}},        {"fra", {}},
        {"french", {}},  {"f", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(language_of_locale(c.value), c.code) << '"' << c.value << '"';
}

TEST(Language, CanonicalCodeTakesOnlyExactCodes) {
    EXPECT_EQ(canonical_language_code("it"), "it");
    EXPECT_FALSE(canonical_language_code("IT"));
    EXPECT_FALSE(canonical_language_code("it-IT"));
    EXPECT_FALSE(canonical_language_code("xx"));
}

TEST(Language, ChoiceFollowsTheSourcesInOrder) {
    using Env = std::map<std::string, std::string, std::less<>>;
    struct Case {
        Env env;
        std::string_view system;
        std::string_view expected;
    };
    const Case cases[] = {
        {{}, "", "en"},
        {{}, "de-DE", "de"},
        {{{"LANG", "es_ES.UTF-8"}}, "de-DE", "es"},
        {{{"LANG", "es_ES.UTF-8"}, {"LC_MESSAGES", "it_IT"}}, "", "it"},
        {{{"LC_MESSAGES", "it_IT"}, {"LC_ALL", "pl_PL"}}, "", "pl"},
        {{{"LC_ALL", "pl_PL"}, {"TOVALIN_LOCALE", "nl-NL"}}, "", "nl"},
        {{{"TOVALIN_LOCALE", "nl-NL"}, {"TOVALIN_LANG", "PT"}}, "", "pt"},
        // Unknown or unusable values fall through to the next source.
        {{{"TOVALIN_LANG", "ru"}, {"LC_ALL", "C"}, {"LANG", "fr_FR.UTF-8"}}, "de", "fr"},
        {{{"TOVALIN_LANG", ""}, {"LANG", "ja_JP"}}, "nl_NL", "nl"},
        {{{"LANG", "ja_JP"}}, "zh-CN", "en"},
    };
    for (const Case& c : cases) {
        const EnvLookup env = [&](std::string_view name) -> std::optional<std::string> {
            const auto it = c.env.find(name);
            if (it == c.env.end()) return std::nullopt;
            return it->second;
        };
        EXPECT_EQ(choose_language(env, c.system), c.expected) << "system " << c.system;
    }
}

// The real environment: the variables start unset and are put back after the test.
class ProcessEnvironment : public ::testing::Test {
protected:
    test::ScopedEnv tovalin_lang_{"TOVALIN_LANG", std::nullopt};
    test::ScopedEnv tovalin_locale_{"TOVALIN_LOCALE", std::nullopt};
    test::ScopedEnv lc_all_{"LC_ALL", std::nullopt};
    test::ScopedEnv lc_messages_{"LC_MESSAGES", std::nullopt};
    test::ScopedEnv lang_{"LANG", std::nullopt};
};

TEST_F(ProcessEnvironment, DetectLanguageReadsTheVariables) {
    setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(detect_language(), "de");
    setenv("LC_ALL", "es_ES.UTF-8", 1);
    EXPECT_EQ(detect_language(), "es");
    setenv("TOVALIN_LANG", "fr-FR", 1);
    EXPECT_EQ(detect_language(), "fr");
    setenv("TOVALIN_LANG", "xx", 1);
    EXPECT_EQ(detect_language(), "es");
    // With nothing usable anywhere, the default.
    setenv("TOVALIN_LANG", "C", 1);
    setenv("LC_ALL", "C", 1);
    setenv("LANG", "C", 1);
    EXPECT_EQ(detect_language(), "en");
}

// Tables made for the test, to see the reading rules without the embedded documents.
LanguageTable table_of(std::map<std::string, std::vector<std::string>> docs) {
    return build_language_table([&](std::string_view code) {
        std::vector<std::string_view> out;
        if (const auto it = docs.find(std::string(code)); it != docs.end()) {
            for (const std::string& d : it->second)
                out.push_back(d);
        }
        return out;
    });
}

TEST(LanguageTable, UnreadableDocumentsAreSkippedWhole) {
    const LanguageTable table = table_of({
        {"en",
         {
             R"({"a": "A", "b": "B"})",
             R"({"c": "C", "d": "D",})",          // syntax error after the last pair
             R"({"e": "E", "f": 3})",             // a value that is not a text
             R"({"g": "G"} {"h": "H"})",          // something after the object
             R"(["i"])",                          // not an object
             R"(  {"b": "B2", "j": "J\u00e9"} )"  // whitespace around is fine; later text wins
         }},
        {"fr", {R"({"a": "Á"})"}},
        {"xx", {R"({"a": "nope"})"}},
    });
    const KeyMap& en = table.at("en");
    EXPECT_EQ(en.size(), 3u);
    EXPECT_EQ(en.at("a"), "A");
    EXPECT_EQ(en.at("b"), "B2");
    EXPECT_EQ(en.at("j"), "Jé");
    for (const char* key : {"c", "d", "e", "f", "g", "h", "i"})
        EXPECT_FALSE(en.contains(key)) << key;
    EXPECT_EQ(table.at("fr").at("a"), "Á");
    // Every interface language has a map, empty when it has no documents; nothing else does.
    EXPECT_EQ(table.size(), kLanguages.size());
    EXPECT_TRUE(table.at("nl").empty());
    EXPECT_FALSE(table.contains("xx"));
}

TEST(Translation, FallsBackToEnglishThenToTheKey) {
    const std::string_view before = current_language();
    set_language("fr");
    EXPECT_EQ(current_language(), "fr");
    EXPECT_EQ(translate("menu.load.stage.ready"), "Prêt !");
    // A key the French table lacks (the developer's overlay speaks English) falls back to English.
    EXPECT_EQ(translate("debug.copied"), "Copied debug info and repro code");
    EXPECT_EQ(lookup_translation("debug.copied"), "Copied debug info and repro code");
    EXPECT_EQ(lookup_translation("fr", "debug.copied"), std::nullopt);
    EXPECT_EQ(lookup_translation("en", "debug.copied"), "Copied debug info and repro code");
    EXPECT_EQ(translate("menu.no_such_key"), "menu.no_such_key");
    EXPECT_EQ(lookup_translation("menu.no_such_key"), std::nullopt);
    EXPECT_EQ(lookup_translation("xx", "menu.load.stage.ready"), std::nullopt);

    // Only the eight exact codes switch the language.
    for (const char* ignored : {"FR", "de-DE", "xx", ""}) {
        set_language(ignored);
        EXPECT_EQ(current_language(), "fr") << ignored;
    }
    set_language(before);
}

// Weather kinds are named by "world.weather.<saved name>", the underscore of light_rain kept,
// in the current language with English behind it.
TEST(Translation, WeatherKindLabels) {
    const std::string_view before = current_language();
    const struct {
        sky::WeatherKind kind;
        const char* en;
        const char* fr;
    } cases[] = {
        {sky::WeatherKind::Clear, "clear", "dégagé"},
        {sky::WeatherKind::Fog, "foggy", nullptr},
        {sky::WeatherKind::LightRain, "drizzly", "bruineux"},
        {sky::WeatherKind::Snow, "snowy", nullptr},
    };
    for (const auto& c : cases) {
        set_language("en");
        EXPECT_EQ(weather_kind_label(c.kind), c.en);
        set_language("fr");
        if (c.fr) EXPECT_EQ(weather_kind_label(c.kind), c.fr);
        EXPECT_EQ(weather_kind_label(c.kind),
                  lookup_translation("world.weather." + std::string(sky::weather_name(c.kind))));
    }
    set_language(before);
}

TEST(Translation, EmbeddedEnglishTableIsRead) {
    EXPECT_EQ(lookup_translation("en", "menu.window_title"), "Morrowfen");
    EXPECT_EQ(lookup_translation("en", "menu.load.stage.pregen"),
              "Preparing the world for smooth play: {done}/{total} · Esc to skip");
    EXPECT_EQ(tr_args("menu.load.stage.chunks", {{"done", "12"}, {"total", "80"}}),
              "Building the land around you: 12/80");
    EXPECT_EQ(language_documents("en").size(), 1u);
    EXPECT_TRUE(language_documents("xx").empty());
}

TEST(Translation, PlaceholdersAreReplacedByName) {
    struct Case {
        const char* text;
        std::vector<TrArg> args;
        const char* expected;
    };
    const Case cases[] = {
        {"+{n} {item}", {{"n", "3"}, {"item", "Stone"}}, "+3 Stone"},
        {"{item} and {item}", {{"item", "Sand"}}, "Sand and Sand"},
        {"{name} left {where}", {{"name", "Ada"}}, "Ada left {where}"},  // no pair: kept
        {"{a}", {{"a", "{b}"}, {"b", "no"}}, "{b}"},                     // values are not rescanned
        {"{a}", {{"a", "first"}, {"a", "second"}}, "first"},
        {"open { brace", {{"brace", "x"}}, "open { brace"},
        {"{{n}}", {{"n", "7"}}, "{7}"},
        {"", {{"n", "7"}}, ""},
        {"no placeholders", {}, "no placeholders"},
        {"{} {n}", {{"n", "1"}}, "{} 1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fill_placeholders(c.text, c.args), c.expected) << c.text;
}

TEST(Translation, CountsTakeTheLanguagesPluralForm) {
    struct Case {
        const char* lang;
        std::uint64_t n;
        const char* category;
    };
    const Case cases[] = {
        {"en", 0, "other"},  {"en", 1, "one"},  {"en", 2, "other"},   {"en", 21, "other"},
        {"de", 1, "one"},    {"fr", 0, "one"},  {"fr", 1, "one"},     {"fr", 2, "other"},
        {"pl", 1, "one"},    {"pl", 2, "few"},  {"pl", 4, "few"},     {"pl", 5, "other"},
        {"pl", 12, "other"}, {"pl", 22, "few"}, {"pl", 112, "other"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plural_category(c.lang, c.n), c.category) << c.lang << " " << c.n;

    const std::string_view before = current_language();
    set_language("en");
    EXPECT_EQ(tr_count("menu.solo.worlds_count", 0), "0 saved worlds");
    EXPECT_EQ(tr_count("menu.solo.worlds_count", 1), "1 saved world");
    EXPECT_EQ(tr_count("menu.solo.worlds_count", 2), "2 saved worlds");
    // Each language's own forms by its own rule: French counts 0 as one, Polish has a form for
    // 2–4 that English lacks.
    set_language("fr");
    EXPECT_EQ(tr_count("menu.solo.worlds_count", 0), "0 monde sauvegardé");
    EXPECT_EQ(tr_count("menu.solo.worlds_count", 2), "2 mondes sauvegardés");
    EXPECT_EQ(tr_count("menu.no_such_key", 3), "menu.no_such_key");
    set_language("pl");
    EXPECT_EQ(tr_count("menu.solo.worlds_count", 1), "1 zapisany świat");
    EXPECT_EQ(tr_count("menu.solo.worlds_count", 3), "3 zapisane światy");
    EXPECT_EQ(tr_count("menu.solo.worlds_count", 5), "5 zapisanych światów");
    set_language(before);
}

// A key the code asks for but no table holds shows raw to the player ("chat.respawn" in the chat).
TEST(Translation, EveryKeyTheCodeAsksForHasAnEnglishText) {
    const std::filesystem::path root = std::filesystem::path(MF_TEST_DATA).parent_path().parent_path();
    const std::regex call(
        R"re(\b(translate_key|translate|tr_args|tr_arg|tr_count|translated_or|fill_key)\(\s*"([a-z0-9_.]+)")re");
    std::vector<std::string> missing;
    std::size_t seen = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "src")) {
        if (entry.path().extension() != ".cpp") continue;
        std::ifstream in(entry.path());
        const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::sregex_iterator it(source.begin(), source.end(), call), end; it != end; ++it) {
            const std::string key = (*it)[2];
            // A key built by appending to a prefix ("menu.create.mode_" + name) is checked where known.
            if (key.ends_with('.') || key.ends_with('_')) continue;
            ++seen;
            if (!lookup_translation("en", key))
                missing.push_back(key + " (" + entry.path().filename().string() + ")");
        }
    }
    EXPECT_GT(seen, 50u) << "the scan found the sources";
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

TEST(Translation, EveryPlainBiomeHasADisplayNameInEveryTable) {
    // The create-world screen names biomes through these keys; a missing one shows the slug.
    const std::pair<world::BiomeKind, std::string_view> spots[] = {
        {world::BiomeKind::Classic, "Classic"},
        {world::BiomeKind::Autumn, "Autumn forest"},
        {world::BiomeKind::Valley, "River valley"},
        {world::BiomeKind::DuneSea, "Dune sea"},
    };
    for (const auto& [kind, name] : spots)
        EXPECT_EQ(lookup_translation("en", world::biome_name_key(kind)), name);
    for (const std::string_view code : {"en", "fr", "es", "de", "it", "pt", "pl", "nl"}) {
        if (language_documents(code).empty()) continue;
        for (uint8_t k = 0; k < 28; ++k) {
            const std::string key = world::biome_name_key(static_cast<world::BiomeKind>(k));
            EXPECT_TRUE(lookup_translation(code, key)) << code << ' ' << key;
        }
    }
}

}  // namespace
}  // namespace mf::app
