#include "game/commands/blast_commands.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/num.h"
#include "game/actions/block_items.h"
#include "game/actions/loose_blocks.h"
#include "game/actions/placing.h"
#include "game/avatar/avatar.h"
#include "game/destruction/blast.h"
#include "game/destruction/debris.h"
#include "game/destruction/destruction.h"
#include "game/game.h"
#include "game/records/tick_step.h"
#include "game/weapons/gun_effects.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr int kLookSamples = 599;
constexpr float kLookStep = 0.1f;

world::BlockPos cell_at(glm::vec3 p) {
    return {base::floor_to<int32_t>(p.x), base::floor_to<int32_t>(p.y), base::floor_to<int32_t>(p.z)};
}

glm::vec3 forward_of(const Game& game) {
    const float yaw = game.player.yaw, pitch = game.player.pitch;
    return {std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch)};
}

DestructionAnswer dreamer_only() {
    return {"chat.destruction.dreamer_only", {}};
}

}  // namespace

std::optional<LookHit> look_ray_hit(const Game& game, const world::World& world) {
    const glm::vec3 eye = view_bob_offset(game.player);
    const glm::vec3 f = forward_of(game);
    const float inverse = 1.0f / glm::length(f);
    const glm::vec3 d = std::isfinite(inverse) && inverse > 0.0f ? f * inverse : glm::vec3(0.0f, 0.0f, -1.0f);
    world::BlockPos previous = cell_at(eye);
    for (int i = 1; i < kLookSamples; ++i) {
        const glm::vec3 p = eye + d * (kLookStep * static_cast<float>(i));
        const world::BlockPos c = cell_at(p);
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

DestructionAnswer ram_command(Game& game, world::World& world, float mass, float speed) {
    if (game.player.mode != GameMode::Dreamer) return dreamer_only();
    const auto hit = look_ray_hit(game, world);
    if (!hit) return {"chat.destruction.no_wall", {}};
    const float m = std::min(std::max(mass, 50.0f), 200000.0f);
    const float v = std::min(std::max(speed, 0.5f), 120.0f);
    const float width = std::cbrt(m / 1500.0f) * 1.1f;
    const float energy = 0.5f * std::max(m, 0.0f) * v * v;
    const RamResult r =
        ram_blocks(game.destruction, world, hit->point, hit->normal, energy, width, RamKind::Command);
    apply_queued_damage(game);
    const float after =
        r.resisting >= 0.5f
            ? 0.0f
            : std::min((1.0f - r.resisting) * std::sqrt(2.0f * std::max(energy - r.spent, 0.0f) / m),
                       std::abs(v));
    return {"chat.destruction.ram",
            {{"mass", fmt::format("{:.0f}", m)},
             {"speed", fmt::format("{:.0f}", v)},
             {"blocks", fmt::format("{}", r.broken)},
             {"after", fmt::format("{:.1f}", after)}}};
}

DestructionAnswer boom_command(Game& game, world::World& world, float energy_kj) {
    if (game.player.mode != GameMode::Dreamer) return dreamer_only();
    const float q = std::min(std::max(energy_kj, 1.0f), 50000.0f) * 1000.0f;
    const auto hit = look_ray_hit(game, world);
    const glm::vec3 centre = hit ? hit->point : view_bob_offset(game.player) + 8.0f * forward_of(game);
    const RamResult r = explode_blocks(game.destruction, world, centre, q, true);
    apply_queued_damage(game);
    return {"chat.destruction.boom",
            {{"energy", fmt::format("{:.0f}", energy_kj)}, {"blocks", fmt::format("{}", r.broken)}}};
}

void destruction_tick(Game& game, world::World& world) {
    // The player's body shoves the rubble it stands in: hips, then chest.
    if (game.player.health > 0.0f) {
        const glm::vec3 feet = game.player.position;
        std::vector<RubblePiece>& rubble = game.destruction.rubble;
        push_debris_pieces(rubble, feet + glm::vec3(0.0f, 0.45f, 0.0f), 0.4f, game.player.velocity);
        push_debris_pieces(rubble, feet + glm::vec3(0.0f, 1.25f, 0.0f), 0.35f, game.player.velocity);
    }
    // Blast smoke drifts with the same wind as the shots' smoke.
    game.destruction.effects.wind = gun_effects_wind(world::world_wave_strength(world), game.clock);
    advance_destruction(game.destruction, world, kTick);
    apply_queued_damage(game);
}

void apply_queued_damage(Game& game) {
    DestructionState& state = game.destruction;
    for (const SoundRequest& s : std::exchange(state.sounds, {}))
        push_sound_at(game.events, s.name, s.position, s.volume, s.pitch);
    for (const ClearedCell& c : std::exchange(state.cleared, {})) {
        if (static_cast<uint8_t>(c.block) == 0xFF) break;
        const std::array<int32_t, 3> cell{c.x, c.y, c.z};
        if (c.block == world::Block::Workbench)
            std::erase_if(game.items.workbenches, [&](const Workbench& w) { return w.cell == cell; });
        else if (c.block == world::Block::Furnace)
            remove_furnace_at(game, cell);
    }
    const auto drops = std::exchange(state.drops, {});
    if (game.player.mode == GameMode::Normal) {
        for (const RubbleDrop& d : drops) {
            if (static_cast<uint8_t>(d.block) == 0xFF) break;
            if (item_for_block(d.block) == kEmptyCell) continue;
            LooseBlock piece;
            piece.position = d.position;
            piece.amount = 1;
            piece.block = static_cast<uint8_t>(d.block);
            float heading = std::fmod(3.3f * d.position.z + 7.1f * d.position.x, base::kTwoPi);
            if (heading < 0.0f) heading += base::kTwoPi;
            piece.spin = heading;
            add_loose_block(game.hands.loose_blocks, piece);
        }
    }
    for (const CrushZone& zone : std::exchange(state.crush_zones, {})) {
        if (game.player.mode != GameMode::Normal || !(game.player.health > 0.0f)) continue;
        const glm::vec3 chest = game.player.position + glm::vec3(0.0f, 0.9f, 0.0f);
        if (chest.y < zone.centre.y - 0.5f || !(glm::length(chest - zone.centre) < zone.radius + 0.6f))
            continue;
        hurt_player(game, std::clamp(zone.energy / 60000.0f, 0.1f, 1.0f), game.player.velocity);
    }
}

}  // namespace mf::game
