// The "/mobs" census's tallies.
#include "game/commands/creature_census.h"

#include <gtest/gtest.h>

#include <string>

#include "game/core/events.h"
#include "game/records/text.h"

namespace mf::game {
namespace {

// The census's kinds: 1 a hostile walker, 2 an animal, 3 a bird, 4 a fish.
CensusKind census_test_kind(uint16_t kind) {
    switch (kind) {
        case 1:
            return {"Wolf", 1, 0};
        case 2:
            return {"Deer", 1, 1};
        case 3:
            return {"Crow", 5, 1};
        default:
            return {"Cod", 6, 1};
    }
}

// The summary counts birds by family 5 and fish by family 6, whatever their temper, and the rest
// as hostile (temper 0) or animals; older beasts count only closer than 80.
TEST(Census, TalliesByFamilyThenTemper) {
    set_translator([](std::string_view key) {
        return std::string(key) + " {total} {hostile} {animals} {birds} {fish} {older}";
    });
    CreatureCensus census;
    const glm::vec3 me{10.0f, 20.0f, 30.0f};
    for (const uint16_t kind : {1, 2, 2, 3, 3, 3, 4, 4})
        census.creatures.push_back({me + glm::vec3(float(kind), 0.0f, 0.0f), true, kind});
    census.beasts.push_back({me + glm::vec3(0.0f, 0.0f, 79.9f), true, 0});
    census.beasts.push_back({me + glm::vec3(0.0f, 0.0f, -80.0f), true, 0});
    Events ev;
    mobs_chat_command(census, census_test_kind, me, 600, ev);
    set_translator(nullptr);
    ASSERT_FALSE(ev.chat.empty());
    EXPECT_EQ(ev.chat[0], "chat.mobs.summary 9 1 2 3 2 1");
}

}  // namespace
}  // namespace mf::game
