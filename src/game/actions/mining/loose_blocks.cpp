#include "game/actions/mining/loose_blocks.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/hash.h"
#include "base/num.h"
#include "game/actions/mining/block_items.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/reach/destruction_drain.h"
#include "game/core/reach/strike_services.h"
#include "game/core/sight/water_probe.h"
#include "game/core/sight/world_probes.h"
#include "game/records/headings.h"
#include "game/records/items/item_names.h"
#include "game/records/tick_step.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr float kPieceHalf = 0.125f;

bool same_kind(const LooseBlock& a, const LooseBlock& b) {
    return a.block == b.block && a.item == b.item;
}

// The 24-bit roll of one loot row: x mixed by the first two finaliser steps and the last xor.
float roll_unit(uint64_t x) {
    uint64_t h = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    h = (h ^ (h >> 27)) * 0x94d049bb133111ebull;
    return static_cast<float>(h >> 40) / 16777216.0f;
}

}  // namespace

uint64_t tick_seed(float time, float factor) {
    return base::saturating_cast<uint64_t>(time * factor);
}

glm::vec3 unit_triple(uint32_t h) {
    return {static_cast<float>(h & 0x3FF) / 511.5f - 1.0f,
            static_cast<float>((h >> 10) & 0x3FF) / 511.5f - 1.0f,
            static_cast<float>((h >> 20) & 0x3FF) / 511.5f - 1.0f};
}

void add_loose_block(std::vector<LooseBlock>& list, const LooseBlock& piece) {
    if (list.size() < kMaxLooseBlocks) {
        list.push_back(piece);
        return;
    }
    for (LooseBlock& e : list) {
        if (same_kind(e, piece) && uint32_t{e.amount} + piece.amount <= 65535u) {
            e.amount = static_cast<uint16_t>(e.amount + piece.amount);
            return;
        }
    }
    list.erase(list.begin());
    list.push_back(piece);
}

void drop_seeds(std::vector<LooseBlock>& list, const SeedsDrop& drop) {
    for (const KnockedLoose& seeds : drop.seeds) {
        const glm::vec3 v = loose_drop_velocity(seeds.seed);
        LooseBlock piece;
        piece.position = seeds.position;
        piece.lateral = {v.x, v.z};
        piece.velocity = v.y;
        piece.spin = seeds.spin;
        piece.item = item::WheatSeeds;
        piece.block = world::block_id(world::Block::Air);
        add_loose_block(list, piece);
    }
}

void drop_doused_torches(std::vector<LooseBlock>& list, const TorchesOut& out) {
    for (const KnockedLoose& torch : out.torches) {
        LooseBlock piece;
        piece.position = torch.position;
        piece.block = world::block_id(world::Block::Torch);
        piece.velocity = 1.2f;
        piece.spin = torch.spin;
        add_loose_block(list, piece);
    }
}

void drop_ship_goods(std::vector<LooseBlock>& list, const ShipDrops& drops) {
    for (const ShipDrop& d : drops.drops) {
        const Slot item = d.block ? item_for_block(*d.block) : d.item;
        if (item == kEmptyHand || item == kEmptyCell) continue;
        drop_item_in_world(list, item, d.amount, d.position, d.velocity);
    }
}

void add_loose_piece(std::vector<LooseBlock>& list, const LooseBlock& piece) {
    if (list.size() < kMaxLooseBlocks) {
        list.push_back(piece);
        return;
    }
    for (LooseBlock& e : list) {
        if (same_kind(e, piece) && e.amount != 65535) {
            ++e.amount;
            return;
        }
    }
    list.erase(list.begin());
    list.push_back(piece);
}

void land_rubble(std::vector<LooseBlock>& list, std::span<const RubbleDrop> drops) {
    for (const RubbleDrop& d : drops) {
        if (static_cast<uint8_t>(d.block) == 0xFF) break;
        if (item_for_block(d.block) == kEmptyCell) continue;
        LooseBlock piece;
        piece.position = d.position;
        piece.amount = 1;
        piece.block = static_cast<uint8_t>(d.block);
        piece.spin = drop_spin(d.position);
        add_loose_block(list, piece);
    }
}

void drop_item_in_world(std::vector<LooseBlock>& list, Slot item, uint16_t amount, glm::vec3 p, glm::vec3 v) {
    if (item == item::Empty || item == kEmptyCell || amount == 0) return;
    const uint8_t placed = item_block(item);
    LooseBlock piece;
    piece.lateral = {v.x, v.z};
    piece.position = p;
    piece.velocity = v.y;
    piece.spin = drop_spin(p);
    piece.amount = amount;
    piece.block = placed == kNoBlock ? world::block_id(world::Block::Air) : placed;
    piece.item = placed == kNoBlock || is_slab_or_stairs(item) ? item : kNoItem;
    add_loose_block(list, piece);
}

