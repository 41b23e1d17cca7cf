#include "game/actions/trees/block_trees.h"

#include <absl/container/flat_hash_set.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <deque>
#include <glm/vec2.hpp>

#include "base/hash.h"
#include "base/num.h"
#include "game/actions/mining/loose_blocks.h"
#include "game/core/cells.h"
#include "game/core/player.h"
#include "game/core/sight/world_probes.h"
#include "game/records/effects_state.h"
#include "game/records/headings.h"
#include "game/records/sound_cues.h"
#include "game/records/tick_step.h"
#include "world/core/block.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using world::Block;
using world::BlockPos;

constexpr float kRestAngle = 1.62f;

bool is_wood(Block b) {
    return b == Block::Log || b == Block::Birch || b == Block::Branch || b == Block::BirchBranch;
}

bool is_foliage(Block b) {
    return b == Block::Leaves || b == Block::GoldLeaves || b == Block::Twig || b == Block::GoldTwig;
}

// Cells a falling tree passes through: whatever a body passes (air, fluids, thin fittings and
// crops) and the leaves.
bool passable(Block b) {
    return !world::is_solid(b) || b == Block::Leaves || b == Block::GoldLeaves;
}

// Whether a face neighbour of this kind holds a wooden piece up: every kind but the passable ones
// and the trunks.
bool supports(Block b) {
    return !(passable(b) || b == Block::Log || b == Block::Birch);
}

uint64_t cell_key(const BlockPos& c) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(c.x)) << 40) ^
           (static_cast<uint64_t>(static_cast<uint32_t>(c.y) & 0xFFFFF) << 20) ^
           (static_cast<uint64_t>(static_cast<uint32_t>(c.z)) & 0xFFFFF) ^
           (static_cast<uint64_t>(static_cast<uint32_t>(c.z) >> 20) << 60);
}

struct CellSet {
    absl::flat_hash_set<uint64_t> keys;
    bool insert(const BlockPos& c) { return keys.insert(cell_key(c)).second; }
    bool contains(const BlockPos& c) const { return keys.contains(cell_key(c)); }
};

constexpr std::array<std::array<int32_t, 3>, 6> kFaces{
    {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}};

BlockPos step(const BlockPos& c, int32_t dx, int32_t dy, int32_t dz) {
    return {c.x + dx, c.y + dy, c.z + dz};
}

// The 27 cells around c, dy outermost, then dx, then dz, each from -1 to 1.
template <typename F>
void for_block_around(const BlockPos& c, F&& f) {
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
            for (int32_t dz = -1; dz <= 1; ++dz)
                f(step(c, dx, dy, dz));
}

// A horizontal unit vector, or none when its length's reciprocal is not a finite normal number.
bool unit_flat(float x, float z, glm::vec2& out) {
    const float inv = 1.0f / std::sqrt(x * x + z * z);
    if (!std::isnormal(inv)) return false;
    out = {x * inv, z * inv};
    return true;
}

