#include "game/avatar/condition/on_foot.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <string_view>

#include "game/avatar/avatar.h"
#include "game/avatar/avatar_state.h"
#include "game/avatar/condition/body_harm.h"
#include "game/core/events.h"
#include "game/core/input.h"
#include "game/core/player.h"
#include "game/core/sight/world_probes.h"
#include "game/records/text.h"
#include "game/records/tick_step.h"
#include "world/core/terrain_hash.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr uint64_t kLcgMul = 6364136223846793005ull;
constexpr uint64_t kLcgAdd = 1442695040888963407ull;
constexpr std::array<uint8_t, 5> kPrompts{0, 1, 2, 3, 4};

uint8_t draw_prompt(uint64_t state) {
    return kPrompts[(state >> 33) % kPrompts.size()];
}

// A new struggle prompt, never the old one.
void next_prompt(AvatarState& avatar) {
    QuicksandCapture& q = avatar.quicksand;
    const uint8_t old = q.prompt;
    do {
        avatar.struggle_state = avatar.struggle_state * kLcgMul + kLcgAdd;
        q.prompt = draw_prompt(avatar.struggle_state);
    } while (q.prompt == old);
    q.prompt_time = 0.0f;
}

}  // namespace

void catch_in_quicksand(Player& player, AvatarState& avatar, Events& events, float clock,
                        const world::World& world) {
    QuicksandCapture& q = avatar.quicksand;
    if (q.state != 2 || player.flying || avatar.hang || !player.grounded || avatar.quicksand_cooldown != 0.0f)
        return;
    const glm::vec3 p = player.position;
    const world::Block below = world::block_at(
        world, {static_cast<int32_t>(std::floor(p.x)), static_cast<int32_t>(std::floor(p.y - 0.06f)),
                static_cast<int32_t>(std::floor(p.z))});
    if (below != world::Block::Quicksand) return;
    const uint64_t bits = std::bit_cast<uint32_t>(clock);
    avatar.struggle_state = ((bits * 128 + 1) ^ avatar.struggle_state) * kLcgMul + kLcgAdd;
    q = QuicksandCapture{};
    q.state = 0;
    q.prompt = draw_prompt(avatar.struggle_state);
    push_sound_at(events, "quicksand_suck", p, 0.8f, 1.0f);
    push_chat_line(events, translate_key("chat.quicksand.caught"));
    q.anchor = p;
    q.surface = std::floor(p.y - 0.06f) + 1.0f;
    q.suck_timer = 2.2f;
}

