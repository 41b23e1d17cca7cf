// A craft breaking up into a burning hulk, and the crafts' chat list of the catalogue by class.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "game/core/events.h"
#include "game/core/player.h"
#include "game/records/catalogues/craft_catalog.h"
#include "game/records/text.h"
#include "game/spacecraft/flight/craft.h"
#include "game/spacecraft/flight/craft_wreckage.h"
#include "game/spacecraft/layout/craft_layout.h"
#include "game/spacecraft/play/craft_play.h"
#include "game/spacecraft/spacecraft_state.h"
#include "test_world.h"

namespace mf::game {
namespace {
namespace craft_break_up_cases {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;

// A fighter without a model: its hull is built from boxes of its recipe.
constexpr uint64_t kStinger = 10;
const glm::quat kLevel{1.0f, 0.0f, 0.0f, 0.0f};
const glm::vec3 kHigh{kAreaX + 0.5f, 1200.0f, kAreaZ + 0.5f};

// Every chat key shows as "key[name]".
struct KeyEcho {
    KeyEcho() {
        set_translator([](std::string_view key) {
            return key.starts_with("chat.") ? std::string(key) + "[{name}]" : std::string(key);
        });
    }
    ~KeyEcho() { set_translator(nullptr); }
};

struct BreakUp : ::testing::Test {
    KeyEcho echo;
    world::World world = testing::make_test_world();
    SpacecraftState s;
    Player player;
    Events events;
};

// Only a craft in the air or on its gear breaks up; a burning craft or a wreck changes nothing and
// says nothing.
TEST_F(BreakUp, OnlyAFlyingOrLandedCraftBreaksUp) {
    struct Case {
        CraftFlight state;
        bool breaks;
    };
    for (const Case k : {Case{CraftFlight::Flying, true}, Case{CraftFlight::Landed, true},
                         Case{CraftFlight::Burning, false}, Case{CraftFlight::Wreck, false}}) {
        SCOPED_TRACE(static_cast<int>(k.state));
        s = SpacecraftState{};
        events = Events{};
        s.crafts = {new_craft(kStinger, kHigh, kLevel)};
        s.crafts[0].state = k.state;
        s.crafts[0].burn_time = 3.0f;
        const auto broke = break_up_craft(s, world, player, events, 0);
        EXPECT_EQ(broke.has_value(), k.breaks);
        EXPECT_EQ(s.crafts[0].state, k.breaks ? CraftFlight::Burning : k.state);
        EXPECT_EQ(s.crafts[0].burn_time, k.breaks ? 0.0f : 3.0f);
        EXPECT_EQ(events.sounds.empty(), !k.breaks);
        EXPECT_EQ(events.chat.empty(), !k.breaks);
        EXPECT_EQ(s.wreckage.pieces.empty(), !k.breaks);
        EXPECT_EQ(s.wreck_effects.puffs.empty(), !k.breaks);
    }
}

// The bang at the craft, the line that names it, three tenths of its hull thrown off, and a
// fireball of charred hull chunks, fire and smoke.
TEST_F(BreakUp, ABreakUpBangsThrowsThreeTenthsOfTheHullAndLeavesAFireball) {
    const glm::vec3 at = kHigh + glm::vec3(3.0f, 0.0f, -7.0f);
    s.crafts = {new_craft(kStinger, at, kLevel)};
    const CraftLayout& L = layout_of(kStinger);
    const auto broke = break_up_craft(s, world, player, events, 0);
    ASSERT_TRUE(broke);
    EXPECT_EQ(broke->centre, at);
    EXPECT_NEAR(broke->radius, 0.3f * L.radius, 1e-5f);

    ASSERT_EQ(events.sounds.size(), 1u);
    const audio::SoundCue& bang = events.sounds[0];
    EXPECT_EQ(bang.name, "craft_explosion");
    EXPECT_EQ(bang.position, at);
    EXPECT_FLOAT_EQ(bang.volume, 1.3f);
    EXPECT_FLOAT_EQ(bang.pitch, 1.0f);
    ASSERT_EQ(events.chat.size(), 1u);
    EXPECT_EQ(events.chat[0],
              "chat.spacecraft.breaking_up[" + craft_display_name(spacecraft_entry(kStinger)) + "]");

    // Three tenths of the unlit hull boxes, past the floor of 6 and under the cap of 60.
    const auto hull = std::count_if(L.parts.begin(), L.parts.end(), [](const LayoutPart& p) {
        return p.kind == PartKind::Hull && p.finish != kFinishGlow;
    });
    const auto share = static_cast<size_t>(std::floor(0.3f * static_cast<float>(hull)));
    ASSERT_GT(share, 6u);
    ASSERT_LT(share, 60u);
    EXPECT_EQ(s.wreckage.pieces.size(), share);

    // Eight chunks of hull grey (0.32, 0.31, 0.30), each darkened alike, eight tongues of fire and
    // six puffs of smoke.
    const WreckEffects& fx = s.wreck_effects;
    ASSERT_EQ(fx.chunks.size(), 8u);
    for (const WreckChunk& c : fx.chunks) {
        EXPECT_NEAR(c.tint.r / c.tint.b, 0.32f / 0.30f, 1e-5f);
        EXPECT_NEAR(c.tint.g / c.tint.b, 0.31f / 0.30f, 1e-5f);
        EXPECT_GE(c.tint.b, 0.7f * 0.30f - 1e-6f);
        EXPECT_LE(c.tint.b, 0.30f + 1e-6f);
    }
    const auto fire =
        std::count_if(fx.puffs.begin(), fx.puffs.end(), [](const WreckPuff& p) { return !p.smoke; });
    EXPECT_EQ(fire, 8);
    const auto smoke =
        std::count_if(fx.puffs.begin(), fx.puffs.end(), [](const WreckPuff& p) { return p.smoke; });
    EXPECT_EQ(smoke, 6);
}

// The pilot of the craft that breaks up is thrown clear; the pilot of another craft keeps its
// controls.
TEST_F(BreakUp, OnlyThePilotOfTheBrokenCraftLetsGo) {
    for (const uint32_t piloted : {0u, 1u}) {
        SCOPED_TRACE(piloted);
        s = SpacecraftState{};
        s.crafts = {new_craft(kStinger, kHigh, kLevel),
                    new_craft(kStinger, kHigh + glm::vec3(200, 0, 0), kLevel)};
        s.craft_piloted = s.craft_aboard = piloted;
        ASSERT_TRUE(break_up_craft(s, world, player, events, 0));
        if (piloted == 0) {
            EXPECT_FALSE(s.craft_piloted);
            EXPECT_FALSE(s.craft_aboard);
        } else {
            EXPECT_EQ(s.craft_piloted, 1u);
            EXPECT_EQ(s.craft_aboard, 1u);
        }
    }
}

// "/spaceship list": one line per class in order of the class's first appearance in the catalogue,
// its word, the number of its types and their ids in catalogue order. With 16 classes the header
// leaves the 16-line chat log at once.
TEST(CraftList, OneLinePerClassWithItsTypesInCatalogueOrder) {
    const auto& catalogue = load_spacecraft_catalog();
    ASSERT_EQ(catalogue.size(), 112u);
    std::map<std::string, size_t> index_of;
    for (size_t i = 0; i < catalogue.size(); ++i)
        index_of[catalogue[i].id] = i;
    Events events;
    say_craft_list(events);
    ASSERT_EQ(events.chat.size(), 16u);
    const std::regex form(R"(^([^ ]+) \((\d+)\): (.+)$)");
    std::set<std::string> words;
    std::set<size_t> listed;
    size_t last_first = 0;
    for (size_t n = 0; n < events.chat.size(); ++n) {
        const std::string& line = events.chat[n];
        SCOPED_TRACE(line);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, form));
        const std::string word = m[1];
        EXPECT_TRUE(words.insert(word).second);
        std::vector<size_t> ids;
        const std::string names = m[3];
        for (size_t a = 0; a < names.size();) {
            const size_t b = std::min(names.find(' ', a), names.size());
            const std::string id = names.substr(a, b - a);
            ASSERT_TRUE(index_of.contains(id)) << id;
            ids.push_back(index_of[id]);
            a = b + 1;
        }
        EXPECT_EQ(std::stoul(m[2]), ids.size());
        for (const size_t i : ids) {
            EXPECT_EQ(craft_class_word(catalogue[i].craft_class), word) << catalogue[i].id;
            EXPECT_TRUE(listed.insert(i).second) << catalogue[i].id;
        }
        EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
        // The class first seen earlier in the catalogue comes first.
        if (n > 0) EXPECT_GT(ids.front(), last_first);
        last_first = ids.front();
        if (word == "fighter") EXPECT_EQ(ids.size(), 20u);
    }
    EXPECT_TRUE(words.contains("fighter"));
    EXPECT_EQ(listed.size(), catalogue.size());
}

}  // namespace craft_break_up_cases
}  // namespace
}  // namespace mf::game