void fell_piece(std::vector<ToppleBody>& toppling, const Player& player, std::vector<audio::SoundCue>& sounds,
                world::World& world, const std::vector<BlockPos>& piece) {
    // Foliage within 10 face steps of the wood comes along.
    CellSet taken;
    for (const BlockPos& c : piece)
        taken.insert(c);
    std::vector<std::pair<BlockPos, Block>> foliage;
    std::deque<std::pair<BlockPos, int>> queue;
    for (const BlockPos& c : piece)
        queue.emplace_back(c, 0);
    while (!queue.empty()) {
        const auto [p, depth] = queue.front();
        queue.pop_front();
        if (depth > 9) continue;
        for (const auto& f : kFaces) {
            const BlockPos n = step(p, f[0], f[1], f[2]);
            if (taken.contains(n)) continue;
            const Block b = world::block_at(world, n);
            if (!is_foliage(b) || foliage.size() > 2399) continue;
            taken.insert(n);
            foliage.emplace_back(n, b);
            queue.emplace_back(n, depth + 1);
        }
    }

    std::vector<std::pair<BlockPos, Block>> cells;
    for (const BlockPos& c : piece)
        cells.emplace_back(c, world::block_at(world, c));
    cells.insert(cells.end(), foliage.begin(), foliage.end());
    for (const auto& [c, b] : cells)
        world::set_block_by_game(world, c, Block::Air);

    int32_t min_y = piece.front().y;
    for (const BlockPos& c : piece)
        min_y = std::min(min_y, c.y);
    // The piece stands on its bottom layer.
    const std::vector<const BlockPos*> bottom = cells_at_level(piece, min_y);
    float cx = 0.0f, cz = 0.0f, n = 0.0f;
    for (const BlockPos* c : bottom) {
        cx += static_cast<float>(c->x) + 0.5f;
        cz += static_cast<float>(c->z) + 0.5f;
        n += 1.0f;
    }
    cx /= n;
    cz /= n;

    // Away from the player, or along the look when the player stands at the base.
    const glm::vec3 at = player.position;
    const float ex = cx - at.x, ez = cz - at.z;
    glm::vec2 d{1.0f, 0.0f};
    if (ex * ex + ez * ez > 0.04f) {
        d = glm::vec2(ex, ez) / std::sqrt(ex * ex + ez * ez);
    } else {
        const float yaw = player.yaw, pitch = player.pitch;
        if (!unit_flat(std::sin(yaw) * std::cos(pitch), -std::cos(yaw) * std::cos(pitch), d))
            d = {1.0f, 0.0f};
    }
    float reach = 0.0f;
    for (const BlockPos* c : bottom)
        reach = std::max(reach, (static_cast<float>(c->x) + 0.5f - cx) * d.x +
                                    (static_cast<float>(c->z) + 0.5f - cz) * d.y);
    reach += 0.5f;

    ToppleBody body;
    body.pivot = {cx + reach * d.x, static_cast<float>(min_y), cz + reach * d.y};
    float mass = 0.0f, moment = 0.0f;
    for (const auto& [c, b] : cells) {
        const glm::vec3 offset = centre_of(c) - body.pivot;
        body.blocks.push_back({offset, world::block_id(b)});
        const float w = is_wood(b) ? 1.0f : 0.3f;
        mass += w;
        moment += w * offset.y;
    }
    const float lever = std::max(moment / std::max(mass, 0.1f), 0.8f);
    body.push = 29.43f / (4.0f * lever);
    glm::vec2 axis;
    if (!unit_flat(d.y, -d.x, axis)) axis = {1.0f, 0.0f};
    body.axis = {axis.x, 0.0f, axis.y};
    body.drops = player.mode == GameMode::Normal ? 1 : 0;
    queue_sound_at(sounds, "break_wood", body.pivot, 0.85f, 0.62f);
    queue_sound_at(sounds, "tree_crack", body.pivot, 0.8f, 1.05f);
    toppling.push_back(std::move(body));
}

uint64_t float_bits(float v) {
    return std::bit_cast<uint32_t>(v);
}

// Lifts a small cube out of the block it was put in: four lifts at most.
glm::vec3 lift_out_of_solid(const world::World& world, glm::vec3 p) {
    int lifts = 0;
    if (cube_hits_solid(world, p, 0.1245f)) {
        p.y = std::floor(p.y - 0.125f) + 1.126f;
        ++lifts;
        while (lifts < 4 && cube_hits_solid(world, p, 0.125f)) {
            p.y = std::floor(p.y - 0.125f) + 1.126f;
            ++lifts;
        }
    }
    return p;
}

struct BreakUp {
    std::vector<LooseBlock>& loose_blocks;
    EffectsState& effects;
    std::vector<audio::SoundCue>& sounds;
    float clock;
};

