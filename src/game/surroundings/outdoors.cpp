// The tick's outdoor stages: lamp sounds, the weather on the player and on placed torches, and
// the wheat fields.
#include "game/surroundings/outdoors.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/hash.h"
#include "base/num.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/records/headings.h"
#include "game/records/text.h"
#include "game/records/tick_step.h"
#include "game/surroundings/surroundings_state.h"
#include "sky/weather.h"
#include "world/core/terrain_hash.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using world::Block;
using world::BlockPos;

constexpr float kDryPerTick = 0.00013888889f;  // 1/120 a second

// The lamps' 32-bit hash, as a unit value.
float lamp_unit(uint32_t s) {
    return static_cast<float>(base::mix32(s) & 0xffff) / 65535.0f;
}

uint32_t lamp_seed(int32_t x, int32_t y, int32_t z) {
    return (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u) ^
           (static_cast<uint32_t>(z) * 83492791u);
}

bool is_lamp(Block b) {
    return b == Block::Lantern || b == Block::Torch;
}

// Whether a cell keeps the rain off: solid blocks but leaves, and water.
bool shelters(Block b) {
    return (world::is_solid(b) && b != Block::Leaves && b != Block::GoldLeaves) || b == Block::Water;
}

// Whether some sheltering cell lies among the `count` cells above `c`.
bool roofed(const world::World& world, const BlockPos& c, int32_t count) {
    for (int32_t dy = 1; dy <= count; ++dy)
        if (shelters(world::block_at(world, {c.x, c.y + dy, c.z}))) return true;
    return false;
}

bool is_wheat(Block b) {
    return b == Block::WheatSprout || b == Block::WheatGreen || b == Block::WheatRipe;
}

// The growth roll of a crop cell in the two-second step s: a unit value from the cell and s.
float growth_roll(uint64_t s, const BlockPos& c) {
    const uint64_t h = s * 0xbf58476d1ce4e5b9ull ^ world::widen(c.x) * 0x9e3779b97f4a7c15ull ^
                       world::widen(c.y) * 0xc4ceb9fe1a85ec53ull ^ world::widen(c.z) * 0x517cc1b727220a95ull;
    const uint64_t m = (h ^ (h >> 31)) * 0x94d049bb133111ebull;
    return static_cast<float>(m >> 40) * 5.9604645e-8f;
}

}  // namespace

