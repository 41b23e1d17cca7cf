// The chat commands' text services.
#include "cosmetics/chat_text.h"

#include <gtest/gtest.h>

#include <map>

namespace mf::cosmetics {
namespace {

TEST(ChatText, FoldingAndNameKeys) {
    EXPECT_EQ(ascii_lowercase("Épée HAT_Red-1"), "Épée hat_red-1") << "only A to Z change";
    const struct {
        const char* text;
        const char* key;
    } keys[] = {{"Great-Sword 2", "greatsword2"}, {"Épée", "pe"}, {"demon_knight", "demonknight"}, {"", ""}};
    for (const auto& k : keys)
        EXPECT_EQ(name_key(k.text), k.key) << k.text;
}

TEST(ChatText, ClockTimes) {
    const struct {
        const char* text;
        std::optional<uint16_t> minutes;
    } cases[] = {{"7:05", 425},           {"23:59", 1439},         {"0:00", 0},
                 {"12:30", 750},          {"07:05", 425},          {"24:00", std::nullopt},
                 {"7:5", std::nullopt},   {"07:60", std::nullopt}, {"7h05", std::nullopt},
                 {"+7:05", std::nullopt}, {" 7:05", std::nullopt}, {"123:00", std::nullopt},
                 {":05", std::nullopt},   {"7:05 ", std::nullopt}, {"", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(parse_clock_time(c.text), c.minutes) << '"' << c.text << '"';
}

TEST(ChatText, DestinationsByPlanetThenName) {
    constexpr uint8_t kNone = 255, kBelt = 5;
    const struct {
        const char* text;
        uint8_t planet;
        uint8_t want;
    } cases[] = {{"Hell", kNone, kHell},
                 {"MOON", kNone, kMoon},
                 {"overworld", kNone, kOverworld},
                 {"Tovaland", kNone, kOverworld},
                 {"lune", kNone, kMoon},
                 {"depths", kNone, kHell},
                 {"", kNone, kUnknownDestination},
                 {"ceinture", kBelt, kUnknownDestination},
                 {"mars", 3, 3},
                 {"hell", 4, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(dimension_from_name(c.text, c.planet), c.want) << c.text;
}

TEST(ChatText, CraftArguments) {
    const std::string_view ids[] = {"sky-skiff", "star-barge"};
    const struct {
        const char* text;
        std::optional<uint32_t> code;
    } cases[] = {{"", 0},
                 {"   ", 0},
                 {"list", 0},
                 {"LIST", 0},
                 {"random", 1},
                 {"Board ", 2},
                 {"burn", 3},
                 {"fleet", 4},
                 {"sky-skiff", 5},
                 {" Star-Barge", 6},
                 {"skiff", std::nullopt},
                 {"list please", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(parse_craft_argument(c.text, ids), c.code) << '"' << c.text << '"';
}

std::string bracketed(std::string_view key) {
    return "[" + std::string(key) + "]";
}

TEST(ChatText, ModeLabelsAndArsenalByClass) {
    EXPECT_EQ(mode_label(true, bracketed), "[hud.mode.dreamer]");
    EXPECT_EQ(mode_label(false, bracketed), "[hud.mode.normal]");
    const ArsenalText arsenal[] = {{"arming-sword", "sword"}, {"war-axe", "axe"}, {"falchion", "sword"}};
    const std::string_view classes[] = {"sword", "axe", "bow", "Sword"};
    EXPECT_EQ(arsenal_class_counts(classes, arsenal),
              (std::vector<std::string>{"sword 2", "axe 1", "bow 0", "Sword 0"}));
    EXPECT_EQ(arsenal_ids_of_class(arsenal, "sword"), (std::vector<std::string>{"arming-sword", "falchion"}));
    EXPECT_TRUE(arsenal_ids_of_class(arsenal, "Sword").empty()) << "classes compare exactly";
}

TEST(ChatText, NameTotalsListKeepsEveryPairInMapOrder) {
    const std::map<std::string, uint32_t, std::less<>> totals = {{"wolf", 3}, {"boar", 1}};
    const auto list = name_totals_list(totals);
    EXPECT_EQ(list, (std::vector<std::pair<std::string, uint32_t>>{{"boar", 1}, {"wolf", 3}}));
    EXPECT_TRUE(name_totals_list(std::map<std::string, int>{}).empty());
}

std::optional<std::string> only_wear(std::string_view key) {
    if (key == "chat.cmd.wear") return "Wear a cosmetic";
    return std::nullopt;
}

TEST(ChatText, HelpLinesTranslateOrFallBack) {
    const HelpRow rows[] = {{"/list", "", "List every command"}, {"/wear", "[id|none <slot>]", "Wear"}};
    const std::vector<std::string> lines = help_lines("Commands", rows, only_wear);
    const std::vector<std::string> want = {"Commands", "/list · List every command",
                                           "/wear [id|none <slot>] · Wear a cosmetic"};
    EXPECT_EQ(lines, want) << "no double blank without a syntax";
}

}  // namespace
}  // namespace mf::cosmetics
