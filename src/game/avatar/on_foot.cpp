#include "game/avatar/on_foot.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <string_view>

#include "game/actions/aim.h"
#include "game/actions/pickups.h"
#include "game/avatar/avatar.h"
#include "game/core/world_probes.h"
#include "game/effects/water_drops.h"
#include "game/game.h"
#include "game/items/items.h"
#include "game/records/text.h"
#include "game/records/tick_step.h"
#include "game/surroundings/water_cues.h"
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
void next_prompt(Game& game) {
    QuicksandCapture& q = game.avatar.quicksand;
    const uint8_t old = q.prompt;
    do {
        game.avatar.struggle_state = game.avatar.struggle_state * kLcgMul + kLcgAdd;
        q.prompt = draw_prompt(game.avatar.struggle_state);
    } while (q.prompt == old);
    q.prompt_time = 0.0f;
}

void catch_in_quicksand(Game& game, const world::World& world) {
    QuicksandCapture& q = game.avatar.quicksand;
    if (q.state != 2 || game.player.flying || game.avatar.hang || !game.player.grounded ||
        game.avatar.quicksand_cooldown != 0.0f)
        return;
    const glm::vec3 p = game.player.position;
    const world::Block below = world::block_at(
        world, {static_cast<int32_t>(std::floor(p.x)), static_cast<int32_t>(std::floor(p.y - 0.06f)),
                static_cast<int32_t>(std::floor(p.z))});
    if (below != world::Block::Quicksand) return;
    const uint64_t bits = std::bit_cast<uint32_t>(game.clock);
    game.avatar.struggle_state = ((bits * 128 + 1) ^ game.avatar.struggle_state) * kLcgMul + kLcgAdd;
    q = QuicksandCapture{};
    q.state = 0;
    q.prompt = draw_prompt(game.avatar.struggle_state);
    push_sound_at(game.events, "quicksand_suck", p, 0.8f, 1.0f);
    push_chat_line(game.events, translate_key("chat.quicksand.caught"));
    q.anchor = p;
    q.surface = std::floor(p.y - 0.06f) + 1.0f;
    q.suck_timer = 2.2f;
}

