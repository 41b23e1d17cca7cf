// The "/spaceship" words and the "/vehicle" list and random pick.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/commands/spacecraft_commands.h"
#include "game/commands/vehicle_commands.h"
#include "game/core/events.h"
#include "game/records/catalogues/craft_catalog.h"
#include "game/records/catalogues/vehicle_catalogue.h"
#include "game/records/text.h"

namespace mf::game {
namespace {

// A word is trimmed of spaces, tabs and line ends and matched without regard to capitals: the
// five command words are 0 to 4, a craft 5 + its place in the catalogue; nothing is the list.
TEST(SpaceshipWords, TrimmedFoldedWordsAndTheirCodes) {
    const auto& catalogue = load_spacecraft_catalog();
    ASSERT_FALSE(catalogue.empty());
    std::string first = catalogue[0].id;
    std::transform(first.begin(), first.end(), first.begin(), [](char c) { return char(std::toupper(c)); });
    struct Case {
        std::string text;
        std::optional<uint16_t> code;
    };
    const Case cases[] = {
        {"", 0},
        {" \t\r\n", 0},
        {"list", 0},
        {" LIST ", 0},
        {"\tRandom\n", 1},
        {"RANDOM", 1},
        {"board", 2},
        {"Burn", 3},
        {"FLEET", 4},
        {first, 5},
        {"lists", std::nullopt},
        {"li st", std::nullopt},
        {"random!", std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(parse_spacecraft_word(k.text), k.code);
    }
    for (uint16_t code = 0; code < 5; ++code)
        EXPECT_EQ(parse_spacecraft_word(spacecraft_word(code)), code);
    EXPECT_EQ(spacecraft_word(5), catalogue[0].id);
    EXPECT_EQ(spacecraft_word(uint16_t(5 + catalogue.size() - 1)), catalogue.back().id);
    EXPECT_EQ(spacecraft_word(uint16_t(5 + catalogue.size())), "");
}

// The list: a header with the count of vehicles whose models are present, then one line per class
// in the order the classes first appear, "class (n): ids", the ids in catalogue order, each
// present vehicle once.
TEST(VehicleCommand, TheListByClassInCatalogueOrder) {
    set_translator([](std::string_view key) { return std::string(key) + " {n}"; });
    Events ev;
    EXPECT_FALSE(vehicle_chat_command(true, ev, 0, 0.0f));
    set_translator(nullptr);
    const auto catalogue = vehicle_catalogue();
    const auto available = vehicle_model_flags();
    ASSERT_FALSE(catalogue.empty());
    size_t present = 0;
    for (size_t i = 0; i < catalogue.size(); ++i)
        present += available[i] ? 1 : 0;
    ASSERT_GT(present, 1u);
    // The chat keeps its last 16 lines; the header may have scrolled away when the classes are many.
    ASSERT_FALSE(ev.chat.empty());
    std::vector<std::string> listed;
    std::vector<std::string> classes;
    size_t from = 0;
    if (ev.chat[0].starts_with("chat.vehicle.list_header")) {
        EXPECT_EQ(ev.chat[0], "chat.vehicle.list_header " + std::to_string(present));
        from = 1;
    }
    for (size_t l = from; l < ev.chat.size(); ++l) {
        const std::string& line = ev.chat[l];
        const size_t open = line.find(" ("), close = line.find("): ");
        ASSERT_NE(open, std::string::npos) << line;
        ASSERT_NE(close, std::string::npos) << line;
        const std::string cls = line.substr(0, open);
        classes.push_back(cls);
        std::vector<std::string> ids;
        std::string rest = line.substr(close + 3);
        for (size_t p = 0; p <= rest.size();) {
            const size_t q = std::min(rest.find(' ', p), rest.size());
            ids.push_back(rest.substr(p, q - p));
            p = q + 1;
        }
        EXPECT_EQ(line.substr(open + 2, close - open - 2), std::to_string(ids.size())) << line;
        // Every id of the line is a present vehicle of that class, in catalogue order.
        size_t last = 0;
        for (const std::string& id : ids) {
            size_t at = catalogue.size();
            for (size_t i = 0; i < catalogue.size(); ++i)
                if (catalogue[i].id == id) at = i;
            ASSERT_LT(at, catalogue.size()) << id;
            EXPECT_TRUE(available[at]) << id;
            EXPECT_EQ(catalogue[at].vehicle_class, cls) << id;
            EXPECT_GE(at + 1, last) << id;
            last = at + 1;
            listed.push_back(id);
        }
    }
    // The lines shown are the last classes, each class once, in the order they first appear.
    std::vector<std::string> order;
    for (size_t i = 0; i < catalogue.size(); ++i)
        if (available[i] &&
            std::find(order.begin(), order.end(), std::string(catalogue[i].vehicle_class)) == order.end())
            order.emplace_back(catalogue[i].vehicle_class);
    ASSERT_LE(classes.size(), order.size());
    EXPECT_TRUE(std::equal(classes.begin(), classes.end(), order.end() - long(classes.size())));
    std::set<std::string> once(listed.begin(), listed.end());
    EXPECT_EQ(once.size(), listed.size());
    // Every present vehicle of a shown class is listed.
    size_t of_shown = 0;
    for (size_t i = 0; i < catalogue.size(); ++i)
        if (available[i] && std::find(classes.begin(), classes.end(),
                                      std::string(catalogue[i].vehicle_class)) != classes.end())
            ++of_shown;
    EXPECT_EQ(listed.size(), of_shown);
}

// A random pick follows the clock's thousandths through the present vehicles in catalogue order,
// wrapping round; outside Dreamer mode nothing is put down.
TEST(VehicleCommand, TheRandomPickFollowsTheClock) {
    const auto catalogue = vehicle_catalogue();
    const auto available = vehicle_model_flags();
    std::vector<uint16_t> present;
    for (size_t i = 0; i < catalogue.size(); ++i)
        if (available[i]) present.push_back(uint16_t(i));
    ASSERT_GT(present.size(), 1u);
    Events ev;
    for (size_t n : {size_t(0), size_t(1), present.size() - 1, present.size(), present.size() + 2}) {
        SCOPED_TRACE(n);
        const float clock = (float(n) + 0.5f) / 1000.0f;
        EXPECT_EQ(vehicle_chat_command(true, ev, 1, clock), present[n % present.size()]);
    }
    EXPECT_TRUE(ev.chat.empty());
    EXPECT_FALSE(vehicle_chat_command(false, ev, 1, 0.0f));
    ASSERT_EQ(ev.chat.size(), 1u);
    EXPECT_EQ(vehicle_chat_command(true, ev, uint16_t(2 + present[0]), 0.0f), present[0]);
}

}  // namespace
}  // namespace mf::game
