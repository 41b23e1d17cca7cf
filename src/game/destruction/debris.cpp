#include "game/destruction/debris.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/num.h"
#include "game/core/cells.h"
#include "game/core/player.h"
#include "game/core/sight/world_probes.h"
#include "game/destruction/turns.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr float kGravity = 9.81f;
constexpr float kBounce = 0.22f;
constexpr float kRestBeforeDrop = 2.5f;
constexpr float kFadeSeconds = 1.2f;
constexpr float kMaxAge = 15.0f;
constexpr float kSettleTime = 0.35f;
constexpr size_t kImpactSounds = 3;
constexpr float kBoxShrink = 0.92f;

struct GridKey {
    int32_t x, y, z;
    friend bool operator==(const GridKey&, const GridKey&) = default;
    template <typename H>
    friend H AbslHashValue(H h, const GridKey& k) {
        return H::combine(std::move(h), k.x, k.y, k.z);
    }
};

}  // namespace

RubblePiece make_rubble_piece(glm::vec3 position, glm::vec3 velocity, float half_size, world::Block block,
                              uint64_t seed) {
    RubblePiece p;
    const DestructionDraw turn = destruction_hash(seed);
    p.orientation = quat_from_euler(
        {3.0f * turn.signed_value(0), 3.0f * turn.signed_value(1), 3.0f * turn.signed_value(2)});
    const DestructionDraw spin = destruction_hash(seed ^ 0x9E37);
    p.spin = 9.0f * glm::vec3(spin.signed_value(0), spin.signed_value(1), spin.signed_value(2));
    p.position = position;
    p.velocity = velocity;
    p.half_size = std::clamp(half_size, 0.05f, 0.5f);
    p.block = block;
    return p;
}

size_t push_debris_pieces(std::vector<RubblePiece>& pieces, glm::vec3 centre, float radius,
                          glm::vec3 pusher_velocity) {
    size_t pushed = 0;
    for (RubblePiece& p : pieces) {
        const glm::vec3 d = p.position - centre;
        const float reach = radius + p.half_size;
        const float dist2 = glm::dot(d, d);
        if (!(dist2 < reach * reach)) continue;
        const float dist = std::sqrt(dist2);
        // A piece at the very centre leaves upwards.
        const glm::vec3 n = dist > 1e-6f ? d / dist : glm::vec3(0.0f, 1.0f, 0.0f);
        p.position = centre + n * reach;
        const float into = glm::dot(pusher_velocity, n);
        const float own = glm::dot(p.velocity, n);
        if (into > own) {
            p.velocity += (1.15f * into - own) * n;
            p.velocity.y += 0.25f * std::min(into, 3.0f);
        }
        p.resting = 0;
        p.rest_timer = 0.0f;
        ++pushed;
    }
    return pushed;
}

void shove_rubble(std::vector<RubblePiece>& rubble, const Player& player) {
    if (!(player.health > 0.0f)) return;
    const glm::vec3 feet = player.position;
    push_debris_pieces(rubble, feet + glm::vec3(0.0f, 0.45f, 0.0f), 0.4f, player.velocity);
    push_debris_pieces(rubble, feet + glm::vec3(0.0f, 1.25f, 0.0f), 0.35f, player.velocity);
}

void push_rubble(std::vector<RubblePiece>& rubble, const RubblePiece& piece) {
    if (rubble.size() >= kMaxRubble) {
        auto it =
            std::find_if(rubble.begin(), rubble.end(), [](const RubblePiece& r) { return r.resting != 0; });
        if (it == rubble.end()) it = rubble.begin();
        *it = rubble.back();
        rubble.pop_back();
    }
    rubble.push_back(piece);
}

bool rubble_box_hits_solid(const world::World& world, glm::vec3 c, float half) {
    const float h = half * kBoxShrink;
    return cells_hit_solid(world, c - h, c + h);
}