void struggle(Game& game, const world::World& world, FrameInput& input) {
    QuicksandCapture& q = game.avatar.quicksand;
    game.player.velocity = glm::vec3(0.0f);
    game.avatar.gait_weight *= 0.8f;
    game.avatar.speed *= 0.8f;
    game.avatar.air_weight = 0.0f;
    game.player.crouched = 0;
    game.player.grounded = 1;
    game.player.submerged = 0;
    game.player.head_under = 0;
    game.avatar.swim_weight *= 0.85f;
    q.pull *= 0.93f;
    q.stuck_time += kTick;
    const bool normal = game.player.mode == GameMode::Normal;
    if (q.state == 0) {
        count_down(game.avatar.exhausted_notice);
        q.depth += 0.00089444447f;
        const glm::vec3 eye = view_bob_offset(game.player);
        const bool key = input.struggle_key != 255 && q.stuck_time > 0.9f;
        if (key && input.struggle_key == q.prompt) {
            if (normal && game.player.stamina + 0.0001f < 0.14f) {
                push_sound_at(game.events, "quicksand_strain", eye, 1.0f, 1.0f);
                q.pull = -0.45f;
                if (game.avatar.exhausted_notice == 0.0f) {
                    push_chat_line(game.events, translate_key("chat.quicksand.exhausted"));
                    game.avatar.exhausted_notice = 4.0f;
                }
            } else {
                if (normal) {
                    game.player.stamina = std::max(0.0f, game.player.stamina - 0.14f);
                    game.player.stamina_pause = 0.55f;
                }
                q.pull = 1.0f;
                q.presses += 1;
                q.progress = std::min(1.0f, q.progress + 0.125f);
                q.depth = std::max(0.0f, q.depth - 0.16f);
                push_sound_at(game.events, "quicksand_pull",
                              game.player.position + glm::vec3(0.0f, 0.4f, 0.0f), 0.7f,
                              0.95f + 0.04f * static_cast<float>(q.presses));
                next_prompt(game);
            }
        } else if (key) {
            if (normal) {
                game.player.stamina -= std::min(game.player.stamina, 0.07f);
                game.player.stamina_pause = 0.55f;
            }
            push_sound_at(game.events, "quicksand_miss", eye, 0.55f, 1.0f);
            push_sound_at(game.events, "quicksand_sink", game.player.position, 0.6f, 1.0f);
            q.pull = -1.0f;
            q.depth += 0.14f;
            q.progress = std::max(0.0f, q.progress - 0.0625f);
            next_prompt(game);
        } else {
            q.prompt_time += kTick;
            if (q.prompt_time > 1.35f) {
                push_sound_at(game.events, "quicksand_sink", game.player.position, 0.45f, 1.05f);
                next_prompt(game);
                q.pull = -0.6f;
            }
        }
        q.depth = std::min(q.depth, 2.6f);
        q.suck_timer -= kTick;
        if (q.suck_timer <= 0.0f) {
            q.suck_timer = 2.6f;
            push_sound_at(game.events, "quicksand_suck", game.player.position + glm::vec3(0.0f, 0.2f, 0.0f),
                          std::clamp(0.45f + 0.2f * std::min(q.depth / 1.61f, 1.0f), 0.0f, 2.0f), 0.92f);
        }
        game.player.position = {q.anchor.x, q.surface - q.depth, q.anchor.z};
        game.player.eye_height += (1.61f - game.player.eye_height) * 0.26f;
        if (q.depth >= 1.61f) {
            if (!q.gasped) {
                push_sound_at(game.events, "quicksand_gasp", view_bob_offset(game.player), 0.75f, 1.0f);
                q.gasped = 1;
            }
            if (normal) game.avatar.breath = std::max(0.0f, game.avatar.breath - 0.02666667f);
            if (game.avatar.breath == 0.0f && game.avatar.hurt_cooldown == 0.0f) {
                push_sound_at(game.events, "quicksand_choke", view_bob_offset(game.player), 0.7f, 1.0f);
                hurt_player(game, 0.1f, glm::vec3(0.0f));
                if (game.player.health == 0.0f) {
                    q.state = 2;
                    if (game.avatar.fallen) {
                        game.avatar.fallen->cause = FallCause::Quicksand;
                        game.avatar.fallen->style = FallStyle::Drowned;
                    }
                    game.avatar.sunk_body = SunkBody{q.anchor, game.player.yaw, 0, 0, 0};
                }
            }
        } else if (q.gasped && q.depth < 1.41f) {
            push_sound_at(game.events, "quicksand_gasp", view_bob_offset(game.player), 0.6f, 1.1f);
            q.gasped = 0;
        }
        if (q.depth < 1.61f) game.avatar.breath = std::min(10.0f, game.avatar.breath + 0.043333333f);
        if (q.state == 0 && q.progress >= 1.0f) {
            q.escape_target = quicksand_exit(world, q.anchor).value_or(q.anchor);
            push_sound_at(game.events, "quicksand_escape", game.player.position + glm::vec3(0.0f, 0.8f, 0.0f),
                          0.8f, 1.0f);
            push_chat_line(game.events, translate_key("chat.quicksand.freed"));
            q.state = 1;
            q.escape_time = 0.0f;
            q.escape_start = game.player.position;
        }
    }
    input.attack_held = 0;
    input.place_key = 0;
    input.pick_key = 0;
}

void escape(Game& game) {
    QuicksandCapture& q = game.avatar.quicksand;
    if (q.state != 1) return;
    q.escape_time += kTick;
    const float s = world::smooth01(std::min(q.escape_time / 0.6f, 1.0f));
    game.player.position = q.escape_start + (q.escape_target - q.escape_start) * s +
                           glm::vec3(0.0f, 1.2f * s * (1.0f - s), 0.0f);
    game.player.eye_height += (1.61f - game.player.eye_height) * 0.2f;
    if (q.escape_time >= 0.6f) {
        game.player.position = q.escape_target;
        q.state = 2;
        game.avatar.quicksand_cooldown = 1.6f;
        game.avatar.land_timer = 0.15f;
    }
}

