#include "game/actions/mining/mining.h"

#include <algorithm>
#include <cmath>

#include "base/hash.h"
#include "game/actions/actions_state.h"
#include "game/actions/aim.h"
#include "game/actions/aim_lookups.h"
#include "game/actions/blows/swings.h"
#include "game/actions/blows/thrown_items.h"
#include "game/actions/mining/block_items.h"
#include "game/actions/mining/loose_blocks.h"
#include "game/actions/pack_access.h"
#include "game/actions/placing/plants.h"
#include "game/actions/trees/block_trees.h"
#include "game/core/sight/aim.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/sight/world_probes.h"
#include "game/records/effects_state.h"
#include "game/records/items/item_names.h"
#include "game/records/items/pocket_moves.h"
#include "game/records/text.h"
#include "game/records/tick_step.h"
#include "world/core/block_sounds.h"
#include "world/core/terrain_hash.h"
#include "world/stream/edits/floor.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/sim/world_sim.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using C = MaterialClass;

constexpr BlockMaterial kMaterials[world::kBlockCount] = {
    {C::None, 0.0f},      // Air
    {C::Earth, 0.66f},    // Grass
    {C::Earth, 0.66f},    // Dirt
    {C::Stone, 3.75f},    // Stone
    {C::Earth, 0.66f},    // Sand
    {C::Wood, 2.45f},     // Log
    {C::Foliage, 0.12f},  // Leaves
    {C::Stone, 3.75f},    // Brick
    {C::Wood, 1.48f},     // Planks
    {C::Stone, 1.85f},    // Plaster
    {C::Stone, 3.75f},    // Tiles
    {C::Stone, 4.6f},     // DarkStone
    {C::Glass, 0.32f},    // Glass
    {C::Earth, 0.66f},    // Moss
    {C::Foliage, 0.12f},  // GoldLeaves
    {C::Wood, 2.45f},     // Timber
    {C::Wood, 2.45f},     // Birch
    {C::Earth, 0.93f},    // Gravel
    {C::None, 0.0f},      // Water
    {C::Metal, 1.25f},    // Lantern
    {C::Stone, 5.25f},    // Ore
    {C::Stone, 3.75f},    // Slate
    {C::Metal, 4.3f},     // Copper
    {C::Stone, 4.6f},     // Crimson
    {C::Stone, 3.75f},    // Limestone
    {C::Wood, 0.88f},     // Ladder
    {C::Wood, 0.88f},     // Shutter
    {C::Metal, 1.25f},    // HangingIron
    {C::Foliage, 0.33f},  // Rug
    {C::Earth, 0.32f},    // Snow
    {C::Stone, 4.6f},     // Basalt
    {C::Stone, 4.6f},     // Granite
    {C::Stone, 1.85f},    // Sandstone
    {C::Earth, 0.93f},    // Clay
    {C::Stone, 5.25f},    // CoalOre
    {C::Stone, 5.25f},    // IronOre
    {C::Earth, 0.93f},    // Salt
    {C::Wood, 1.48f},     // Driftwood
    {C::Stone, 1.85f},    // CoralStone
    {C::Stone, 4.6f},     // Marble
    {C::Wood, 0.88f},     // Wicker
    {C::Wood, 0.78f},     // Branch
    {C::Wood, 0.78f},     // BirchBranch
    {C::Wood, 1.1f},      // Root
    {C::Foliage, 0.16f},  // Twig
    {C::Foliage, 0.16f},  // GoldTwig
    {C::Stone, 3.75f},    // Andesite
    {C::Stone, 3.75f},    // Tuff
    {C::Stone, 4.6f},     // Deepslate
    {C::Stone, 1.85f},    // Calcite
    {C::Stone, 1.85f},    // RedSandstone
    {C::Earth, 0.66f},    // RedSand
    {C::Stone, 1.85f},    // Terracotta
    {C::Stone, 1.85f},    // OrangeTerracotta
    {C::Stone, 1.85f},    // PaleTerracotta
    {C::Stone, 3.75f},    // MossyStone
    {C::Earth, 0.66f},    // Mud
    {C::Glass, 0.9f},     // PackedIce
    {C::Earth, 0.66f},    // CoarseDirt
    {C::Earth, 0.66f},    // Podzol
    {C::Stone, 3.75f},    // Dripstone
    {C::Stone, 1.85f},    // YellowTerracotta
    {C::Stone, 3.75f},    // Furnace
    {C::Stone, 6.0f},     // DeepslateOre
    {C::Stone, 6.0f},     // DeepslateCoalOre
    {C::Stone, 6.0f},     // DeepslateIronOre
    {C::Wood, 2.5f},      // Workbench
    {C::Earth, 0.66f},    // Farmland
    {C::None, 0.0f},      // WheatSprout
    {C::None, 0.0f},      // WheatGreen
    {C::None, 0.0f},      // WheatRipe
    {C::Earth, 0.66f},    // Quicksand
    {C::Stone, 7.0f},     // DiamondOre
    {C::Stone, 7.0f},     // DeepslateDiamondOre
    {C::Stone, 22.0f},    // Rimstone
    {C::Wood, 0.12f},     // Torch
    {C::None, 0.0f},      // Lava
    {C::Stone, 12.0f},    // Obsidian
    {C::Stone, 2.4f},     // Hellstone
    {C::Stone, 4.6f},     // Blackstone
    {C::Stone, 4.6f},     // BasaltColumn
    {C::Stone, 2.4f},     // Magma
    {C::Earth, 0.5f},     // Ash
    {C::Glass, 0.6f},     // GlowCrystal
    {C::Wood, 1.6f},      // FungusStem
    {C::Foliage, 0.45f},  // FungusCap
    {C::Stone, 2.4f},     // Bone
    {C::None, 0.0f},      // AscensionCore
    {C::Earth, 0.55f},    // Regolith
    {C::Stone, 2.2f},     // MareBasalt
    {C::Stone, 2.2f},     // Anorthosite
    {C::Stone, 2.2f},     // MoonRock
    {C::Glass, 0.9f},     // MoonIce
    {C::Earth, 0.6f},     // VerdantTurf
    {C::Earth, 0.6f},     // VerdantLoam
    {C::Stone, 2.4f},     // Verdstone
    {C::Glass, 0.9f},     // Glowbulb
    {C::Foliage, 0.45f},  // Frond
    {C::Earth, 0.6f},     // Mycelium
    {C::Earth, 0.6f},     // Sporeloam
    {C::Stone, 2.4f},     // Shalerock
    {C::Foliage, 0.45f},  // Glowcap
    {C::Wood, 1.6f},      // Mushstem
    {C::Earth, 0.6f},     // Frost
    {C::Glass, 0.9f},     // Glacite
    {C::Stone, 2.4f},     // Frostrock
    {C::Glass, 0.9f},     // RimeCrystal
    {C::Earth, 0.6f},     // Permafrost
    {C::Earth, 0.6f},     // RustSand
    {C::Stone, 2.4f},     // RustRock
    {C::Stone, 2.4f},     // OchreClay
    {C::Stone, 3.4f},     // Hematite
    {C::Glass, 0.9f},     // DryIce
    {C::Earth, 0.6f},     // Cinder
    {C::Stone, 2.4f},     // Sulphur
    {C::Stone, 2.4f},     // Scoria
    {C::Stone, 3.4f},     // Brimstone
    {C::Stone, 2.4f},     // Pumice
    {C::Stone, 2.4f},     // Chondrite
    {C::Stone, 3.4f},     // NickelIron
    {C::Stone, 3.4f},     // Olivine
    {C::Stone, 4.6f},     // StarCrystal
    {C::Glass, 0.9f},     // CometIce
    {C::Earth, 0.6f},     // SoulSand
    {C::Stone, 5.25f},    // EmberOre
    {C::Stone, 2.0f},     // HellBrimstone
    {C::Stone, 2.4f},     // Nylium
    {C::None, 0.0f},      // HellBedrock
    {C::Stone, 4.6f},     // MagmaBrick
    {C::Stone, 12.0f},    // WeepingObsidian
    {C::Wood, 0.8f},      // CharredLog
    {C::Wood, 0.8f},      // CharredPlanks
    {C::Earth, 0.5f},     // ScorchedEarth
};