float step_rubble_piece(const world::World& world, RubblePiece& p, float dt) {
    p.age += dt;
    if (p.expiring) p.fade += dt;
    if (p.resting) {
        p.rest_time += dt;
        const float phase = 2.0f * p.age - std::floor(2.0f * p.age);
        if (phase < 2.0f * dt) {
            const glm::vec3 under{p.position.x, p.position.y - (0.06f + p.half_size), p.position.z};
            if (!rubble_box_hits_solid(world, under, 0.6f * p.half_size)) {
                p.resting = 0;
                p.rest_timer = 0.0f;
            }
        }
        return 0.0f;
    }
    const float r = 1.0f - 0.05f * dt;
    p.velocity.x *= r;
    p.velocity.y = r * (p.velocity.y - kGravity * dt);
    p.velocity.z *= r;
    const float hs = p.half_size;
    if (rubble_box_hits_solid(world, p.position, hs)) {
        p.position.y = std::floor(p.position.y - hs) + 1.0f + hs + 0.002f;
        p.velocity.y = std::max(p.velocity.y, 0.0f);
    }
    float impact = 0.0f;
    bool landed = false;
    auto bounce = [](float v) { return std::abs(v) > 1.2f ? -kBounce * v : 0.0f; };
    if (rubble_box_hits_solid(world, {p.position.x, p.position.y + p.velocity.y * dt, p.position.z}, hs)) {
        if (p.velocity.y < 0.0f) {
            const float b = p.position.y - hs;
            const float c = std::floor(b - 0.01f);
            // Settled where the (92 %) collision cube meets the block top: settled at the full
            // half-size, the cube would hover clear of the block and fall again every few ticks,
            // and a piece larger than about 0.1 would never come to rest.
            if (b + 0.02f >= c + 1.0f) p.position.y = c + 1.0f + kBoxShrink * hs + 0.001f;
            landed = true;
        }
        impact = std::abs(p.velocity.y);
        p.velocity.y = bounce(p.velocity.y);
    } else {
        p.position.y += p.velocity.y * dt;
    }
    if (rubble_box_hits_solid(world, {p.position.x + p.velocity.x * dt, p.position.y, p.position.z}, hs)) {
        impact = std::max(impact, std::abs(p.velocity.x));
        p.velocity.x = bounce(p.velocity.x);
    } else {
        p.position.x += p.velocity.x * dt;
    }
    if (rubble_box_hits_solid(world, {p.position.x, p.position.y, p.position.z + p.velocity.z * dt}, hs)) {
        impact = std::max(impact, std::abs(p.velocity.z));
        p.velocity.z = bounce(p.velocity.z);
    } else {
        p.position.z += p.velocity.z * dt;
    }
    if (landed) {
        p.velocity.x *= 0.78f;
        p.velocity.z *= 0.78f;
        p.spin *= 0.6f;
        p.orientation = slerp_quat(p.orientation, heading_only(p.orientation), 0.25f);
    } else {
        p.spin *= 1.0f - 0.3f * dt;
    }
    p.orientation = turn_by_spin(p.orientation, p.spin, dt);
    const float speed2 = glm::dot(p.velocity, p.velocity);
    if (speed2 < (landed ? 0.09f : 0.03f)) {
        p.rest_timer += dt;
        if (p.rest_timer > kSettleTime) {
            p.resting = 1;
            p.velocity = glm::vec3(0.0f);
            p.spin = glm::vec3(0.0f);
            p.orientation = heading_only(p.orientation);
        }
    } else {
        p.rest_timer = 0.0f;
    }
    if (!finite_vec(p.position) || !finite_vec(p.velocity) || !finite_vec(p.spin) ||
        !finite_quat(p.orientation)) {
        p.position = {0.0f, -1000.0f, 0.0f};
        p.velocity = glm::vec3(0.0f);
        p.spin = glm::vec3(0.0f);
        p.orientation = kIdentityQuat;
    }
    return impact;
}

void collide_rubble_pieces(std::vector<RubblePiece>& pieces) {
    absl::flat_hash_map<GridKey, std::vector<uint16_t>> grid;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const RubblePiece& p = pieces[i];
        if (p.expiring) continue;
        grid[{block_cell(p.position.x), block_cell(p.position.y), block_cell(p.position.z)}].push_back(
            static_cast<uint16_t>(i));
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].resting || pieces[i].expiring) continue;
        const GridKey home{block_cell(pieces[i].position.x), block_cell(pieces[i].position.y),
                           block_cell(pieces[i].position.z)};
        for (int32_t gy = -1; gy <= 1; ++gy)
            for (int32_t gz = -1; gz <= 1; ++gz)
                for (int32_t gx = -1; gx <= 1; ++gx) {
                    const auto found = grid.find(GridKey{home.x + gx, home.y + gy, home.z + gz});
                    if (found == grid.end()) continue;
                    for (const uint16_t j : found->second) {
                        if (j == i) continue;
                        RubblePiece& a = pieces[i];
                        RubblePiece& b = pieces[j];
                        const glm::vec3 d = a.position - b.position;
                        const float reach = a.half_size + b.half_size;
                        const float d2 = glm::dot(d, d);
                        if (!(d2 < reach * reach) || d2 < 1e-8f) continue;
                        const float len = std::sqrt(d2);
                        const glm::vec3 n = d / len;
                        const float overlap = (reach - len) / 2.0f;
                        a.position += overlap * n;
                        const float u = glm::dot(a.velocity - b.velocity, n);
                        if (u < 0.0f) a.velocity += -0.6f * u * n;
                        if (!b.resting) {
                            b.position -= overlap * n;
                            if (u < 0.0f) b.velocity += 0.6f * u * n;
                        }
                    }
                }
    }
}

void step_rubble(DestructionState& state, const world::World& world, float dt) {
    struct Impact {
        glm::vec3 at;
        float speed;
    };
    std::vector<Impact> impacts;
    for (RubblePiece& p : state.rubble) {
        const float impact = step_rubble_piece(world, p, dt);
        if (impact > 4.0f && impacts.size() < kImpactSounds) impacts.push_back({p.position, impact});
    }
    for (const Impact& i : impacts) {
        const float x = 7.3f * i.at.x;
        state.sounds.push_back({"destr_rubble", i.at, std::min(i.speed / 14.0f, 0.7f),
                                0.9f + 0.3f * std::abs(x - std::trunc(x))});
    }
    collide_rubble_pieces(state.rubble);
    for (RubblePiece& p : state.rubble) {
        if (p.resting && p.rest_time >= kRestBeforeDrop && !p.expiring) {
            if (p.becomes_drop) {
                state.drops.push_back({p.block, p.position});
                p.fade = kFadeSeconds;
            } else {
                p.fade = 0.0f;
            }
            p.expiring = 1;
        }
        if (p.position.y < -90.0f || p.age > kMaxAge) {
            p.expiring = 1;
            p.fade = kFadeSeconds;
        }
    }
    std::erase_if(state.rubble, [](const RubblePiece& p) { return p.expiring && p.fade >= kFadeSeconds; });
}

}  // namespace mf::game