void prickly_plants(Game& game, const world::World& world) {
    if (game.player.mode != GameMode::Normal || !(game.player.health > 0.0f) ||
        game.avatar.hurt_cooldown != 0.0f || game.player.flying)
        return;
    const glm::vec3 p = game.player.position;
    const auto plant = prickly_plant_in_box(world, {p.x - 0.3f, p.y + 0.05f, p.z - 0.3f},
                                            {p.x + 0.3f, p.y + 1.7f, p.z + 0.3f});
    if (!plant) return;
    glm::vec2 d{p.x - plant->x, p.z - plant->z};
    const float len = glm::length(d);
    d = len > 0.0f ? d / len : glm::vec2(1.0f, 0.0f);
    game.player.velocity += glm::vec3(2.2f * d.x, 0.6f, 2.2f * d.y);
    hurt_player(game, 0.06f, glm::vec3(d.x, 0.0f, d.y));
}

}  // namespace

bool player_on_foot(Game& game, world::World& world, FrameInput& input) {
    const Slot held = game.items.held_item;
    const bool alive = game.player.health > 0.0f;
    const bool firearm = is_firearm(held) && alive && !game.player.paired_finish;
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
        // R (the swing key) reloads a gun, as U does.
        const uint8_t reload = input.unflip_key | input.swing_key;
        update_held_gun(game,
                        {true, input.attack_held, input.use_held, input.use_key, reload, input.mode_key});
        input.use_held = input.attack_key = input.attack_held = input.mine_held = 0;
        input.special_key = input.place_key = input.use_key = input.swing_key = 0;
    } else {
        update_held_gun(game, {});
    }
    // The bow takes the right button while it is in hand.
    if (update_bow(game, input.use_held != 0)) input.use_held = input.place_key = 0;
    // 3. Guard.
    const bool was_guarding = game.hands.guarding != 0;
    game.hands.guarding = input.use_held && is_melee_item(held) && game.hands.melee_swing.item == -1 &&
                          game.player.stamina > 0.015f;
    game.hands.guard_time = game.hands.guarding && was_guarding ? game.hands.guard_time + kTick : 0.0f;
    game.hands.guard_weight += ((game.hands.guarding ? 1.0f : 0.0f) - game.hands.guard_weight) * 0.29527f;
    // 4. Timers.
    for (float* timer : {&game.hands.swing_cooldown, &game.avatar.hurt_cooldown, &game.avatar.burn_flash,
                         &game.hands.parry_flash, &game.hands.combo_time, &game.player.stamina_pause,
                         &game.avatar.land_timer, &game.avatar.quicksand_cooldown, &game.avatar.hurt_timer,
                         &game.avatar.hurt_flash, &game.avatar.reward_flash})
        count_down(*timer);
    if (game.player.stamina_pause == 0.0f)
        game.player.stamina =
            std::min(1.0f, game.player.stamina +
                               stamina_regen_rate(std::hypot(game.player.velocity.x, game.player.velocity.z),
                                                  game.hands.guarding) /
                                   60.0f);
    game.avatar.use_gesture_time += kTick;
    if (game.avatar.use_gesture_time > 1.2f) game.avatar.use_gesture = 0;
    // 5. Marsh water: the biome classes of the column arrive with the island climate; until then
    // no column counts as marsh.
    if (game.player.head_under && world.kind() == world::WorldKind::Biomes) game.avatar.in_marsh_water = 0;
    // 6-7. Quicksand may catch the player; otherwise the body moves.
    const glm::vec3 before = game.player.position;
    catch_in_quicksand(game, world);
    if (game.avatar.quicksand.state == 2) player_locomotion_step(game, world, input);
    // 8-9. Stuck or escaping.
    if (game.avatar.quicksand.state == 0 || game.avatar.quicksand.state == 1) struggle(game, world, input);
    escape(game);
    // 10. Prickly plants.
    prickly_plants(game, world);
    // 11. The body's water cues.
    if (const auto cue =
            player_water_cues(game.effects.splash, world, game.player.position, game.player.head_under,
                              game.player.position - before, game.player.body_yaw, game.avatar.gait_phase)) {
        push_sound_at(game.events, cue->name, cue->position, cue->volume, 1.0f);
        // Out of the water the body is wet: drops run down it and fall.
        if (std::string_view(cue->name) == "water_exit") shed_water_drops(game.effects, game.player.position);
    }
    // 12. Death check.
    if (game.player.health == 0.0f) {
        game.aim = AimRecord{};
        return true;
    }
    return false;
}

}  // namespace mf::game