world::BlockPos pos_of(const std::array<int32_t, 3>& c) {
    return {c[0], c[1], c[2]};
}

glm::vec3 face_centre(const std::array<int32_t, 3>& cell, const std::array<int32_t, 3>& n) {
    return glm::vec3(cell[0], cell[1], cell[2]) + glm::vec3(0.5f) + glm::vec3(n[0], n[1], n[2]) * 0.505f;
}

}  // namespace

void stop_mining(HandsState& hands) {
    hands.mining.item = kEmptyCell;
    hands.mining_cooldown = 0.0f;
}

BlockMaterial block_material(world::Block block) {
    const size_t i = world::block_id(block);
    return i < world::kBlockCount ? kMaterials[i] : BlockMaterial{};
}

float mining_time(MaterialClass c, float hardness, Slot item) {
    float speed = 1.0f;
    switch (c) {
        case C::Earth:
            if (item == item::Shovel) speed = 3.8f;
            break;
        case C::Stone:
        case C::Metal:
            if (item == item::Warhammer) speed = 3.4f;
            if (item == item::Pickaxe) speed = 5.8f;
            if (item == item::IronPickaxe) speed = 8.5f;
            if (item == item::DiamondPickaxe) speed = 12.0f;
            break;
        case C::Wood:
            if (item == item::Hatchet) speed = 4.5f;
            break;
        case C::Foliage:
            if (item == item::Sword || item == item::Hatchet) speed = 2.2f;
            break;
        default:
            break;
    }
    return std::max(hardness / speed, 0.14f);
}

