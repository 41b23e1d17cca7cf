#include "game/records/items/item_names.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/panic.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/text.h"
#include "world/core/block.h"

namespace mf::game {
namespace {

struct Named {
    Slot item;
    std::string_view name;
};

constexpr Named kOwnNames[] = {
    {item::Sword, "Iron sword"},
    {item::Berries, "Cloudberries"},
    {item::Hatchet, "Trail hatchet"},
    {item::Warhammer, "Forge hammer"},
    {item::Spear, "Boar spear"},
    {item::Fish, "Fresh fish"},
    {item::Pickaxe, "Quarry pickaxe"},
    {item::Shovel, "Trail shovel"},
    {item::Mushroom, "Forest mushroom"},
    {item::Flower, "Wildflower"},
    {item::Shell, "Seashell"},
    {item::Bow, "Ranger longbow"},
    {item::IronPickaxe, "Iron pickaxe"},
    {item::DiamondPickaxe, "Diamond pickaxe"},
    {item::HellBedrock, "Ember bedrock"},
    {item::Empty, "Empty hand"},
};

// Materials, foods, tools, vessels and the other items named apart from their blocks.
constexpr Named kItemTable[] = {
    {item::RawMutton, "Raw mutton"},
    {item::CookedMutton, "Roast mutton"},
    {item::Wool, "Wool"},
    {item::RawVenison, "Raw venison"},
    {item::CookedVenison, "Venison steak"},
    {item::Hide, "Hide"},
    {item::RawPork, "Raw pork"},
    {item::CookedPork, "Roast pork"},
    {item::BoarTusk, "Boar tusk"},
    {item::RawBearMeat, "Raw bear meat"},
    {item::CookedBearMeat, "Bear steak"},
    {item::Fur, "Fur pelt"},
    {item::RawRabbit, "Raw rabbit"},
    {item::CookedRabbit, "Roast rabbit"},
    {item::RabbitFoot, "Rabbit's foot"},
    {item::RottenFlesh, "Rotten flesh"},
    {item::IronNugget, "Iron nugget"},
    {item::CopperNugget, "Copper nugget"},
    {item::Bone, "Bone"},
    {item::Arrow, "Arrow"},
    {item::Coins, "Goblin coins"},
    {item::Scrap, "Scrap metal"},
    {item::GoblinDagger, "Goblin dagger"},
    {item::Thread, "Spider silk"},
    {item::SpiderEye, "Spider eye"},
    {item::SlimeBall, "Slime ball"},
    {item::CookedFish, "Grilled fish"},
    {item::Feather, "Feather"},
    {item::RawPoultry, "Raw fowl"},
    {item::CookedPoultry, "Roast fowl"},
    {item::Charcoal, "Charcoal"},
    {item::IronIngot, "Iron ingot"},
    {item::Furnace, "Stone furnace"},
    {item::Rowboat, "Rowboat"},
    {item::Workbench, "Workbench"},
    {item::DamagedRowboat, "Damaged rowboat"},
    {item::WheatSeeds, "Wheat seeds"},
    {item::Wheat, "Wheat"},
    {item::Bread, "Bread"},
    {item::AmethystShard, "Amethyst shard"},
    {item::Glowcap, "Glowcap"},
    {item::Sapling, "Tree sapling"},
    {item::Diamond, "Diamond"},
    {item::SkyRocket, "Sky rocket"},
    {item::Bucket, "Iron bucket"},
    {item::WaterBucket, "Water bucket"},
    {item::LavaBucket, "Lava bucket"},
    {item::HullPlanking, "Hull planking"},
    {item::Sailcloth, "Sailcloth"},
    {item::Sloop, "Sailing sloop"},
    {item::Cog, "Fishing cog"},
    {item::Galleon, "Galleon"},
    {item::EmberShard, "Ember shard"},
};
static_assert(std::size(kItemTable) == 53);

// Items 107–118 in order.
constexpr std::string_view kShapedNames[] = {
    "Fieldstone slab",   "Fieldstone stairs",   "Andesite slab",    "Andesite stairs",
    "Rose granite slab", "Rose granite stairs", "Mossy stone slab", "Mossy stone stairs",
    "Deepslate slab",    "Deepslate stairs",    "Sandstone slab",   "Sandstone stairs",
};
constexpr world::Block kShapedBlocks[] = {world::Block::Stone,     world::Block::Andesite,
                                          world::Block::Granite,   world::Block::MossyStone,
                                          world::Block::Deepslate, world::Block::Sandstone};

std::optional<std::string_view> find_name(std::span<const Named> table, Slot item) {
    for (const Named& n : table) {
        if (n.item == item) return n.name;
    }
    return std::nullopt;
}

// Byte-wise lower case; names are ASCII.
int compare_lower(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto la = static_cast<unsigned char>(a[i] >= 'A' && a[i] <= 'Z' ? a[i] + 32 : a[i]);
        const auto lb = static_cast<unsigned char>(b[i] >= 'A' && b[i] <= 'Z' ? b[i] + 32 : b[i]);
        if (la != lb) return la < lb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

struct Fuel {
    std::initializer_list<Slot> items;
    FuelValue value;
};

}  // namespace

std::string_view item_display_name(Slot item) {
    if (auto n = find_name(kOwnNames, item)) return *n;
    if (auto n = find_name(kItemTable, item)) return *n;
    if (const ArsenalWeapon* w = arsenal_weapon(item)) return w->name;
    if (auto n = gun_item_name(item)) return *n;
    if (item >= kFirstEnergy && item <= kLastGadget) {
        if (auto n = energy_item_name(item)) return *n;
        mf::panic("placeable item");
    }
    if (item >= item::StoneSlab && item <= item::SandstoneStairs) return kShapedNames[item - item::StoneSlab];
    const uint8_t block = item_block(item);
    if (block == 0xFF) mf::panic("placeable item");
    return world::block_display_name(static_cast<world::Block>(block));
}

bool item_name_less(Slot a, Slot b) {
    return compare_lower(item_display_name(a), item_display_name(b)) < 0;
}

std::optional<FuelValue> item_fuel(Slot item) {
    using namespace item;
    static const Fuel kFuels[] = {
        {{Planks, Log, Timber, Birch, Crimson, Shutter, HullPlanking}, {15.0f, 800}},
        {{Ladder, Bow}, {10.0f, 800}},
        {{Leaves, Moss, GoldLeaves}, {1.5f, 450}},
        {{Rug, Sailcloth}, {5.0f, 550}},
        {{CoalOre}, {80.0f, 1200}},
        {{Charcoal}, {80.0f, 1100}},
        {{Driftwood}, {12.0f, 750}},
        {{Wicker}, {7.5f, 650}},
        {{Branch, BirchBranch, Root}, {5.0f, 750}},
        {{Twig, GoldTwig}, {2.5f, 600}},
        {{Arrow}, {2.5f, 650}},
        {{Wheat, Sapling}, {2.5f, 550}},
        {{Flower, Thread, Feather}, {1.0f, 420}},
        {{Wool, Fur}, {3.0f, 500}},
        {{Hide}, {3.0f, 480}},
        {{Torch}, {10.0f, 950}},
        {{item::Workbench}, {30.0f, 800}},
        {{DamagedRowboat}, {45.0f, 800}},
        {{Rowboat}, {60.0f, 800}},
        {{Sloop}, {300.0f, 800}},
        {{Cog}, {450.0f, 800}},
        {{Galleon}, {600.0f, 800}},
        {{LavaBucket}, {600.0f, 1300, Bucket}},
        {{EmberShard}, {180.0f, 1250}},
        {{Brimstone}, {60.0f, 1150}},
    };
    for (const Fuel& f : kFuels) {
        if (std::find(f.items.begin(), f.items.end(), item) != f.items.end()) return f.value;
    }
    return std::nullopt;
}

std::optional<float> food_value(Slot item) {
    using namespace item;
    switch (item) {
        case Berries:
        case Mushroom:
            return 0.28f;
        case Fish:
        case RawMutton:
        case RawPork:
        case RawRabbit:
        case RawPoultry:
            return 0.1f;
        case CookedMutton:
        case CookedPork:
            return 0.48f;
        case RawVenison:
        case RawBearMeat:
            return 0.12f;
        case CookedVenison:
        case CookedBearMeat:
            return 0.55f;
        case CookedRabbit:
        case CookedFish:
        case CookedPoultry:
            return 0.4f;
        case RottenFlesh:
            return 0.04f;
        case SpiderEye:
            return 0.03f;
        case Bread:
            return 0.45f;
        case Glowcap:
            return 0.14f;
        default:
            return std::nullopt;
    }
}

uint8_t slab_kind(Slot item) {
    if (item < item::StoneSlab || item > item::SandstoneStairs) return 2;
    return (item - item::StoneSlab) % 2;
}

uint8_t item_block(Slot item) {
    // An item places the block of its own name, with Soil as Dirt, Brimstone as the Hell's
    // brimstone, the slabs and stairs as their stone, and the plants, foods and materials that
    // share a block's name placing none.
    switch (item) {
        case item::Soil:
            return world::block_id(world::Block::Dirt);
        case item::Brimstone:
            return world::block_id(world::Block::HellBrimstone);
        case item::Berries:
        case item::Flower:
        case item::Mushroom:
        case item::Shell:
        case item::WheatSeeds:
        case item::Wheat:
        case item::Sapling:
        case item::Bone:
        case item::Glowcap:
            return 0xFF;
        default:
            break;
    }
    if (item >= item::StoneSlab && item <= item::SandstoneStairs)
        return world::block_id(kShapedBlocks[(item - item::StoneSlab) / 2]);
    if (item >= kItemKinds) return 0xFF;
    const auto block = world::block_from_name(slot_name(item));
    return block ? world::block_id(*block) : 0xFF;
}

std::string translated_item_name(Slot item) {
    const std::string key = "items." + snake_key(slot_name(item));
    std::string text = translate_key(key);
    return text == key ? std::string(item_display_name(item)) : text;
}

std::vector<std::string> item_count_lines(std::span<const Stack> stacks) {
    std::vector<std::string> lines;
    lines.reserve(stacks.size());
    for (const Stack& s : stacks)
        lines.push_back(std::to_string(s.amount) + " " + translated_item_name(s.item));
    return lines;
}

}  // namespace mf::game
