#include <algorithm>
#include <bit>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "game/actions/aim.h"
#include "game/actions/pickups.h"
#include "game/actions/world_probes.h"
#include "game/avatar/avatar.h"
#include "game/game.h"
#include "game/items/items.h"
#include "game/stages.h"
#include "game/text.h"
#include "world/core/terrain_hash.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr uint64_t kLcgMul = 6364136223846793005ull;
constexpr uint64_t kLcgAdd = 1442695040888963407ull;
constexpr std::array<uint8_t, 5> kPrompts{0, 1, 2, 3, 4};

void count_down(float& timer) {
    timer = std::max(0.0f, timer - kTick);
}

uint8_t draw_prompt(uint64_t state) {
    return kPrompts[(state >> 33) % kPrompts.size()];
}

// A new struggle prompt, never the old one.
void next_prompt(Game& game) {
    QuicksandCapture& q = game.quicksand;
    const uint8_t old = q.prompt;
    do {
        game.struggle_state = game.struggle_state * kLcgMul + kLcgAdd;
        q.prompt = draw_prompt(game.struggle_state);
    } while (q.prompt == old);
    q.prompt_time = 0.0f;
}

void catch_in_quicksand(Game& game, const world::World& world) {
    QuicksandCapture& q = game.quicksand;
    if (q.state != 2 || game.flying || game.hang || !game.grounded || game.quicksand_cooldown != 0.0f) return;
    const glm::vec3 p = game.position;
    const world::Block below = world::block_at(
        world, {static_cast<int32_t>(std::floor(p.x)), static_cast<int32_t>(std::floor(p.y - 0.06f)),
                static_cast<int32_t>(std::floor(p.z))});
    if (below != world::Block::Quicksand) return;
    const uint64_t bits = std::bit_cast<uint32_t>(game.clock);
    game.struggle_state = ((bits * 128 + 1) ^ game.struggle_state) * kLcgMul + kLcgAdd;
    q = QuicksandCapture{};
    q.state = 0;
    q.prompt = draw_prompt(game.struggle_state);
    push_sound_at(game, "quicksand_suck", p, 0.8f, 1.0f);
    push_chat_line(game, translate_key("chat.quicksand.caught"));
    q.anchor = p;
    q.surface = std::floor(p.y - 0.06f) + 1.0f;
    q.suck_timer = 2.2f;
}