uint8_t pickaxe_tier(Slot item) {
    switch (item) {
        case item::DiamondPickaxe:
            return 3;
        case item::IronPickaxe:
            return 2;
        case item::Pickaxe:
            return 1;
        default:
            return 0;
    }
}

uint8_t required_tier(world::Block block) {
    if (block == world::Block::DiamondOre || block == world::Block::DeepslateDiamondOre) return 2;
    if (block == world::Block::Rimstone) return 3;
    return 0;
}

std::array<float, 4> material_colour(MaterialClass c) {
    switch (c) {
        case C::Earth:
            return {0.35f, 0.22f, 0.11f, 1.0f};
        case C::Wood:
            return {0.50f, 0.29f, 0.13f, 1.0f};
        case C::Foliage:
            return {0.23f, 0.39f, 0.12f, 1.0f};
        case C::Metal:
            return {0.53f, 0.39f, 0.26f, 1.0f};
        case C::Glass:
            return {0.59f, 0.76f, 0.78f, 1.0f};
        default:
            return {0.40f, 0.40f, 0.36f, 1.0f};
    }
}

std::string_view material_hit_sound(MaterialClass c) {
    switch (c) {
        case C::Wood:
            return "mine_wood";
        case C::Metal:
            return "mine_metal";
        case C::Glass:
            return "mine_glass";
        case C::Stone:
            return "mine_stone";
        default:
            return "mine_earth";
    }
}

std::string_view block_place_sound(world::Block block, bool placing) {
    using world::SoundClass;
    switch (world::block_sound_class(block)) {
        case SoundClass::Earth:
            return placing ? "place_earth" : "break_earth";
        case SoundClass::Wood:
            return placing ? "place_wood" : "break_wood";
        case SoundClass::Foliage:
            return placing ? "place_foliage" : "break_foliage";
        case SoundClass::Glass:
            return placing ? "place_glass" : "break_glass";
        case SoundClass::Metal:
            return placing ? "place_metal" : "break_metal";
        case SoundClass::Water:
            return placing ? "water_enter" : "water_exit";
        default:
            return placing ? "place_stone" : "break_stone";
    }
}

void refuse_for_pickaxe(HandsState& hands, Player& player, Events& events, Slot held, float clock,
                        world::Block block, glm::vec3 point) {
    hands.mining.item = kEmptyCell;
    hands.mining_cooldown = 0.45f;
    hand_swing(hands, player, events, held);
    push_sound_at(events, "mine_stone", point, 0.5f, 0.62f);
    if (hands.pickaxe_note_time == 0.0f || clock - hands.pickaxe_note_time > 3.0f) {
        hands.pickaxe_note_time = std::max(clock, 0.001f);
        push_chat_line(events,
                       translate_key(block == world::Block::Rimstone ? "chat.mining.need_diamond_pickaxe"
                                                                     : "chat.mining.need_iron_pickaxe"));
    }
}