void advance_lamp_sounds(SurroundingsState& state, glm::vec3 feet, float clock, bool torch_in_hand,
                         Events& events, const world::World& world) {
    const float t = clock;
    state.lamp_rescan -= kTick;
    if (state.lamp_rescan <= 0.0f) {
        state.lamp_rescan = 0.5f;
        const glm::vec3 head = feet + glm::vec3(0.0f, 1.5f, 0.0f);
        const BlockPos hc{static_cast<int32_t>(std::floor(head.x)), static_cast<int32_t>(std::floor(head.y)),
                          static_cast<int32_t>(std::floor(head.z))};
        struct Found {
            float distance;
            LampVoice voice;
        };
        std::vector<Found> found;
        for (int32_t dy = -6; dy <= 6; ++dy)
            for (int32_t dx = -12; dx <= 12; ++dx)
                for (int32_t dz = -12; dz <= 12; ++dz) {
                    const BlockPos c{hc.x + dx, hc.y + dy, hc.z + dz};
                    const Block b = world::block_at(world, c);
                    if (!is_lamp(b)) continue;
                    const float d = glm::length(glm::vec3(c.x + 0.5f, c.y + 0.5f, c.z + 0.5f) - head);
                    if (!(d < 12.0f)) continue;
                    found.push_back({d, {{c.x, c.y, c.z}, uint8_t(b == Block::Torch), 0.0f}});
                }
        std::stable_sort(found.begin(), found.end(),
                         [](const Found& a, const Found& b) { return a.distance < b.distance; });
        if (found.size() > 4) found.resize(4);
        std::vector<LampVoice> next;
        for (Found& f : found) {
            const auto kept = std::find_if(state.lamp_sounds.begin(), state.lamp_sounds.end(),
                                           [&](const LampVoice& v) { return v.cell == f.voice.cell; });
            const auto& c = f.voice.cell;
            f.voice.countdown = kept != state.lamp_sounds.end()
                                    ? kept->countdown
                                    : 0.2f + 1.6f * lamp_unit(lamp_seed(c[0], c[1], c[2]));
            next.push_back(f.voice);
        }
        state.lamp_sounds = std::move(next);
    }
    for (LampVoice& v : state.lamp_sounds) {
        v.countdown -= kTick;
        if (v.countdown > 0.0f) continue;
        const auto& c = v.cell;
        const float u = lamp_unit(lamp_seed(c[0], c[1], c[2]));
        const float phi = base::kTwoPi * u;
        const float flicker = 0.55f * std::sin(3.0f * phi + 8.3f * t) +
                              0.3f * std::sin(7.0f * phi + 13.7f * t) +
                              0.15f * std::sin(21.1f * t + 11.0f * phi);
        const float b = std::sin(1.7f * t + 5.0f * phi);
        const float level = 1.0f + 0.16f * flicker + 0.1f * b * b * b;
        if (v.is_torch) {
            const auto step = static_cast<int32_t>(std::floor(7.0f * t));
            v.countdown = 1.7f + 1.1f * lamp_unit(lamp_seed(c[0] + step, c[1], c[2]));
            push_sound_at(events, "torch_crackle", glm::vec3(c[0] + 0.5f, c[1] + 0.75f, c[2] + 0.5f),
                          0.46f * level, 0.94f + 0.12f * u);
        } else {
            const auto step = static_cast<int32_t>(std::floor(5.0f * t));
            v.countdown = 2.4f + 1.4f * lamp_unit(lamp_seed(c[0], c[1] + step, c[2]));
            push_sound_at(events, "lantern_flutter", glm::vec3(c[0] + 0.5f, c[1] + 0.45f, c[2] + 0.5f),
                          0.3f * level, 0.96f + 0.08f * u);
        }
    }
    state.torch_countdown -= kTick;
    if (state.torch_countdown <= 0.0f && torch_in_hand) {
        const auto step = static_cast<uint32_t>(static_cast<int32_t>(std::floor(3.0f * t)));
        state.torch_countdown = 1.6f + 0.9f * lamp_unit((step * 73856093u) ^ 0x0ceb3beeu);
        push_sound_at(events, "torch_crackle", feet + glm::vec3(0.0f, 1.1f, 0.0f), 0.4f, 1.04f);
    }
}

std::optional<float> soak_player(float& wetness, float& chill, float& shiver_timer, const Player& player,
                                 glm::vec3 eye, const sky::WeatherSnapshot& weather, Events& events,
                                 const world::World& world) {
    const glm::vec3 chest = player.position + glm::vec3(0.0f, 1.7f, 0.0f);
    const BlockPos c{static_cast<int32_t>(std::floor(chest.x)), static_cast<int32_t>(std::floor(chest.y)),
                     static_cast<int32_t>(std::floor(chest.z))};
    if (player.submerged) {
        wetness = 1.0f;
    } else if (weather.rain > 0.05f) {
        if (roofed(world, c, 64))
            wetness = std::max(0.0f, wetness - kDryPerTick);
        else
            wetness = std::min(1.0f, wetness + weather.rain / 3600.0f);
    } else {
        wetness = std::max(0.0f, wetness - kDryPerTick);
    }

    const float factor = std::max(weather.cold, 0.25f * weather.storm);
    const float cold = std::max(0.0f, wetness - 0.45f) * factor;
    if (!(cold > 0.02f && !player.submerged && player.mode == GameMode::Normal)) return std::nullopt;
    const float target = std::min(0.45f, 0.9f * cold);
    if (target > chill) chill = std::min(target, chill + 0.0008333334f);
    shiver_timer -= kTick;
    if (shiver_timer <= 0.0f) {
        const float c1 = std::min(cold, 1.0f);
        push_sound_at(events, "cold_shiver", eye, std::min(2.0f, 0.35f + 0.3f * c1), 1.0f);
        shiver_timer = 5.0f - 2.5f * c1;
    }
    return std::clamp(chill, 0.0f, 1.0f);
}

