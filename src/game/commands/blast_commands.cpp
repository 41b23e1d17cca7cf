#include "game/commands/blast_commands.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/num.h"
#include "game/core/cells.h"
#include "game/core/player.h"
#include "game/destruction/blast.h"
#include "game/destruction/destruction.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr int kLookSamples = 599;
constexpr float kLookStep = 0.1f;

glm::vec3 forward_of(const Player& player) {
    const float yaw = player.yaw, pitch = player.pitch;
    return {std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch)};
}

DestructionAnswer dreamer_only() {
    return {"chat.destruction.dreamer_only", {}};
}

}  // namespace

std::optional<LookHit> look_ray_hit(const Player& player, glm::vec3 eye, const world::World& world) {
    const glm::vec3 f = forward_of(player);
    const float inverse = 1.0f / glm::length(f);
    const glm::vec3 d = std::isfinite(inverse) && inverse > 0.0f ? f * inverse : glm::vec3(0.0f, 0.0f, -1.0f);
    world::BlockPos previous = cell_holding(eye);
    for (int i = 1; i <= kLookSamples; ++i) {
        const glm::vec3 p = eye + d * (kLookStep * static_cast<float>(i));
        const world::BlockPos c = cell_holding(p);
        if (c == previous) continue;
        if (world::is_solid(world::block_at(world, c))) {
            const glm::ivec3 q{previous.x - c.x, previous.y - c.y, previous.z - c.z};
            const int sum = std::abs(q.x) + std::abs(q.y) + std::abs(q.z);
            const bool face = sum == 1;
            return LookHit{p, face ? glm::vec3(q) : -d};
        }
        previous = c;
    }
    return std::nullopt;
}

BlastCommand ram_command(DestructionState& destruction, const Player& player, glm::vec3 eye,
                         world::World& world, float mass, float speed) {
    if (player.mode != GameMode::Dreamer) return {dreamer_only()};
    const auto hit = look_ray_hit(player, eye, world);
    if (!hit) return {{"chat.destruction.no_wall", {}}};
    const float m = std::min(std::max(mass, 50.0f), 200000.0f);
    const float v = std::min(std::max(speed, 0.5f), 120.0f);
    const float width = std::cbrt(m / 1500.0f) * 1.1f;
    const float energy = 0.5f * std::max(m, 0.0f) * v * v;
    const RamResult r =
        ram_blocks(destruction, world, hit->point, hit->normal, energy, width, RamKind::Command);
    const float after =
        r.resisting >= 0.5f
            ? 0.0f
            : std::min((1.0f - r.resisting) * std::sqrt(2.0f * std::max(energy - r.spent, 0.0f) / m),
                       std::abs(v));
    return {{"chat.destruction.ram",
             {{"mass", fmt::format("{:.0f}", m)},
              {"speed", fmt::format("{:.0f}", v)},
              {"blocks", fmt::format("{}", r.broken)},
              {"after", fmt::format("{:.1f}", after)}}},
            true};
}

BlastCommand boom_command(DestructionState& destruction, const Player& player, glm::vec3 eye,
                          world::World& world, float energy_kj) {
    if (player.mode != GameMode::Dreamer) return {dreamer_only()};
    const float q = std::min(std::max(energy_kj, 1.0f), 50000.0f) * 1000.0f;
    const auto hit = look_ray_hit(player, eye, world);
    const glm::vec3 centre = hit ? hit->point : eye + 8.0f * forward_of(player);
    const RamResult r = explode_blocks(destruction, world, centre, q, true);
    return {{"chat.destruction.boom",
             {{"energy", fmt::format("{:.0f}", energy_kj)}, {"blocks", fmt::format("{}", r.broken)}}},
            true};
}

}  // namespace mf::game