void struggle(Game& game, const world::World& world, FrameInput& input) {
    QuicksandCapture& q = game.quicksand;
    game.velocity = glm::vec3(0.0f);
    game.gait_weight *= 0.8f;
    game.speed *= 0.8f;
    game.air_weight = 0.0f;
    game.crouched = 0;
    game.grounded = 1;
    game.submerged = 0;
    game.head_under = 0;
    game.swim_weight *= 0.85f;
    q.pull *= 0.93f;
    q.stuck_time += kTick;
    const bool normal = game.mode == GameMode::Normal;
    if (q.state == 0) {
        count_down(game.exhausted_notice);
        q.depth += 0.00089444447f;
        const glm::vec3 eye = view_bob_offset(game);
        const bool key = input.struggle_key != 255 && q.stuck_time > 0.9f;
        if (key && input.struggle_key == q.prompt) {
            if (normal && game.stamina + 0.0001f < 0.14f) {
                push_sound_at(game, "quicksand_strain", eye, 1.0f, 1.0f);
                q.pull = -0.45f;
                if (game.exhausted_notice == 0.0f) {
                    push_chat_line(game, translate_key("chat.quicksand.exhausted"));
                    game.exhausted_notice = 4.0f;
                }
            } else {
                if (normal) {
                    game.stamina = std::max(0.0f, game.stamina - 0.14f);
                    game.stamina_pause = 0.55f;
                }
                q.pull = 1.0f;
                q.presses += 1;
                q.progress = std::min(1.0f, q.progress + 0.125f);
                q.depth = std::max(0.0f, q.depth - 0.16f);
                push_sound_at(game, "quicksand_pull", game.position + glm::vec3(0.0f, 0.4f, 0.0f), 0.7f,
                              0.95f + 0.04f * static_cast<float>(q.presses));
                next_prompt(game);
            }
        } else if (key) {
            if (normal) {
                game.stamina -= std::min(game.stamina, 0.07f);
                game.stamina_pause = 0.55f;
            }
            push_sound_at(game, "quicksand_miss", eye, 0.55f, 1.0f);
            push_sound_at(game, "quicksand_sink", game.position, 0.6f, 1.0f);
            q.pull = -1.0f;
            q.depth += 0.14f;
            q.progress = std::max(0.0f, q.progress - 0.0625f);
            next_prompt(game);
        } else {
            q.prompt_time += kTick;
            if (q.prompt_time > 1.35f) {
                push_sound_at(game, "quicksand_sink", game.position, 0.45f, 1.05f);
                next_prompt(game);
                q.pull = -0.6f;
            }
        }
        q.depth = std::min(q.depth, 2.6f);
        q.suck_timer -= kTick;
        if (q.suck_timer <= 0.0f) {
            q.suck_timer = 2.6f;
            push_sound_at(game, "quicksand_suck", game.position + glm::vec3(0.0f, 0.2f, 0.0f),
                          std::clamp(0.45f + 0.2f * std::min(q.depth / 1.61f, 1.0f), 0.0f, 2.0f), 0.92f);
        }
        game.position = {q.anchor.x, q.surface - q.depth, q.anchor.z};
        game.eye_height += (1.61f - game.eye_height) * 0.26f;
        if (q.depth >= 1.61f) {
            if (!q.gasped) {
                push_sound_at(game, "quicksand_gasp", view_bob_offset(game), 0.75f, 1.0f);
                q.gasped = 1;
            }
            if (normal) game.breath = std::max(0.0f, game.breath - 0.02666667f);
            if (game.breath == 0.0f && game.hurt_cooldown == 0.0f) {
                push_sound_at(game, "quicksand_choke", view_bob_offset(game), 0.7f, 1.0f);
                hurt_player(game, 0.1f, glm::vec3(0.0f));
                if (game.health == 0.0f) {
                    q.state = 2;
                    if (game.fallen) {
                        game.fallen->cause = FallCause::Quicksand;
                        game.fallen->style = FallStyle::Drowned;
                    }
                    game.sunk_body = SunkBody{q.anchor, game.yaw, 0, 0, 0};
                }
            }
        } else if (q.gasped && q.depth < 1.41f) {
            push_sound_at(game, "quicksand_gasp", view_bob_offset(game), 0.6f, 1.1f);
            q.gasped = 0;
        }
        if (q.depth < 1.61f) game.breath = std::min(10.0f, game.breath + 0.043333333f);
        if (q.state == 0 && q.progress >= 1.0f) {
            q.escape_target = quicksand_exit(world, q.anchor).value_or(q.anchor);
            push_sound_at(game, "quicksand_escape", game.position + glm::vec3(0.0f, 0.8f, 0.0f), 0.8f, 1.0f);
            push_chat_line(game, translate_key("chat.quicksand.freed"));
            q.state = 1;
            q.escape_time = 0.0f;
            q.escape_start = game.position;
        }
    }
    input.attack_held = 0;
    input.place_key = 0;
    input.pick_key = 0;
}

void escape(Game& game) {
    QuicksandCapture& q = game.quicksand;
    if (q.state != 1) return;
    q.escape_time += kTick;
    const float s = world::smooth01(std::min(q.escape_time / 0.6f, 1.0f));
    game.position = q.escape_start + (q.escape_target - q.escape_start) * s +
                    glm::vec3(0.0f, 1.2f * s * (1.0f - s), 0.0f);
    game.eye_height += (1.61f - game.eye_height) * 0.2f;
    if (q.escape_time >= 0.6f) {
        game.position = q.escape_target;
        q.state = 2;
        game.quicksand_cooldown = 1.6f;
        game.land_timer = 0.15f;
    }
}