void break_up(BreakUp& out, const world::World& world, const ToppleBody& body) {
    const glm::vec4 q = turn_about(body.axis, body.angle);
    const uint64_t ticks = base::saturating_cast<uint64_t>(out.clock * 60.0f);
    uint32_t leafy = 0;
    for (size_t j = 0; j < body.blocks.size() && leafy < 28; j += 9) {
        const auto b = static_cast<Block>(body.blocks[j].block);
        if (!is_foliage(b)) continue;
        ++leafy;
        const glm::vec3 at = body.pivot + rotate_by(q, body.blocks[j].offset);
        const uint64_t seed = 0x9e3779b97f4a7c15ull + 31 * j + 19 * ticks;
        for (uint64_t k = 0; k < 3; ++k) {
            const glm::vec3 u = unit_triple(static_cast<uint32_t>(base::splitmix64(seed + k)));
            spawn_debris_piece(out.effects, at + 0.14f * u, {u.x, 1.2f + 0.5f * u.y, u.z}, glm::vec3(0.07f),
                               {0.23f, 0.39f, 0.12f, 1.0f}, 1, 0.9f);
        }
    }
    queue_sound_at(out.sounds, "break_foliage", body.pivot, 0.7f, 0.9f);
    if (!body.drops) return;
    const auto yield = falling_tree_yield(body, q);
    for (size_t j = 0; j < yield.size(); ++j) {
        const glm::vec3 p = lift_out_of_solid(world, yield[j].first);
        const glm::vec3 r = unit_triple(static_cast<uint32_t>(
            base::splitmix64((float_bits(yield[j].first.x) ^ j) + 0x9e3779b97f4a7c15ull)));
        LooseBlock piece;
        piece.lateral = {r.x * 1.1f * 0.45f, r.z * 1.1f * 0.45f};
        piece.position = p;
        piece.velocity = (std::fabs(r.y) + 2.6f) * 0.45f;
        piece.spin = drop_spin(p);
        piece.amount = 1;
        piece.item = kNoItem;
        piece.block = yield[j].second;
        add_loose_piece(out.loose_blocks, piece);
    }
}

}  // namespace

std::vector<const BlockPos*> cells_at_level(std::span<const BlockPos> cells, int32_t level) {
    std::vector<const BlockPos*> out;
    for (const BlockPos& c : cells)
        if (c.y == level) out.push_back(&c);
    return out;
}

glm::vec4 turn_about(glm::vec3 axis, float angle) {
    const float s = std::sin(angle * 0.5f);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}