std::vector<KnockedLoose> douse_torches(uint64_t& second_count, float& second_timer,
                                        float& torch_out_cooldown, glm::vec3 feet,
                                        const sky::WeatherSnapshot& weather, Events& events,
                                        world::World& world) {
    std::vector<KnockedLoose> out;
    second_timer -= kTick;
    torch_out_cooldown -= kTick;
    if (!(second_timer <= 0.0f)) return out;
    second_count += 1;
    second_timer = 1.0f;
    if (!(weather.rain > 0.2f)) return out;
    for (const world::PlacedLight& light : world::placed_lights(world)) {
        if (light.kind != 1) continue;
        const glm::vec3 centre(light.x + 0.5f, light.y + 0.5f, light.z + 0.5f);
        if (!(glm::length(centre - feet) <= 48.0f)) continue;
        const uint64_t s = world::widen(light.x) * 0x517cc1b727220a95ull ^ second_count * 0x9e3779b9ull ^
                           world::widen(light.y) * 0xc4ceb9fe1a85ec53ull ^
                           world::widen(light.z) * 0x9e3779b97f4a7c15ull;
        const uint64_t roll = base::splitmix64(s ^ 0x7e70c4ull) % 1000;
        if (!(weather.rain * 120.0f > static_cast<float>(roll))) continue;
        const BlockPos cell{light.x, light.y, light.z};
        if (world::block_at(world, cell) != Block::Torch || roofed(world, cell, 64)) continue;
        world::set_block_by_game(world, cell, Block::Air);
        out.push_back({centre, drop_spin(centre)});
        push_sound_at(events, "lava_hiss", centre, 0.35f, 1.6f);
        if (torch_out_cooldown <= 0.0f) {
            push_chat_line(events, translate_key("chat.weather.torch_out"));
            torch_out_cooldown = 20.0f;
        }
    }
    return out;
}

std::optional<float> lightning_damage(const Player& player, glm::vec3 strike) {
    const float d = glm::length(strike - (player.position + glm::vec3(0.0f, 1.0f, 0.0f)));
    if (!(d <= 4.5f) || player.mode != GameMode::Normal || !(player.health > 0.0f)) return std::nullopt;
    return std::max(0.1f, 0.45f * (1.0f - d / 4.5f));
}

void lightning_notice(Events& events) {
    push_chat_line(events, translate_key("chat.weather.struck"));
}

std::vector<KnockedLoose> grow_crops(float clock, world::World& world) {
    std::vector<KnockedLoose> out;
    if (std::floor(clock / 2.0f) == std::floor((clock - kTick) / 2.0f)) return out;
    const auto step = static_cast<uint64_t>(std::max(0.0f, std::floor(clock / 2.0f)));
    std::vector<BlockPos> crops;
    for (const world::BlockEdit& e : world.collect_edits())
        if (is_wheat(e.block)) crops.push_back(e.pos);
    for (const BlockPos& c : crops) {
        const Block b = world::block_at(world, c);
        if (world::block_at(world, {c.x, c.y - 1, c.z}) != Block::Farmland) {
            world::set_block_by_game(world, c, Block::Air);
            const glm::vec3 centre(c.x + 0.5f, c.y + 0.5f, c.z + 0.5f);
            out.push_back(
                {centre, drop_spin(centre), base::hash64(0x5eed5ull ^ world::widen(c.y), c.x, c.z)});
            continue;
        }
        if (b == Block::WheatRipe || !(growth_roll(step, c) < 0.015277778f)) continue;
        world::set_block_by_game(world, c, b == Block::WheatSprout ? Block::WheatGreen : Block::WheatRipe);
    }
    return out;
}

}  // namespace mf::game
