#include "game/creatures/living/creature_loot.h"

#include <array>
#include <string>
#include <utility>

#include "base/hash.h"
#include "game/creatures/species.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "models/creatures/legion.h"

namespace mf::game {
namespace {

// Tables of the built-in kinds, by kind.
const std::vector<std::vector<LootEntry>>& builtin_loot_tables() {
    static const std::vector<std::vector<LootEntry>> tables{
        /* 0 */ {{1.0f, 0, 2, item::RottenFlesh},
                 {0.06f, 1, 1, item::IronNugget},
                 {0.05f, 1, 1, item::CopperNugget}},
        /* 1 */ {{1.0f, 0, 2, item::RottenFlesh}, {0.12f, 1, 1, item::Sand}, {0.05f, 1, 1, item::IronNugget}},
        /* 2 */ {{1.0f, 0, 2, item::RottenFlesh}, {0.11f, 1, 2, item::CopperNugget}},
        /* 3 */ {{1.0f, 1, 2, item::RottenFlesh}, {0.5f, 0, 1, item::Bone}},
        /* 4 */ {{1.0f, 0, 2, item::Bone}, {1.0f, 0, 3, item::Arrow}},
        /* 5 */ {{1.0f, 1, 2, item::Bone}, {0.4f, 0, 1, item::Arrow}, {0.08f, 1, 2, item::IronNugget}},
        /* 6 */ {{0.75f, 1, 3, item::Coins}, {0.45f, 1, 2, item::Scrap}, {0.04f, 1, 1, item::GoblinDagger}},
        /* 7 */ {{1.0f, 0, 2, item::Thread}, {0.33f, 1, 1, item::SpiderEye}},
        /* 8 */ {{1.0f, 0, 1, item::Thread}, {0.25f, 1, 1, item::SpiderEye}},
        /* 9 */ {{0.8f, 1, 1, item::Fur}, {0.5f, 0, 1, item::Bone}},
        /* 10 */ {},
        /* 11 */ {{1.0f, 1, 2, item::SlimeBall}},
        /* 12 */ {{1.0f, 0, 2, item::SlimeBall}, {0.5f, 1, 1, item::Moss}},
        /* 13 */ {{1.0f, 1, 3, item::RawPork}, {0.4f, 1, 1, item::Hide}, {0.12f, 1, 1, item::BoarTusk}},
        /* 14 */ {{1.0f, 2, 3, item::RawBearMeat}, {1.0f, 1, 2, item::Fur}},
        /* 15 */ {{1.0f, 1, 2, item::RawMutton}, {0.5f, 1, 1, item::Hide}},
        /* 16 */ {{1.0f, 1, 3, item::RawVenison}, {0.65f, 1, 1, item::Hide}},
        /* 17 */ {{1.0f, 1, 1, item::RawRabbit}, {0.5f, 1, 1, item::Hide}, {0.05f, 1, 1, item::RabbitFoot}},
        /* 18 */ {{0.85f, 1, 1, item::Fur}},
        /* 19 */ {{1.0f, 1, 2, item::RawMutton}, {0.6f, 1, 2, item::Wool}},
        /* 20 */ {{0.3f, 1, 1, item::SlimeBall}},
        /* 21 */ {{1.0f, 0, 2, item::Feather}, {0.75f, 1, 1, item::RawPoultry}},
        /* 22 */ {{1.0f, 0, 2, item::Feather}, {0.75f, 1, 1, item::RawPoultry}},
        /* 23 */ {{0.8f, 1, 1, item::Feather}, {0.35f, 1, 1, item::RawPoultry}},
        /* 24 */ {{0.8f, 1, 1, item::Feather}, {0.35f, 1, 1, item::RawPoultry}},
        /* 25 */ {{1.0f, 1, 3, item::Feather}, {1.0f, 1, 2, item::RawPoultry}},
        /* 26 */ {{1.0f, 1, 1, item::Fish}, {0.05f, 1, 1, item::Bone}},
        /* 27 */ {{1.0f, 1, 1, item::Fish}, {0.05f, 1, 1, item::Bone}},
        /* 28 */ {{1.0f, 1, 1, item::Fish}, {0.05f, 1, 1, item::Bone}},
        /* 29 */ {{1.0f, 1, 1, item::Fish}},
        /* 30 */ {{1.0f, 1, 2, item::Fish}},
        /* 31 */ {{1.0f, 2, 3, item::RawMutton}, {0.8f, 1, 2, item::Hide}},
        /* 32 */ {{0.45f, 1, 1, item::SpiderEye}, {0.4f, 0, 1, item::Bone}},
        /* 33 */ {{0.6f, 1, 1, item::Hide}, {0.25f, 1, 1, item::SpiderEye}},
        /* 34 */ {{1.0f, 1, 3, item::Feather}, {0.5f, 1, 1, item::RawPoultry}},
        /* 35 */ {{1.0f, 1, 2, item::RottenFlesh}, {0.6f, 1, 2, item::Thread}, {0.2f, 1, 3, item::Coins}},
        /* 36 */ {{0.7f, 1, 1, item::RawRabbit}, {0.4f, 1, 1, item::Hide}},
        /* 37 */ {{1.0f, 1, 2, item::Fur}, {0.5f, 0, 1, item::Bone}},
        /* 38 */ {{1.0f, 2, 3, item::RawVenison}, {0.9f, 1, 2, item::Hide}},
        /* 39 */ {{1.0f, 3, 4, item::RawVenison}, {1.0f, 2, 2, item::Hide}},
        /* 40 */ {{1.0f, 3, 5, item::RawBearMeat}, {1.0f, 2, 3, item::Hide}, {1.0f, 1, 2, item::Bone}},
        /* 41 */ {{0.85f, 1, 1, item::Fur}, {0.5f, 0, 1, item::Bone}},
        /* 42 */ {{1.0f, 2, 3, item::RawBearMeat}, {1.0f, 2, 2, item::Hide}, {0.3f, 1, 1, item::BoarTusk}},
        /* 43 */ {{1.0f, 2, 3, item::RawPoultry}, {1.0f, 2, 4, item::Feather}},
        /* 44 */ {{1.0f, 1, 2, item::Fur}, {0.5f, 0, 1, item::Bone}},
        /* 45 */ {{1.0f, 1, 2, item::Fur}, {0.5f, 0, 1, item::Bone}},
        /* 46 */ {{1.0f, 1, 2, item::Fur}, {0.6f, 0, 2, item::Berries}},
        /* 47 */ {{0.8f, 1, 1, item::Fur}, {0.5f, 0, 2, item::Berries}},
        /* 48 */ {{1.0f, 1, 2, item::Feather}, {0.4f, 1, 1, item::RawPoultry}},
        /* 49 */ {{0.6f, 1, 1, item::Hide}, {0.25f, 1, 1, item::SpiderEye}},
        /* 50 */ {{1.0f, 1, 2, item::Thread}, {0.35f, 1, 1, item::SpiderEye}},
        /* 51 */ {{0.6f, 1, 2, item::Moss}, {0.5f, 1, 3, item::Leaves}},
        /* 52 */ {{1.0f, 1, 2, item::Hide}, {0.8f, 1, 2, item::RawPoultry}, {0.3f, 0, 1, item::Bone}},
        /* 53 */ {{0.4f, 1, 1, item::SlimeBall}},
        /* 54 */ {{0.6f, 1, 2, item::Mushroom}, {0.4f, 1, 2, item::Coins}, {0.2f, 1, 1, item::SpiderEye}},
        /* 55 */ {{1.0f, 1, 3, item::Feather}, {0.8f, 1, 1, item::RawPoultry}},
        /* 56 */ {{1.0f, 2, 3, item::RawBearMeat}, {1.0f, 2, 2, item::Fur}},
        /* 57 */ {{0.6f, 1, 1, item::Feather}, {0.8f, 1, 1, item::RawPoultry}, {0.3f, 1, 1, item::Fish}},
        /* 58 */ {{0.85f, 1, 1, item::Fur}, {0.5f, 0, 1, item::Bone}},
        /* 59 */ {{1.0f, 2, 3, item::Fur}, {0.5f, 1, 2, item::PackedIce}, {0.5f, 0, 2, item::Bone}},
        /* 60 */ {{1.0f, 3, 5, item::RawBearMeat}, {1.0f, 2, 3, item::Hide}, {1.0f, 1, 2, item::Bone}},
        /* 61 */ {{1.0f, 1, 3, item::RawVenison}, {0.7f, 1, 1, item::Hide}, {0.4f, 1, 1, item::Fur}},
        /* 62 */ {{1.0f, 1, 2, item::Feather}, {0.4f, 1, 1, item::RawPoultry}},
        /* 63 */ {{1.0f, 2, 4, item::PackedIce}, {0.15f, 1, 1, item::IronNugget}},
        /* 64 */ {{1.0f, 2, 3, item::RawPork}, {0.8f, 1, 1, item::Hide}, {0.5f, 1, 1, item::BoarTusk}},
        /* 65 */ {{0.8f, 1, 1, item::SlimeBall}, {0.6f, 1, 2, item::Charcoal}},
        /* 66 */
        {{1.0f, 2, 4, item::Basalt}, {0.3f, 1, 2, item::IronNugget}, {0.2f, 1, 1, item::CopperNugget}},
        /* 67 */ {{1.0f, 1, 2, item::Charcoal}},
        /* 68 */ {{0.8f, 1, 1, item::Bone}, {0.5f, 1, 1, item::Charcoal}, {0.3f, 1, 1, item::Fur}},
        /* 69 */ {{1.0f, 2, 3, item::Fish}},
        /* 70 */ {{1.0f, 2, 4, item::RawBearMeat}, {1.0f, 1, 2, item::Hide}, {0.5f, 1, 1, item::Fur}},
        /* 71 */ {{1.0f, 1, 2, item::Hide}, {0.8f, 1, 2, item::RawVenison}},
        /* 72 */ {{1.0f, 2, 4, item::RawVenison}, {1.0f, 1, 2, item::Hide}},
        /* 73 */ {{0.8f, 1, 2, item::Bone}, {0.6f, 1, 2, item::IronNugget}, {0.4f, 1, 2, item::Basalt}},
        /* 74 */ {{0.8f, 1, 2, item::Bone}, {0.6f, 1, 1, item::Charcoal}, {0.3f, 1, 1, item::Fur}},
        /* 75 */ {{1.0f, 1, 3, item::Charcoal}},
        /* 76 */ {{0.6f, 1, 2, item::Berries}},
    };
    return tables;
}

using DropsRow = std::pair<std::string_view, std::vector<LootEntry>>;

const std::vector<DropsRow>& drops_rows() {
    static const std::vector<DropsRow> rows{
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
    return rows;
}

}  // namespace

std::span<const LootEntry> drops_table(std::string_view drops) {
    for (const DropsRow& row : drops_rows())
        if (row.first == drops) return row.second;
    return {};
}

std::span<const LootEntry> roster_drops(uint16_t kind) {
    if (kind < kBuiltinSpecies) return {};
    const std::vector<models::Row>& roster = models::legion_species();
    const size_t row = kind - kBuiltinSpecies;
    if (row >= roster.size()) return {};
    return drops_table(roster[row].drops);
}

std::span<const LootEntry> creature_loot(uint16_t kind) {
    if (kind < kBuiltinSpecies) return builtin_loot_tables()[kind];
    return roster_drops(kind);
}

std::vector<Slot> weapon_loot(std::string_view key, uint64_t seed) {
    std::vector<Slot> out;
    const std::span<const ArsenalWeapon> weapons = arsenal_weapons();
    for (size_t i = 0; i < weapons.size(); ++i) {
        const float x = base::unit_float(base::splitmix64(seed ^ (uint64_t(i + 1) * 0x2545f4914f6cdd1dull)));
        for (const LootDrop& drop : weapons[i].loot)
            if (drop.species == key && drop.chance > x) out.push_back(weapons[i].slot);
    }
    return out;
}

}  // namespace mf::game