namespace {

constexpr uint64_t rotl(uint64_t v, int r) {
    return (v << r) | (v >> (64 - r));
}

// The debris colour of a class, the unbreakable ones included.
std::array<float, 4> break_colour(MaterialClass c) {
    return c == C::None ? std::array<float, 4>{0.43f, 0.63f, 0.74f, 1.0f} : material_colour(c);
}

// Eighteen shards fly from the broken pane, each from its own seeded triple.
void shatter_glass(EffectsState& effects, const std::array<int32_t, 3>& cell, glm::vec3 g, glm::vec3 normal) {
    const uint64_t seed =
        (rotl(world::widen(cell[0]), 27) ^ rotl(world::widen(cell[2]), 51) ^ world::widen(cell[1])) +
        kGoldenStep;
    for (uint64_t i = 0; i < 18; ++i) {
        const glm::vec3 u = unit_triple(static_cast<uint32_t>(base::splitmix64(seed + i)));
        const float size = 0.058f * std::fabs(u.x) + 0.035f;
        spawn_debris_piece(effects, g + 0.34f * u, 2.7f * u + glm::vec3(0.0f, 1.55f, 0.0f) + 0.37f * normal,
                           glm::vec3(0.5f * size, 1.55f * size, 0.19f * size), {0.64f, 0.89f, 0.94f, 1.0f}, 1,
                           0.33f * std::fabs(u.z) + 0.38f);
        effects.debris.back().glass = 1;
    }
}

bool refused_by_mode(GameMode mode, const world::World& world, const world::BlockPos& at, world::Block b) {
    using world::Block;
    const bool has_item = item_for_block(b) != kEmptyCell;
    if (mode == GameMode::Normal) {
        if (b == Block::HellBedrock || b == Block::Water) return true;
        return !has_item && b != Block::Farmland && b != Block::DiamondOre &&
               b != Block::DeepslateDiamondOre && b != Block::EmberOre;
    }
    if (b == Block::HellBedrock) return !world::is_edited(world, at);
    return (b == Block::Air || b == Block::Water || b == Block::Lava) && !has_item;
}

// What a broken block gives in Normal mode.
void drop_for(std::vector<LooseBlock>& loose, float clock, const world::BlockPos& at, world::Block b,
              uint8_t shape, glm::vec3 c) {
    using world::Block;
    Slot item = kEmptyCell;
    if (b == Block::DiamondOre || b == Block::DeepslateDiamondOre) {
        item = item::Diamond;
    } else if (b == Block::EmberOre) {
        item = item::EmberShard;
    } else {
        const Slot shaped = shaped_drop_item(b, shape);
        if (shaped == kNoDrop) return;
        if (shaped == kDropBlock) {
            drop_block_loose(loose, clock, b == Block::Farmland ? Block::Dirt : b, c);
            return;
        }
        item = shaped;
    }
    const uint64_t seed = rotl(world::widen(at.z), 32) ^ world::widen(at.x) ^ tick_seed(clock, 977.0f);
    if (LooseBlock piece; loose_item_of(item, 1, c, loose_drop_velocity_scaled(seed, 1.0f), piece))
        add_loose_block(loose, piece);
}

}  // namespace

Slot shaped_drop_item(world::Block block, uint8_t shape) {
    if (shape == 218 || shape == 219) return kNoDrop;
    if (shape == 0) return kDropBlock;
    for (Slot slab = item::StoneSlab; slab <= item::SandstoneStairs; slab += 2) {
        if (item_block(slab) != world::block_id(block)) continue;
        if (shape <= 2) return slab;
        if (shape <= 217) return static_cast<Slot>(slab + 1);
    }
    return kDropBlock;
}

bool break_block(HandsState& hands, Player& player, Events& events, EffectsState& effects, Pockets& pack,
                 uint64_t selected, float clock, world::World& world, const BlockRecordsGone& records_gone,
                 const std::array<int32_t, 3>& cell, world::Block block,
                 const std::array<int32_t, 3>& normal) {
    using world::Block;
    const world::BlockPos at = pos_of(cell);
    if (world::block_at(world, at) != block) return false;
    if (refused_by_mode(player.mode, world, at, block)) return false;
    const bool normal_mode = player.mode == GameMode::Normal;
    const uint8_t shape = shape_byte_at(world, at);  // read before the cell is cleared

    if (cell[1] < -59 && block != Block::Air) {
        if (normal_mode) return false;
        if (!world::open_floor_cell(world, at)) {
            const world::WorldKind k = world.kind();
            if (k != world::WorldKind::Islands && k != world::WorldKind::Biomes &&
                k != world::WorldKind::Hell)
                push_chat_line(events, translate_key("chat.world.core"));
            return false;
        }
    } else {
        if (!world::set_block_by_game(world, at, Block::Air)) return false;
        world::wake_fluids_around(world, at);
    }

    records_gone(block, cell);

    const glm::vec3 n(normal[0], normal[1], normal[2]);
    const glm::vec3 c = glm::vec3(cell[0], cell[1], cell[2]) + glm::vec3(0.5f);
    const glm::vec3 face = c + 0.39f * n;
    if (normal_mode) {
        drop_for(hands.loose_blocks, clock, at, block, shape, c);
        if (block == Block::Leaves || block == Block::GoldLeaves) {
            Pockets trial = pack;
            if (add_to_pack(trial, item::Berries, 1, 0, kPackSlots) == 0) {
                pack = trial;
                push_sound_at(events, "forage", face, 0.44f, 1.0f);
            }
        }
    }

    if (block == Block::Glass) {
        const glm::vec3 g = c + 0.36f * n;
        push_sound_at(events, "break_glass", g, 0.9f, 1.0f);
        shatter_glass(effects, cell, g, n);
    } else {
        push_sound_at(events, block_place_sound(block, false), face, 0.72f, 1.0f);
        spawn_debris_burst(effects, face, rotl(world::widen(cell[2]), 32) ^ world::widen(cell[0]),
                           break_colour(block_material(block).material_class), 8);
    }
    if (block == Block::Log || block == Block::Birch || block == Block::Branch || block == Block::BirchBranch)
        fell_trees_around(hands.toppling, player, events.sounds, world, cell);
    hand_swing(hands, player, events, held_item_of(pack, selected));
    return true;
}