void prickly_plants(Game& game, const world::World& world) {
    if (game.mode != GameMode::Normal || !(game.health > 0.0f) || game.hurt_cooldown != 0.0f || game.flying)
        return;
    const glm::vec3 p = game.position;
    const auto plant = prickly_plant_in_box(world, {p.x - 0.3f, p.y + 0.05f, p.z - 0.3f},
                                            {p.x + 0.3f, p.y + 1.7f, p.z + 0.3f});
    if (!plant) return;
    glm::vec2 d{p.x - plant->x, p.z - plant->z};
    const float len = glm::length(d);
    d = len > 0.0f ? d / len : glm::vec2(1.0f, 0.0f);
    game.velocity += glm::vec3(2.2f * d.x, 0.6f, 2.2f * d.y);
    hurt_player(game, 0.06f, glm::vec3(d.x, 0.0f, d.y));
}

}  // namespace

bool player_on_foot(Game& game, world::World& world, FrameInput& input) {
    const Slot held = game.held_item;
    const bool alive = game.health > 0.0f;
    const bool firearm = is_firearm(held) && alive && !game.paired_finish;
    // 1. The use key first interacts when a firearm or energy item is in hand.
    if (input.use_key && (firearm || is_energy_item(held)) && alive) {
        update_aim(game, world);
        if (interact_in_reach(game, world)) {
            input.use_key = 0;
            input.use_held = 0;
        }
    }
    // 2. The firearm takes the trigger keys for itself.
    if (firearm) {
        update_held_gun(
            game, {true, input.attack_held, input.use_held, input.use_key, input.unflip_key, input.mode_key});
        input.use_held = input.attack_key = input.attack_held = input.mine_held = 0;
        input.special_key = input.place_key = input.use_key = 0;
    } else {
        update_held_gun(game, {});
    }
    // 3. Guard.
    const bool was_guarding = game.guarding != 0;
    game.guarding =
        input.use_held && is_melee_item(held) && game.melee_swing.item == -1 && game.stamina > 0.015f;
    game.guard_time = game.guarding && was_guarding ? game.guard_time + kTick : 0.0f;
    game.guard_weight += ((game.guarding ? 1.0f : 0.0f) - game.guard_weight) * 0.29527f;
    // 4. Timers.
    for (float* timer : {&game.swing_cooldown, &game.hurt_cooldown, &game.burn_flash, &game.parry_flash,
                         &game.combo_time, &game.stamina_pause, &game.land_timer, &game.quicksand_cooldown,
                         &game.hurt_timer, &game.hurt_flash})
        count_down(*timer);
    if (game.stamina_pause == 0.0f)
        game.stamina = std::min(
            1.0f,
            game.stamina +
                stamina_regen_rate(std::hypot(game.velocity.x, game.velocity.z), game.guarding) / 60.0f);
    game.use_gesture_time += kTick;
    if (game.use_gesture_time > 1.2f) game.use_gesture = 0;
    // 5. Marsh water: the biome classes of the column arrive with the island climate; until then
    // no column counts as marsh.
    if (game.head_under && world.kind == world::WorldKind::Biomes) game.in_marsh_water = 0;
    // 6-7. Quicksand may catch the player; otherwise the body moves.
    const glm::vec3 before = game.position;
    catch_in_quicksand(game, world);
    if (game.quicksand.state == 2) player_locomotion_step(game, world, input);
    // 8-9. Stuck or escaping.
    if (game.quicksand.state == 0 || game.quicksand.state == 1) struggle(game, world, input);
    escape(game);
    // 10. Prickly plants.
    prickly_plants(game, world);
    // 11. The body's water cues.
    if (const auto cue = player_water_cues(game.splash, world, game.position, game.head_under,
                                           game.position - before, game.body_yaw, game.gait_phase))
        push_sound_at(game, cue->name, cue->position, cue->volume, 1.0f);
    // 12. Death check.
    if (game.health == 0.0f) {
        game.aim = AimRecord{};
        return true;
    }
    return false;
}

}  // namespace mf::game