glm::vec3 rotate_by(const glm::vec4& q, glm::vec3 v) {
    const glm::vec3 u{q.x, q.y, q.z};
    const float s = q.w;
    const float uv = u.x * v.x + u.y * v.y + u.z * v.z;
    const float uu = u.x * u.x + u.y * u.y + u.z * u.z;
    const glm::vec3 cross{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    return 2.0f * uv * u + (s * s - uu) * v + 2.0f * s * cross;
}

void fell_trees_around(std::vector<ToppleBody>& toppling, const Player& player,
                       std::vector<audio::SoundCue>& sounds, world::World& world,
                       const std::array<int32_t, 3>& cell) {
    const BlockPos origin{cell[0], cell[1], cell[2]};
    CellSet visited;
    for_block_around(origin, [&](const BlockPos& seed) {
        if (visited.contains(seed) || !is_wood(world::block_at(world, seed))) return;
        std::vector<BlockPos> piece{seed};
        std::deque<BlockPos> queue{seed};
        visited.insert(seed);
        bool grounded = false;
        while (!queue.empty()) {
            const BlockPos p = queue.front();
            queue.pop_front();
            for (const auto& f : kFaces)
                if (supports(world::block_at(world, step(p, f[0], f[1], f[2])))) grounded = true;
            for_block_around(p, [&](const BlockPos& n) {
                if (visited.contains(n) || !is_wood(world::block_at(world, n))) return;
                if (std::abs(n.x - origin.x) > 14 || std::abs(n.z - origin.z) > 14 || n.y < origin.y - 8 ||
                    n.y > origin.y + 48 || piece.size() > 899) {
                    grounded = true;
                    return;
                }
                visited.insert(n);
                piece.push_back(n);
                queue.push_back(n);
            });
        }
        if (!grounded) fell_piece(toppling, player, sounds, world, piece);
    });
}

bool body_point_block(const ToppleBody& body, const glm::vec4& q, const world::World& world,
                      const ToppleBlock& block) {
    const glm::vec3 o = block.offset;
    if (o.x * o.x + o.y * o.y + o.z * o.z <= 2.56f) return false;  // near the pivot: never stops it
    const glm::vec3 p = body.pivot + rotate_by(q, o);
    const BlockPos at{base::floor_to<int32_t>(p.x), base::floor_to<int32_t>(p.y - 0.45f),
                      base::floor_to<int32_t>(p.z)};
    return !passable(world::block_at(world, at));
}

std::vector<std::pair<glm::vec3, uint8_t>> falling_tree_yield(const ToppleBody& body, const glm::vec4& q) {
    std::vector<std::pair<glm::vec3, uint8_t>> out;
    for (size_t i = 0; i < body.blocks.size(); ++i) {
        const ToppleBlock& b = body.blocks[i];
        if (is_wood(static_cast<Block>(b.block)) || i % 5 == 0)
            out.emplace_back(body.pivot + rotate_by(q, b.offset), b.block);
    }
    return out;
}

void advance_toppling(std::vector<ToppleBody>& toppling, std::vector<LooseBlock>& loose_blocks,
                      EffectsState& effects, std::vector<audio::SoundCue>& sounds, float clock,
                      const world::World& world) {
    struct Impact {
        glm::vec3 point;
        float speed;
        bool first;
    };
    std::vector<Impact> impacts;
    std::vector<size_t> marked;
    auto& list = toppling;
    for (size_t i = 0; i < list.size(); ++i) {
        ToppleBody& b = list[i];
        if (b.landed) {
            b.landed_time += kTick;
            if (b.landed_time >= 1.2f) marked.push_back(i);
            continue;
        }
        const float before = b.angle;
        b.angular_speed += b.push * std::sin(b.angle + 0.035f) / 60.0f;
        b.angle += b.angular_speed / 60.0f;
        if (b.angle < kRestAngle) {
            const glm::vec4 q = turn_about(b.axis, b.angle);
            bool hit = false;
            for (const ToppleBlock& block : b.blocks)
                if (body_point_block(b, q, world, block)) {
                    hit = true;
                    break;
                }
            if (!hit) continue;
        }
        b.angle = std::min(before, kRestAngle);
        const glm::vec4 q = turn_about(b.axis, b.angle);
        glm::vec3 far = b.pivot;
        float far2 = -1.0f;
        for (const ToppleBlock& block : b.blocks) {
            const float d2 = block.offset.x * block.offset.x + block.offset.y * block.offset.y +
                             block.offset.z * block.offset.z;
            if (d2 > far2) {
                far2 = d2;
                far = b.pivot + rotate_by(q, block.offset);
            }
        }
        impacts.push_back({0.45f * b.pivot + 0.55f * far, std::fabs(b.angular_speed), b.bounces == 0});
        if (b.angular_speed > 1.0f && b.bounces < 2) {
            b.angular_speed *= -0.24f;
            ++b.bounces;
        } else {
            b.angular_speed = 0.0f;
            b.landed = 1;
            b.landed_time = 0.0f;
        }
    }
    for (const Impact& e : impacts) {
        const float v = std::min(1.0f, 0.35f + 0.25f * e.speed);
        queue_sound_at(sounds, e.first ? "break_wood" : "break_foliage", e.point, v, 0.55f);
        if (e.first) queue_sound_at(sounds, "tree_crash", e.point, 0.9f * v, 1.05f);
        queue_sound_at(sounds, "break_foliage", e.point, 0.8f * v, 0.8f);
        const uint64_t seed = float_bits(e.point.x) ^ (float_bits(e.point.z) * 128);
        spawn_debris_burst(effects, e.point, seed, {0.3f, 0.25f, 0.15f, 1.0f}, e.first ? 14 : 6);
    }
    BreakUp out{loose_blocks, effects, sounds, clock};
    for (size_t k = marked.size(); k-- > 0;) {
        const ToppleBody body = std::move(list[marked[k]]);
        list[marked[k]] = std::move(list.back());
        list.pop_back();
        break_up(out, world, body);
    }
}

}  // namespace mf::game
