#include "game/creatures/hunt.h"

#include <cmath>
#include <glm/geometric.hpp>

#include "game/avatar/avatar.h"
#include "game/avatar/body_box.h"
#include "game/avatar/world_probes.h"
#include "game/game.h"
#include "game/records/text.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

struct KindRow {
    const char* growl;
    const char* attack;
    const char* bite;
    float head;
    float step_volume;
    float step_pitch;
    float knock_back;
    FallCause cause;
};

const KindRow& row_of(CreatureKind kind) {
    static constexpr KindRow rirarod{
        "rirarod_growl", "rirarod_attack", "rirarod_impact", 1.2696f, 0.4f, 0.74f, 2.7f, FallCause::Rirarod};
    static constexpr KindRow thornhound{"hound_growl", "hound_attack", "hound_bite", 0.7452f,
                                        0.23f,         1.22f,          1.75f,        FallCause::Thornhound};
    return kind == CreatureKind::Rirarod ? rirarod : thornhound;
}

glm::vec3 horizontal_unit(glm::vec3 from, glm::vec3 to) {
    glm::vec3 d = to - from;
    d.y = 0.0f;
    const float len = glm::length(d);
    return len > 0.0f ? d / len : glm::vec3(0.0f);
}

// Whether the gait phase crossed a whole or a half step.
bool crossed_step(float before, float after) {
    const float a = before - std::floor(before);
    const float b = after - std::floor(after);
    if (b < a) return true;  // wrapped past 1.0
    return a < 0.5f && b >= 0.5f;
}

void bite(Game& game, HostileCreature& c, const KindRow& row, float damage) {
    const glm::vec3 hit = strike_point(c.kind, c.attack, c.position, c.yaw);
    const glm::vec3 toward = horizontal_unit(game.player.position, c.position);
    const glm::vec3 away = -toward;
    const bool faces = std::sin(game.player.yaw) * toward.x - std::cos(game.player.yaw) * toward.z > 0.32f;
    bool guard = faces && game.hands.guarding;
    if (guard && game.player.mode == GameMode::Normal) {
        if (game.player.stamina + 0.0001f < 0.16f) {
            guard = false;
        } else {
            game.player.stamina = std::max(0.0f, game.player.stamina - 0.16f);
            game.player.stamina_pause = 0.55f;
        }
    }
    if (guard) {
        if (game.hands.guard_time < 0.21f) {
            const glm::vec3 at = game.player.position + (c.position - game.player.position) * 0.52f +
                                 glm::vec3(0.0f, 0.46f, 0.0f);
            push_sound_at(game.events, "weapon_parry", at, 0.94f, 1.0f);
            game.hands.parry_flash = 0.72f;
            // The parried beast reels back: its clip is cut off and it stands stunned.
            c.stun = std::max(c.stun, 0.74f);
            c.attack.state = 2;
            spark_burst(game.effects, game.clock, at, c.id, {0.92f, 0.68f, 0.29f, 1.0f}, 11);
            push_chat_line(game.events, translate_key("chat.parry"));
            return;
        }
        push_sound_at(game.events, "weapon_block", hit, 0.84f, 0.95f);
        game.player.velocity += 0.75f * away;
        hurt_player(game, 0.2f * damage, away);
    } else {
        push_sound_at(game.events, row.bite, hit, 0.82f, 1.0f);
        game.player.velocity += row.knock_back * away;
        hurt_player(game, damage, away);
        if (game.avatar.fallen && game.avatar.fallen->style != FallStyle::Drowned &&
            !(game.avatar.fallen->time > 0.0f)) {
            const glm::vec3 at = game.player.position + glm::vec3(0.0f, 1.1f, 0.0f);
            if (c.kind == CreatureKind::Thornhound) {
                game.avatar.fallen->style = FallStyle::Slash;
                push_sound_at(game.events, "death_slash", at, 0.7f, 1.0f);
            } else {
                game.avatar.fallen->style = FallStyle::Heavy;
                push_sound_at(game.events, "death_slash", at, 0.56f, 0.84f);
                const float s = game.avatar.fallen->forward & 1 ? 1.0f : -1.0f;
                const float h = game.avatar.fallen->heading;
                game.player.velocity.x += 3.4f * s * std::sin(h);
                game.player.velocity.z += -3.4f * s * std::cos(h);
            }
        }
    }
    if (game.avatar.fallen) game.avatar.fallen->cause = row.cause;
}

}  // namespace

void step_hostile_creatures(Game& game, const world::World& world) {
    CreatureTarget target;
    if (game.player.mode == GameMode::Normal) {
        target.present = true;
        target.point = game.avatar.quicksand.state != 2 ? game.avatar.quicksand.anchor : game.player.position;
    }
    const float body_height = game.player.crouched ? kPlayerCrouchHeight : kPlayerHeight;
    const bool muted = game.avatar.growl_muted != 0;
    game.avatar.growl_muted = 0;

    for (HostileCreature& c : game.creatures.hostiles) {
        const glm::vec3 d = c.position - game.player.position;
        const float d2 = glm::dot(d, d);
        // A beast dying from a finishing move neither hunts nor bites, even if the finish was cut short.
        if (d2 > 900.0f || c.health == 0 || c.finish_mark == 1) continue;
        const KindRow& row = row_of(c.kind);
        const uint8_t engaged_before = c.engaged;
        const uint8_t clip_before = c.attack.state;
        const float phase_before = c.stride_phase;
        const glm::vec3 pos_before = c.position;
        const MotionResult step = update_creature_motion(c, world, target, body_height);
        const glm::vec3 head = c.position + glm::vec3(0.0f, row.head, 0.0f);

        if (!engaged_before && c.engaged && game.clock >= c.next_growl) {
            c.next_growl = game.clock + 4.5f;
            if (!muted) push_sound_at(game.events, row.growl, head, 0.71f, 1.0f);
        }
        bool called = false;
        if (clip_before == 2 && c.attack.state == 0) {
            push_sound_at(game.events, row.attack, head, 0.77f, 1.0f);
            called = true;
        }
        const glm::vec3 moved = c.position - pos_before;
        const glm::vec3 to_player = c.position - game.player.position;
        if (!called && c.engaged && glm::dot(moved, moved) > 4.5e-5f &&
            glm::dot(to_player, to_player) <= 196.0f && crossed_step(phase_before, c.stride_phase)) {
            const float hw = creature_half_width(c.kind);
            const float h = creature_height(c.kind);
            if (stands_on_ground(hw, h, world, c.position)) {
                const world::Block under =
                    world::block_at(world, {static_cast<int32_t>(std::floor(c.position.x)),
                                            static_cast<int32_t>(std::floor(c.position.y - 0.1f)),
                                            static_cast<int32_t>(std::floor(c.position.z))});
                push_sound_at(game.events, kind_name_from_table(under), c.position,
                              row.step_volume * (c.engaged ? 1.0f : 0.7f), row.step_pitch);
            }
        }
        if (step.struck && !(game.avatar.hurt_cooldown > 0.0f) && game.player.health != 0.0f)
            bite(game, c, row, step.strength);
    }
}

}  // namespace mf::game