bool strike_spacecraft(const Player& player, bool piloted, world::World&) {
    // No spacecraft exist yet, so no hull is ever under the aim.
    if (!(player.health > 0.0f) || piloted) return false;
    return false;
}

void mine_block_tick(HandsState& hands, Player& player, Events& events, EffectsState& effects, Pockets& pack,
                     uint64_t selected, float clock, const AimRecord& aim, const ViewRay& ray, glm::vec3 eye,
                     world::World& world, bool allowed, const BlockRecordsGone& records_gone) {
    hands.mining_cooldown = std::max(hands.mining_cooldown - kTick, 0.0f);
    if (!allowed || aim.target_kind != 2 || aim.normal == std::array<int32_t, 3>{}) {
        stop_mining(hands);
        return;
    }
    const world::Block block = world::block_at(world, pos_of(aim.cell));
    if (hands.mining_cooldown > 0.0f) return;
    const Slot held = held_item_of(pack, selected);
    Mining& m = hands.mining;
    const bool on_this_cell = m.item != kEmptyCell && m.cell == aim.cell;
    if (!on_this_cell &&
        cut_plants_along_aim(hands, player, events, effects, held, clock, aim, ray, eye, world))
        return;
    const auto break_it = [&](const std::array<int32_t, 3>& cell) {
        return break_block(hands, player, events, effects, pack, selected, clock, world, records_gone, cell,
                           block, aim.normal);
    };
    if (player.mode == GameMode::Dreamer) {
        if (break_it(aim.cell)) hands.mining_cooldown = 0.18f;
        return;
    }
    const BlockMaterial mat = block_material(block);
    if (mat.material_class == C::None) {
        stop_mining(hands);
        return;
    }
    if (aim.cell[1] < -59 && block != world::Block::Air) {
        stop_mining(hands);
        return;
    }
    if (pickaxe_tier(held) < required_tier(block)) {
        refuse_for_pickaxe(hands, player, events, held, clock, block, face_centre(aim.cell, aim.normal));
        return;
    }
    const float needed = mining_time(mat.material_class, mat.hardness, held);
    const bool same = m.item != kEmptyCell && m.item == held && m.cell == aim.cell &&
                      m.block == world::block_id(block) && m.slot == selected;
    if (!same) {
        m.slot = selected;
        m.cell = aim.cell;
        m.block = world::block_id(block);
        m.item = held;
        m.needed = needed;
        m.next_hit = 0.1f;
        m.elapsed = 0.0f;
    }
    m.elapsed += player.head_under ? 0.55f / 60.0f : player.grounded ? 1.0f / 60.0f : 0.77f / 60.0f;
    const auto finish = [&] {
        const std::array<int32_t, 3> cell = m.cell;
        m.item = kEmptyCell;
        hands.mining_cooldown = break_it(cell) ? 0.13f : 0.48f;
    };
    if (m.elapsed >= m.next_hit) {
        m.next_hit += 0.28f;
        if (m.elapsed + 0.0001f >= m.needed) {
            finish();
            return;
        }
        hand_swing(hands, player, events, held);
        const glm::vec3 face = face_centre(aim.cell, aim.normal);
        push_sound_at(events, material_hit_sound(mat.material_class), face, 0.42f, 1.0f);
        spawn_debris_burst(effects, face, tick_seed(clock, 60.0f), material_colour(mat.material_class), 2);
        return;
    }
    if (m.elapsed + 0.0001f >= m.needed) {
        finish();
        return;
    }
    hand_swing(hands, player, events, held);
}

}  // namespace mf::game
