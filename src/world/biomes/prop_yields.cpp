#include "world/biomes/prop_yields.h"

#include <initializer_list>

namespace mf::world {
namespace {

// Item-kind numbers used by the tables.
namespace item {
constexpr uint16_t Sword = 0, Planks = 1, Stone = 2, Soil = 3, Berries = 4, Lantern = 5, Leaves = 9,
                   Moss = 15, Gravel = 19, Snow = 30, Basalt = 31, CoalOre = 35, Salt = 37, Driftwood = 38,
                   Wicker = 41, Twig = 45, Hatchet = 47, Warhammer = 48, Spear = 49, Pickaxe = 51,
                   Shovel = 52, Deepslate = 55, PackedIce = 64, Dripstone = 67, Mushroom = 69, Flower = 70,
                   Shell = 71, Log = 8, IronNugget = 89, CopperNugget = 90, Bone = 91, Coins = 93, Scrap = 94,
                   Thread = 96, AmethystShard = 124, Glowcap = 125, Sapling = 126, IronPickaxe = 128,
                   DiamondPickaxe = 129;
}

bool contains(std::string_view id, std::string_view word) {
    return id.find(word) != std::string_view::npos;
}

bool contains_any(std::string_view id, std::initializer_list<std::string_view> words) {
    for (std::string_view w : words)
        if (contains(id, w)) return true;
    return false;
}

template <size_t N>
PropYield yield(float hardness, uint8_t cls, const std::array<PropDrop, N>& drops) {
    return {hardness, cls, std::span<const PropDrop>(drops)};
}

// Cave drop lists.
constexpr std::array<PropDrop, 1> kAmethyst1{{{item::AmethystShard, 1}}};
constexpr std::array<PropDrop, 1> kAmethyst3{{{item::AmethystShard, 3}}};
constexpr std::array<PropDrop, 1> kGlowcap4{{{item::Glowcap, 4}}};
constexpr std::array<PropDrop, 1> kGlowcap2{{{item::Glowcap, 2}}};
constexpr std::array<PropDrop, 1> kMushroom2{{{item::Mushroom, 2}}};
constexpr std::array<PropDrop, 1> kMushroom4{{{item::Mushroom, 4}}};
constexpr std::array<PropDrop, 1> kBerries2{{{item::Berries, 2}}};
constexpr std::array<PropDrop, 1> kBerries1{{{item::Berries, 1}}};
constexpr std::array<PropDrop, 1> kMoss1{{{item::Moss, 1}}};
constexpr std::array<PropDrop, 1> kIce1{{{item::PackedIce, 1}}};
constexpr std::array<PropDrop, 1> kIce2{{{item::PackedIce, 2}}};
constexpr std::array<PropDrop, 1> kSnow1{{{item::Snow, 1}}};
constexpr std::array<PropDrop, 1> kDrip1{{{item::Dripstone, 1}}};
constexpr std::array<PropDrop, 1> kDrip2{{{item::Dripstone, 2}}};
constexpr std::array<PropDrop, 1> kBone2{{{item::Bone, 2}}};
constexpr std::array<PropDrop, 1> kCoal2{{{item::CoalOre, 2}}};
constexpr std::array<PropDrop, 1> kIron4{{{item::IronNugget, 4}}};
constexpr std::array<PropDrop, 1> kCopper4{{{item::CopperNugget, 4}}};
constexpr std::array<PropDrop, 1> kCoins3{{{item::Coins, 3}}};
constexpr std::array<PropDrop, 1> kLantern1{{{item::Lantern, 1}}};
constexpr std::array<PropDrop, 2> kScrapPlanks{{{item::Scrap, 2}, {item::Planks, 1}}};
constexpr std::array<PropDrop, 1> kPlanks2{{{item::Planks, 2}}};
constexpr std::array<PropDrop, 1> kThread2{{{item::Thread, 2}}};
constexpr std::array<PropDrop, 1> kThread1{{{item::Thread, 1}}};
constexpr std::array<PropDrop, 1> kGravel2{{{item::Gravel, 2}}};
constexpr std::array<PropDrop, 1> kDeepslate2{{{item::Deepslate, 2}}};
constexpr std::array<PropDrop, 0> kNothing{};
constexpr std::array<PropDrop, 1> kStone2{{{item::Stone, 2}}};

// Flora drop lists.
constexpr std::array<PropDrop, 1> kTwig2{{{item::Twig, 2}}};
constexpr std::array<PropDrop, 2> kSaplingTwig{{{item::Sapling, 1}, {item::Twig, 1}}};
constexpr std::array<PropDrop, 2> kBerries3Twig{{{item::Berries, 3}, {item::Twig, 1}}};
constexpr std::array<PropDrop, 1> kLeaves2{{{item::Leaves, 2}}};
constexpr std::array<PropDrop, 1> kWicker2{{{item::Wicker, 2}}};
constexpr std::array<PropDrop, 2> kTwigLeaves{{{item::Twig, 1}, {item::Leaves, 1}}};
constexpr std::array<PropDrop, 1> kLeaves1{{{item::Leaves, 1}}};
constexpr std::array<PropDrop, 1> kFlower1{{{item::Flower, 1}}};
constexpr std::array<PropDrop, 1> kWicker1{{{item::Wicker, 1}}};
constexpr std::array<PropDrop, 1> kShell2{{{item::Shell, 2}}};
constexpr std::array<PropDrop, 1> kDriftwood2{{{item::Driftwood, 2}}};
constexpr std::array<PropDrop, 1> kTwig3{{{item::Twig, 3}}};
constexpr std::array<PropDrop, 2> kLog2Twig{{{item::Log, 2}, {item::Twig, 1}}};
constexpr std::array<PropDrop, 2> kLogTwig{{{item::Log, 1}, {item::Twig, 1}}};
constexpr std::array<PropDrop, 1> kSalt2{{{item::Salt, 2}}};
constexpr std::array<PropDrop, 2> kStoneSnow{{{item::Stone, 1}, {item::Snow, 1}}};
constexpr std::array<PropDrop, 1> kSoil2{{{item::Soil, 2}}};
constexpr std::array<PropDrop, 1> kBasalt2{{{item::Basalt, 2}}};
constexpr std::array<PropDrop, 1> kStone1{{{item::Stone, 1}}};
constexpr std::array<PropDrop, 2> kWickerLeaves{{{item::Wicker, 1}, {item::Leaves, 1}}};

bool berry_word(std::string_view id) {
    return contains_any(id, {"berr", "bramble", "currant", "haws", "hips", "elder_b", "blackthorn",
                             "gooseberry", "lingon", "sea_grape"});
}

bool is_pickaxe(uint16_t item) {
    return item == item::Pickaxe || item == item::IronPickaxe || item == item::DiamondPickaxe;
}

}  // namespace

PropYield cave_prop_yield(std::string_view id) {
    if (contains_any(id, {"crystal", "amethyst", "geode", "quartz"})) {
        if (contains(id, "small") || contains(id, "shards")) return yield(1.4f, 2, kAmethyst1);
        return yield(1.4f, 2, kAmethyst3);
    }
    if (contains_any(id, {"glowcap", "glow_mushroom", "mushroom_ring", "toadstool", "glow_fungus"})) {
        if (contains(id, "giant") || contains(id, "tower")) return yield(0.6f, 3, kGlowcap4);
        return yield(0.6f, 3, kGlowcap2);
    }
    if (contains_any(id, {"puffball", "shelf_fungus", "mycelium"})) return yield(0.6f, 3, kMushroom2);
    if (contains(id, "glow_berry")) return yield(0.4f, 4, kBerries2);
    if (contains_any(id, {"moss", "azalea", "dripleaf", "fern", "vine", "roots", "spore", "lichen"}))
        return yield(0.4f, 4, kMoss1);
    if (contains_any(id, {"ice", "icicle", "frozen_boulder", "serac"})) {
        if (contains(id, "tiny") || contains(id, "shards") || contains(id, "icicles"))
            return yield(1.2f, 1, kIce1);
        return yield(1.2f, 1, kIce2);
    }
    if (contains(id, "snow")) return yield(0.5f, 1, kSnow1);
    if (contains_any(
            id, {"stalag", "stalac", "dripstone", "flowstone", "rimstone", "soda", "drapery", "pearls"})) {
        if (contains_any(id, {"tiny", "small", "soda", "pearls"})) return yield(1.3f, 0, kDrip1);
        return yield(1.3f, 0, kDrip2);
    }
    if (contains_any(id, {"fossil", "skeleton", "skull", "bones", "ribcage"})) return yield(1.0f, 6, kBone2);
    if (contains(id, "coal")) return yield(2.0f, 0, kCoal2);
    if (contains_any(id, {"iron", "ore_crate", "minecart_ore"})) return yield(2.2f, 0, kIron4);
    if (contains(id, "copper")) return yield(2.0f, 0, kCopper4);
    if (contains_any(id, {"gold", "ruby"})) return yield(2.4f, 0, kCoins3);
    if (contains(id, "mining_lantern")) return yield(0.6f, 5, kLantern1);
    if (contains_any(id, {"minecart", "rails", "pickaxe", "shovel", "toolbox", "wheelbarrow"}))
        return yield(1.4f, 5, kScrapPlanks);
    if (contains_any(id, {"support", "crate", "barrel", "sign", "powder", "log"}))
        return yield(1.4f, 5, kPlanks2);
    if (contains(id, "rope")) return yield(0.5f, 7, kThread2);
    if (contains_any(id, {"web", "spider_eggs"})) return yield(0.4f, 7, kThread1);
    if (contains(id, "gravel")) return yield(0.8f, 0, kGravel2);
    if (contains_any(id, {"deepslate", "ancient", "obsidian", "dark"})) return yield(2.0f, 0, kDeepslate2);
    if (contains_any(id, {"puddle", "bat_roost"})) return yield(0.3f, 4, kNothing);
    return yield(1.6f, 0, kStone2);
}

PropYield flora_prop_yield(uint8_t layer, std::string_view id) {
    switch (static_cast<FloraLayer>(layer > 14 ? 14 : layer)) {
        case FloraLayer::Sapling:
            if (contains(id, "dead")) return yield(0.8f, 1, kTwig2);
            return yield(0.8f, 1, kSaplingTwig);
        case FloraLayer::Shrub:
            if (berry_word(id) || contains(id, "mesquite")) return yield(0.7f, 0, kBerries3Twig);
            if (contains_any(id, {"cactus", "_cac_", "saguaro", "cholla", "organ_pipe", "prickly", "barrel",
                                  "euphorbia", "joshua", "agave", "yucca", "aloe"}))
                return yield(1.0f, 0, kLeaves2);
            if (contains_any(id, {"bamboo", "reed", "papyrus"})) return yield(0.9f, 1, kWicker2);
            return yield(0.7f, 0, kTwigLeaves);
        case FloraLayer::Fern:
        case FloraLayer::Herb:
            if (berry_word(id) || contains(id, "mesquite") || contains(id, "strawberr"))
                return yield(0.25f, 0, kBerries1);
            return yield(0.25f, 0, kLeaves1);
        case FloraLayer::Flower:
            return yield(0.2f, 0, kFlower1);
        case FloraLayer::Grass:
            if (contains_any(id, {"reed", "rush", "cattail", "sedge", "marram"}))
                return yield(0.3f, 0, kWicker1);
            return yield(0.25f, 0, kLeaves1);
        case FloraLayer::Ground:
            if (contains_any(id, {"moss", "lichen", "liverwort"})) return yield(0.25f, 0, kMoss1);
            if (contains_any(id, {"shell", "coconut"})) return yield(0.25f, 0, kShell2);
            if (contains_any(id, {"cone", "twig", "needle", "bark"})) return yield(0.25f, 1, kTwig2);
            return yield(0.2f, 0, kLeaves1);
        case FloraLayer::Fungus:
            if (contains_any(id, {"giant", "tower", "parasol_giant"})) return yield(1.2f, 3, kMushroom4);
            return yield(0.3f, 3, kMushroom2);
        case FloraLayer::Log:
            if (contains_any(id, {"driftwood", "bleached"})) return yield(1.6f, 1, kDriftwood2);
            if (contains_any(id, {"pile", "branch", "tangle", "pneumatophores", "knees"}))
                return yield(0.9f, 1, kTwig3);
            return yield(2.4f, 1, kLog2Twig);
        case FloraLayer::Stump:
            return yield(2.2f, 1, kLogTwig);
        case FloraLayer::Rock:
            // "basalt" holds "salt": volcanic rock is tested first, or its row could never match.
            if (contains(id, "basalt")) return yield(1.8f, 2, kBasalt2);
            if (contains(id, "salt")) return yield(1.2f, 2, kSalt2);
            if (contains(id, "snow")) return yield(1.4f, 2, kStoneSnow);
            if (contains(id, "termite")) return yield(1.4f, 2, kSoil2);
            if (contains_any(id, {"basalt", "lava", "obsidian", "scoria"})) return yield(1.8f, 2, kBasalt2);
            if (contains_any(id, {"pebble", "pumice", "shards", "cracks", "rim", "garden"}))
                return yield(0.6f, 2, kStone1);
            return yield(1.8f, 2, kStone2);
        case FloraLayer::Vine:
        case FloraLayer::Liana:
            if (contains_any(id, {"moss", "lichen"})) return yield(0.3f, 0, kMoss1);
            return yield(0.5f, 0, kWickerLeaves);
        case FloraLayer::Epiphyte:
            if (contains_any(id, {"bracket", "oyster", "chicken"})) return yield(0.4f, 3, kMushroom2);
            if (contains_any(id, {"orchid", "bromeliad"})) return yield(0.3f, 0, kFlower1);
            return yield(0.3f, 0, kLeaves1);
        case FloraLayer::Float:
            break;
    }
    if (contains_any(id, {"lily", "lotus", "hyacinth"})) return yield(0.2f, 0, kFlower1);
    return yield(0.2f, 0, kLeaves1);
}

bool is_cactus(std::string_view id) {
    return contains_any(
        id, {"cactus", "_cac_", "saguaro", "cholla", "organ_pipe", "prickly", "euphorbia", "agave", "aloe"});
}

bool flora_prop_pickable(uint8_t layer, float height, float scale) {
    const float size = height * scale;
    switch (static_cast<FloraLayer>(layer > 14 ? 14 : layer)) {
        case FloraLayer::Sapling:
        case FloraLayer::Shrub:
            return size < 0.8f;
        case FloraLayer::Log:
        case FloraLayer::Stump:
        case FloraLayer::Rock:
        case FloraLayer::Vine:
        case FloraLayer::Liana:
            return false;
        default:
            return size < 1.6f;
    }
}

PropClassLook cave_class_look(uint8_t material_class) {
    static constexpr std::array<PropClassLook, 8> kLooks{{
        {"mine_stone", {0.48f, 0.47f, 0.43f}},
        {"mine_stone", {0.78f, 0.88f, 0.96f}},
        {"mine_stone", {0.72f, 0.52f, 0.95f}},
        {"forage", {0.4f, 0.75f, 0.85f}},
        {"forage", {0.36f, 0.52f, 0.24f}},
        {"mine_wood", {0.42f, 0.29f, 0.15f}},
        {"mine_stone", {0.9f, 0.87f, 0.78f}},
        {"forage", {0.36f, 0.52f, 0.24f}},
    }};
    return kLooks[material_class < kLooks.size() ? material_class : kLooks.size() - 1];
}

PropClassLook flora_class_look(uint8_t material_class) {
    static constexpr std::array<PropClassLook, 4> kLooks{{
        {"forage", {0.36f, 0.52f, 0.24f}},
        {"mine_wood", {0.42f, 0.29f, 0.15f}},
        {"mine_stone", {0.5f, 0.49f, 0.45f}},
        {"forage", {0.72f, 0.58f, 0.42f}},
    }};
    return kLooks[material_class < kLooks.size() ? material_class : kLooks.size() - 1];
}

float cave_tool_factor(uint16_t held, uint8_t material_class) {
    const bool hard = material_class <= 2;                          // stone, ice, crystal
    const bool fibre = material_class == 3 || material_class == 5;  // fungus, wood
    if (held == item::Sword || held == item::Spear || held == item::Shovel) return 1.6f;
    if (held == item::Hatchet) return fibre ? 3.5f : 1.6f;
    if (held == item::Warhammer) return hard ? 2.4f : 1.6f;
    if (is_pickaxe(held)) return hard ? 3.5f : 1.6f;
    return 1.0f;
}

float flora_tool_factor(uint16_t held, uint8_t material_class) {
    // Columns: plant, wood, stone, fungus.
    auto pick = [material_class](float plant, float wood, float stone, float fungus) {
        switch (material_class) {
            case 0:
                return plant;
            case 1:
                return wood;
            case 2:
                return stone;
            case 3:
                return fungus;
            default:
                return 1.0f;
        }
    };
    if (held == item::Sword) return pick(2.5f, 1.6f, 1.6f, 2.5f);
    if (held == item::Hatchet) return pick(3.5f, 3.5f, 1.6f, 1.6f);
    if (held == item::Warhammer) return pick(1.6f, 1.6f, 2.4f, 1.6f);
    if (held == item::Spear || held == item::Shovel) return pick(1.6f, 1.6f, 1.6f, 1.6f);
    if (held == item::Pickaxe) return pick(1.6f, 1.6f, 3.5f, 1.6f);
    return 1.0f;
}

}  // namespace mf::world