void drop_block_loose(std::vector<LooseBlock>& list, float clock, world::Block block, glm::vec3 p) {
    const uint64_t seed = (uint64_t{std::bit_cast<uint32_t>(p.x)} << 21) ^
                          std::rotl(uint64_t{std::bit_cast<uint32_t>(p.z)}, 42) ^ tick_seed(clock, 977.0f) ^
                          list.size();
    const glm::vec3 u = unit_triple(static_cast<uint32_t>(base::splitmix64(seed + kGoldenStep)));
    LooseBlock piece;
    piece.lateral = {1.1f * u.x, 1.1f * u.z};
    piece.position = p;
    piece.velocity = std::fabs(u.y) + 2.6f;
    piece.spin = drop_spin(p);
    piece.block = world::block_id(block);
    add_loose_block(list, piece);
}

glm::vec3 loose_drop_velocity_scaled(uint64_t seed, float scale) {
    const glm::vec3 t = unit_triple(static_cast<uint32_t>(base::splitmix64(seed + kGoldenStep)));
    return {1.1f * t.x * scale, (std::fabs(t.y) + 2.6f) * scale, 1.1f * t.z * scale};
}

glm::vec3 loose_drop_velocity(uint64_t seed) {
    return loose_drop_velocity_scaled(seed, 0.75f);
}

std::vector<Stack> roll_drops(std::span<const LootEntry> entries, uint64_t seed, float scale) {
    std::vector<Stack> out;
    for (size_t i = 0; i < entries.size(); ++i) {
        const LootEntry& e = entries[i];
        if (!(roll_unit(seed ^ (kGoldenStep * (2 * i + 1))) < e.chance)) continue;
        const uint16_t span = static_cast<uint16_t>(e.maximum - e.minimum);
        const float r2 = roll_unit(seed ^ (kGoldenStep * (2 * i + 2)));
        const uint16_t slots = static_cast<uint16_t>(span + 1);  // modulo 65536
        const float extra = std::clamp(r2 * static_cast<float>(slots), 0.0f, 65535.0f);
        const uint16_t amount =
            static_cast<uint16_t>(e.minimum + std::min<uint16_t>(span, static_cast<uint16_t>(extra)));
        if (amount == 0) continue;
        out.push_back({e.item, amount});
    }
    if (scale < 0.999f || scale > 1.001f) {
        for (Stack& s : out)
            s.amount = static_cast<uint16_t>(
                std::clamp(std::round(static_cast<float>(s.amount) * scale), 0.0f, 65535.0f));
        std::erase_if(out, [](const Stack& s) { return s.amount == 0; });
    }
    return out;
}

std::vector<Stack> spawn_drops(std::vector<LooseBlock>& list, glm::vec3 position,
                               std::span<const LootEntry> entries, uint64_t seed, float scale) {
    std::vector<Stack> stacks = roll_drops(entries, seed, scale);
    const glm::vec3 start = position + glm::vec3(0.0f, 0.15f, 0.0f);
    const float spin = drop_spin(position);
    for (size_t k = 0; k < stacks.size(); ++k) {
        const Stack& s = stacks[k];
        if (s.item == kEmptyHand) continue;
        for (uint64_t i = 0; i < s.amount; ++i) {
            const uint64_t t = (k * 31 + 7 + i) ^ seed;
            const glm::vec3 u =
                unit_triple(static_cast<uint32_t>(base::splitmix64(base::splitmix64(t) + kGoldenStep)));
            const uint8_t placed = item_block(s.item);
            LooseBlock piece;
            piece.position = start;
            piece.lateral = {0.825f * u.x, 0.825f * u.z};
            piece.velocity = 0.75f * (std::fabs(u.y) + 2.6f);
            piece.spin = spin;
            piece.block = placed == kNoBlock ? 0 : placed;
            piece.item = placed != kNoBlock && !is_slab_or_stairs(s.item) ? kNoItem : s.item;
            add_loose_piece(list, piece);
        }
    }
    return stacks;
}

