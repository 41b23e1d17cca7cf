// The loot tables a roster kind's drops word chooses.
#include "game/creatures/living/creature_loot.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

#include "game/creatures/species.h"
#include "game/records/items/slot.h"
#include "models/creatures/legion.h"

namespace mf::game {
namespace {

// Every drops word's entries, in order: chance, least and most, item.
TEST(RosterDrops, EveryWordsTable) {
    const std::vector<std::pair<std::string_view, std::vector<LootEntry>>> words{
        {"fur", {{0.9f, 1, 2, item::Fur}, {0.4f, 0, 1, item::Bone}}},
        {"ice", {{1.0f, 1, 2, item::PackedIce}}},
        {"crystal", {{0.8f, 1, 2, item::AmethystShard}, {0.2f, 0, 1, item::IronNugget}}},
        {"flesh", {{1.0f, 1, 2, item::RawVenison}, {0.6f, 1, 1, item::Hide}}},
        {"small", {{0.8f, 1, 1, item::RawRabbit}, {0.3f, 1, 1, item::Hide}}},
        {"scale", {{0.8f, 1, 2, item::Hide}, {0.3f, 0, 1, item::Bone}}},
        {"slime", {{1.0f, 1, 2, item::SlimeBall}}},
        {"bones", {{1.0f, 1, 3, item::Bone}, {0.3f, 0, 2, item::Arrow}}},
        {"stone",
         {{1.0f, 1, 3, item::Granite}, {0.25f, 1, 2, item::IronNugget}, {0.2f, 1, 1, item::CopperNugget}}},
        {"metal",
         {{1.0f, 1, 3, item::Scrap}, {0.5f, 1, 2, item::IronNugget}, {0.4f, 1, 2, item::CopperNugget}}},
        {"plant", {{0.8f, 1, 3, item::Leaves}, {0.6f, 1, 2, item::Twig}, {0.4f, 0, 2, item::Berries}}},
        {"alien", {{0.6f, 0, 2, item::SlimeBall}, {0.3f, 0, 1, item::Scrap}, {0.3f, 0, 1, item::SpiderEye}}},
        {"chitin", {{0.7f, 0, 2, item::Thread}, {0.35f, 1, 1, item::SpiderEye}}},
        {"undead",
         {{1.0f, 0, 2, item::RottenFlesh}, {0.5f, 0, 1, item::Bone}, {0.05f, 1, 1, item::IronNugget}}},
        {"spirit", {{0.3f, 0, 1, item::Charcoal}}},
        {"fungus", {{1.0f, 1, 2, item::Mushroom}, {0.4f, 0, 1, item::Moss}}},
        {"bird", {{1.0f, 1, 3, item::Feather}, {0.7f, 1, 1, item::RawPoultry}}},
        {"fish", {{1.0f, 1, 2, item::Fish}}},
        {"fire", {{1.0f, 1, 3, item::Charcoal}, {0.3f, 0, 1, item::Basalt}}},
        {"humanoid", {{0.7f, 1, 3, item::Coins}, {0.4f, 0, 2, item::Scrap}, {0.1f, 1, 1, item::IronNugget}}},
        {"big_flesh", {{1.0f, 2, 4, item::RawBearMeat}, {1.0f, 1, 2, item::Hide}, {0.5f, 0, 2, item::Bone}}},
    };
    for (const auto& [word, entries] : words) {
        SCOPED_TRACE(word);
        const std::span<const LootEntry> got = drops_table(word);
        ASSERT_EQ(got.size(), entries.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].chance, entries[i].chance) << i;
            EXPECT_EQ(got[i].minimum, entries[i].minimum) << i;
            EXPECT_EQ(got[i].maximum, entries[i].maximum) << i;
            EXPECT_EQ(got[i].item, entries[i].item) << i;
        }
    }
    for (const std::string_view other : {"", "furs", "big flesh", "FISH"})
        EXPECT_TRUE(drops_table(other).empty()) << other;
}

// A roster kind drops by its row's word; a built-in kind has no roster table.
TEST(RosterDrops, RosterKindsByTheirRowsWord) {
    const std::vector<models::Row>& roster = models::legion_species();
    ASSERT_FALSE(roster.empty());
    size_t with_loot = 0;
    for (size_t i = 0; i < roster.size(); i += 37) {
        const uint16_t kind = uint16_t(kBuiltinSpecies + i);
        const std::span<const LootEntry> want = drops_table(roster[i].drops);
        const std::span<const LootEntry> got = roster_drops(kind);
        ASSERT_EQ(got.size(), want.size()) << roster[i].drops;
        if (!got.empty()) EXPECT_EQ(got.data(), want.data());
        EXPECT_EQ(creature_loot(kind).data(), got.data());
        with_loot += got.empty() ? 0 : 1;
    }
    EXPECT_GT(with_loot, 0u);
    EXPECT_TRUE(roster_drops(0).empty());
    EXPECT_TRUE(roster_drops(uint16_t(kBuiltinSpecies + roster.size())).empty());
}

}  // namespace
}  // namespace mf::game