namespace {

void struggle(Player& player, AvatarState& avatar, Events& events, const world::World& world,
              FrameInput& input, const BodyHarm& harm) {
    QuicksandCapture& q = avatar.quicksand;
    player.velocity = glm::vec3(0.0f);
    avatar.gait_weight *= 0.8f;
    avatar.speed *= 0.8f;
    avatar.air_weight = 0.0f;
    player.crouched = 0;
    player.grounded = 1;
    player.submerged = 0;
    player.head_under = 0;
    avatar.swim_weight *= 0.85f;
    q.pull *= 0.93f;
    q.stuck_time += kTick;
    const bool normal = player.mode == GameMode::Normal;
    if (q.state == 0) {
        count_down(avatar.exhausted_notice);
        q.depth += 0.00089444447f;
        const glm::vec3 eye = view_bob_offset(player);
        const bool key = input.struggle_key != 255 && q.stuck_time > 0.9f;
        if (key && input.struggle_key == q.prompt) {
            if (normal && player.stamina + 0.0001f < 0.14f) {
                push_sound_at(events, "quicksand_strain", eye, 1.0f, 1.0f);
                q.pull = -0.45f;
                if (avatar.exhausted_notice == 0.0f) {
                    push_chat_line(events, translate_key("chat.quicksand.exhausted"));
                    avatar.exhausted_notice = 4.0f;
                }
            } else {
                if (normal) {
                    player.stamina = std::max(0.0f, player.stamina - 0.14f);
                    player.stamina_pause = 0.55f;
                }
                q.pull = 1.0f;
                q.presses += 1;
                q.progress = std::min(1.0f, q.progress + 0.125f);
                q.depth = std::max(0.0f, q.depth - 0.16f);
                push_sound_at(events, "quicksand_pull", player.position + glm::vec3(0.0f, 0.4f, 0.0f), 0.7f,
                              0.95f + 0.04f * static_cast<float>(q.presses));
                next_prompt(avatar);
            }
        } else if (key) {
            if (normal) {
                player.stamina -= std::min(player.stamina, 0.07f);
                player.stamina_pause = 0.55f;
            }
            push_sound_at(events, "quicksand_miss", eye, 0.55f, 1.0f);
            push_sound_at(events, "quicksand_sink", player.position, 0.6f, 1.0f);
            q.pull = -1.0f;
            q.depth += 0.14f;
            q.progress = std::max(0.0f, q.progress - 0.0625f);
            next_prompt(avatar);
        } else {
            q.prompt_time += kTick;
            if (q.prompt_time > 1.35f) {
                push_sound_at(events, "quicksand_sink", player.position, 0.45f, 1.05f);
                next_prompt(avatar);
                q.pull = -0.6f;
            }
        }
        q.depth = std::min(q.depth, 2.6f);
        q.suck_timer -= kTick;
        if (q.suck_timer <= 0.0f) {
            q.suck_timer = 2.6f;
            push_sound_at(events, "quicksand_suck", player.position + glm::vec3(0.0f, 0.2f, 0.0f),
                          std::clamp(0.45f + 0.2f * std::min(q.depth / 1.61f, 1.0f), 0.0f, 2.0f), 0.92f);
        }
        player.position = {q.anchor.x, q.surface - q.depth, q.anchor.z};
        player.eye_height += (1.61f - player.eye_height) * 0.26f;
        if (q.depth >= 1.61f) {
            if (!q.gasped) {
                push_sound_at(events, "quicksand_gasp", view_bob_offset(player), 0.75f, 1.0f);
                q.gasped = 1;
            }
            if (normal) avatar.breath = std::max(0.0f, avatar.breath - 0.02666667f);
            if (avatar.breath == 0.0f && avatar.hurt_cooldown == 0.0f) {
                push_sound_at(events, "quicksand_choke", view_bob_offset(player), 0.7f, 1.0f);
                harm.hurt(0.1f, glm::vec3(0.0f));
                if (player.health == 0.0f) {
                    q.state = 2;
                    if (avatar.fallen) {
                        avatar.fallen->cause = FallCause::Quicksand;
                        avatar.fallen->style = FallStyle::Drowned;
                    }
                    avatar.sunk_body = SunkBody{q.anchor, player.yaw, 0, 0, 0};
                }
            }
        } else if (q.gasped && q.depth < 1.41f) {
            push_sound_at(events, "quicksand_gasp", view_bob_offset(player), 0.6f, 1.1f);
            q.gasped = 0;
        }
        if (q.depth < 1.61f) avatar.breath = std::min(10.0f, avatar.breath + 0.043333333f);
        if (q.state == 0 && q.progress >= 1.0f) {
            q.escape_target = find_escape_spot(world, q.anchor, q.anchor.y).value_or(q.anchor);
            push_sound_at(events, "quicksand_escape", player.position + glm::vec3(0.0f, 0.8f, 0.0f), 0.8f,
                          1.0f);
            push_chat_line(events, translate_key("chat.quicksand.freed"));
            q.state = 1;
            q.escape_time = 0.0f;
            q.escape_start = player.position;
        }
    }
    input.attack_held = 0;
    input.place_key = 0;
    input.pick_key = 0;
}

void escape(Player& player, AvatarState& avatar) {
    QuicksandCapture& q = avatar.quicksand;
    if (q.state != 1) return;
    q.escape_time += kTick;
    const float s = world::smooth01(std::min(q.escape_time / 0.6f, 1.0f));
    player.position = q.escape_start + (q.escape_target - q.escape_start) * s +
                      glm::vec3(0.0f, 1.2f * s * (1.0f - s), 0.0f);
    player.eye_height += (1.61f - player.eye_height) * 0.2f;
    if (q.escape_time >= 0.6f) {
        player.position = q.escape_target;
        q.state = 2;
        avatar.quicksand_cooldown = 1.6f;
        avatar.land_timer = 0.15f;
    }
}

void prickly_plants(Player& player, AvatarState& avatar, const world::World& world, const BodyHarm& harm) {
    if (player.mode != GameMode::Normal || !(player.health > 0.0f) || avatar.hurt_cooldown != 0.0f ||
        player.flying)
        return;
    const glm::vec3 p = player.position;
    const auto plant = prickly_plant_in_box(world, {p.x - 0.3f, p.y + 0.05f, p.z - 0.3f},
                                            {p.x + 0.3f, p.y + 1.7f, p.z + 0.3f});
    if (!plant) return;
    glm::vec2 d{p.x - plant->x, p.z - plant->z};
    const float len = glm::length(d);
    d = len > 0.0f ? d / len : glm::vec2(1.0f, 0.0f);
    player.velocity += glm::vec3(2.2f * d.x, 0.6f, 2.2f * d.y);
    harm.hurt(0.06f, glm::vec3(d.x, 0.0f, d.y));
}

}  // namespace

void on_foot_timers(Player& player, AvatarState& avatar, bool guarding, const world::World& world) {
    for (float* timer :
         {&avatar.hurt_cooldown, &avatar.burn_flash, &player.stamina_pause, &avatar.land_timer,
          &avatar.quicksand_cooldown, &avatar.hurt_timer, &avatar.hurt_flash, &avatar.reward_flash})
        count_down(*timer);
    if (player.stamina_pause == 0.0f)
        player.stamina = std::min(
            1.0f, player.stamina +
                      stamina_regen_rate(std::hypot(player.velocity.x, player.velocity.z), guarding) / 60.0f);
    avatar.use_gesture_time += kTick;
    if (avatar.use_gesture_time > 1.2f) avatar.use_gesture = 0;
    // Marsh water: the biome classes of the column arrive with the island climate; until then no
    // column counts as marsh.
    if (player.head_under && world.kind() == world::WorldKind::Biomes) avatar.in_marsh_water = 0;
}

void quicksand_and_plants(Player& player, AvatarState& avatar, Events& events, const world::World& world,
                          FrameInput& input, const BodyHarm& harm) {
    if (avatar.quicksand.state == 0 || avatar.quicksand.state == 1)
        struggle(player, avatar, events, world, input, harm);
    escape(player, avatar);
    prickly_plants(player, avatar, world, harm);
}

}  // namespace mf::game