void step_loose_block(const world::World& world, LooseBlock& p) {
    constexpr float dt = kTick;
    const glm::vec3 probe = p.position - glm::vec3(0.0f, kPieceHalf, 0.0f);
    const WaterAtPoint water = point_in_water(world, probe);
    const float s = water.under ? std::clamp((water.surface - probe.y) * 4.0f, 0.0f, 1.0f) : 0.0f;
    const glm::vec2 flow = fluid_push_at(world, probe);
    if (flow.x != 0.0f || flow.y != 0.0f) {
        p.lateral[0] += (flow.x - p.lateral[0]) * (1.0f / 15.0f);
        p.lateral[1] += (flow.y - p.lateral[1]) * (1.0f / 15.0f);
    }
    if (s > 0.0f) {
        p.velocity = (p.velocity + (2.0f * s - 1.0f) * 18.0f * dt) * 0.9466667f;
        p.lateral[0] *= 0.9466667f;
        p.lateral[1] *= 0.9466667f;
    } else {
        p.velocity = std::max(p.velocity - 0.3f, -30.0f);
    }

    bool landed = false;
    const auto refuse = [](float& v) { v = std::fabs(v) > 2.5f ? -0.22f * v : 0.0f; };
    // Vertical move, landing on the block below when it falls into one.
    {
        glm::vec3 next = p.position;
        next.y += p.velocity * dt;
        if (!cube_hits_solid(world, next, kPieceHalf)) {
            p.position = next;
        } else {
            if (p.velocity < 0.0f) {
                landed = true;
                glm::vec3 rest = p.position;
                rest.y = std::floor(next.y - kPieceHalf) + 1.0f + kPieceHalf;
                if (!cube_hits_solid(world, rest, kPieceHalf)) p.position = rest;
            }
            refuse(p.velocity);
        }
    }
    for (int axis : {0, 2}) {
        float& v = p.lateral[axis == 0 ? 0 : 1];
        glm::vec3 next = p.position;
        next[axis] += v * dt;
        if (!cube_hits_solid(world, next, kPieceHalf))
            p.position = next;
        else
            refuse(v);
    }

    const glm::vec3 below = p.position - glm::vec3(0.0f, 0.02f, 0.0f);
    const bool resting = cube_hits_solid(world, below, kPieceHalf);
    if (landed || (p.velocity == 0.0f && resting)) {
        p.lateral[0] *= 0.82f;
        p.lateral[1] *= 0.82f;
        if (std::fabs(p.lateral[0]) + std::fabs(p.lateral[1]) < 0.02f) p.lateral = {0.0f, 0.0f};
    }
    const float speed2 = p.lateral[0] * p.lateral[0] + p.lateral[1] * p.lateral[1] + p.velocity * p.velocity;
    p.settled = s == 0.0f && speed2 < 0.01f && resting ? 1 : 0;
}

void merge_loose_blocks(std::vector<LooseBlock>& list) {
    if (list.size() < 2 || list.size() > 600) return;
    for (size_t i = 0; i < list.size(); ++i) {
        size_t j = i + 1;
        while (j < list.size()) {
            LooseBlock& a = list[i];
            const LooseBlock& b = list[j];
            const glm::vec3 d = a.position - b.position;
            if (a.settled && b.settled && same_kind(a, b) && glm::dot(d, d) < 0.25f &&
                uint32_t{a.amount} + b.amount < 65536u) {
                a.amount = static_cast<uint16_t>(a.amount + b.amount);
                a.age = std::min(a.age, b.age);
                list[j] = list.back();
                list.pop_back();
                continue;  // the moved entry is examined at j
            }
            ++j;
        }
    }
}

bool collect_block_drop(PickupContext& ctx, LooseBlock& p) {
    const glm::vec3 to = ctx.point - p.position;
    const float d = glm::length(to);
    if (d > 32.0f) return true;  // far records are frozen
    p.age += kTick;
    p.spin = wrap_turn(p.spin + 0.0283333f);
    const uint16_t item = p.item != kNoItem ? p.item : item_for_block(static_cast<world::Block>(p.block));
    if (item < kEmptyHand && !(p.age < 0.35f) && ctx.allowed) {
        if (d < 2.6f && ctx.pack.takes_all(item, 1)) {
            // Pulled toward the pickup point: 2.5 blocks a second at the edge of reach, 10 at it.
            const float g = std::max(d, 0.01f);
            const float u = (1.0f - d / 2.6f) * 7.5f + 2.5f;
            p.lateral[0] = 0.65f * p.lateral[0] + 0.35f * u * to.x / g;
            p.lateral[1] = 0.65f * p.lateral[1] + 0.35f * u * to.z / g;
            p.velocity = 0.65f * p.velocity + 0.35f * u * to.y / g;
            p.position += glm::vec3(p.lateral[0], p.velocity, p.lateral[1]) / 60.0f;
            p.settled = 0;
            if (glm::length(ctx.point - p.position) < 0.65f) {
                const auto left = static_cast<uint16_t>(p.amount - ctx.pack.take(item, p.amount));
                if (left != p.amount) ctx.picked.push_back({item, static_cast<uint16_t>(p.amount - left)});
                p.amount = left;
            }
            return p.amount != 0;
        }
    }
    step_loose_block(ctx.world, p);
    return p.amount != 0 && p.position.y > -64.0f && p.age < 300.0f;
}

void advance_loose_blocks(std::vector<LooseBlock>& list, const Player& player, PackTaker& pack,
                          Events& events, float clock, const world::World& world) {
    PickupContext ctx{player.position + glm::vec3(0.0f, 0.78f, 0.0f),
                      player.mode == GameMode::Normal && player.health > 0.0f && !player.paired_finish,
                      pack,
                      {},
                      world};
    // Every record steps once, in order; the survivors keep their order.
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (collect_block_drop(ctx, list[i])) list[kept++] = list[i];
    list.resize(kept);
    for (const Stack& s : ctx.picked) {
        push_sound_at(events, "forage", ctx.point, 0.3f, 1.35f);
        push_chat_line(events, "+" + std::to_string(s.amount) + " " + translated_item_name(s.item));
    }
    if (tick_seed(clock, 60.0f) % 15 == 0) merge_loose_blocks(list);
}

}  // namespace mf::game
