#include "game/creature_hits.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "game/actions/loose_blocks.h"
#include "game/actions/pack_access.h"
#include "game/avatar/world_probes.h"
#include "game/creatures/creature.h"
#include "game/creatures/creature_loot.h"
#include "game/creatures/rig.h"
#include "game/game.h"
#include "game/records/text.h"

namespace mf::game {
namespace {

constexpr std::array<float, 4> kCreatureHitDust{0.76f, 0.58f, 0.22f, 1.0f};
constexpr std::array<float, 4> kCreatureDeathDust{0.83f, 0.68f, 0.26f, 1.0f};

Creature* creature_with_id(Game& game, uint64_t id) {
    const auto i = find_creature(game.creatures.creatures, id);
    return i ? &game.creatures.creatures[*i] : nullptr;
}

}  // namespace

bool hit_creature(Game& game, uint64_t id, uint16_t damage, glm::vec3 impulse, bool heavy, uint8_t style) {
    Creature* c = creature_with_id(game, id);
    if (!c || c->health == 0 || c->state == kHeld) return false;
    const SpeciesRecord& sp = species_of(c->kind);
    const glm::vec3 centre = creature_centre(*c);
    const bool lethal = damage >= c->health;
    c->health = lethal ? 0 : static_cast<uint16_t>(c->health - damage);
    c->flinch = 0.18f;
    c->alarm = 24.0f;
    if (lethal) {
        kill_creature(game, id, style, impulse);
        return true;
    }
    if (sp.family != 5 && sp.family != 6) {
        const CreatureRig& rig = rig_of_kind(c->kind);
        const uint16_t hurt = heavy ? rig.heavy_hurt : rig.hurt;
        cross_fade(*c, hurt);
        c->state = kHurt;
        c->state_time = 0.0f;
        c->state_length = std::min(rig.length(hurt), heavy ? 1.2f : 0.5f);
        c->push = impulse / std::sqrt(std::clamp(4.0f * sp.half * sp.height, 0.3f, 3.0f));
    }
    if (const auto voice = species_sound(c->kind, 3))
        push_sound_at(game, voice->name, centre + glm::vec3(0.0f, 0.2f, 0.0f), voice->volume, voice->pitch);
    spawn_debris_burst(game.effects, centre, id, kCreatureHitDust, 4);
    return true;
}

void kill_creature(Game& game, uint64_t id, uint8_t style, glm::vec3 impulse) {
    Creature* c = creature_with_id(game, id);
    if (!c || c->state == kHeld || c->state == kDying) return;
    const uint16_t kind = c->kind;
    creature_death_pose(*c, style, impulse);
    creature_death_sounds(game, kind, style, creature_centre(*c));
    if (Creature* again = creature_with_id(game, id))
        spawn_debris_burst(game.effects, creature_centre(*again), id, kCreatureDeathDust, 9);
    on_creature_killed(game, kind, id);
}

void creature_death_sounds(Game& game, uint16_t kind, uint8_t style, glm::vec3 c) {
    if (const auto cry = species_sound(kind, 4)) {
        const bool drowned = style == kDeathDrowned;
        push_sound_at(game, cry->name, c + glm::vec3(0.0f, 0.2f, 0.0f), cry->volume * (drowned ? 0.4f : 1.0f),
                      cry->pitch * (drowned ? 0.82f : 1.0f));
    }
    const SpeciesRecord& sp = species_of(kind);
    const float l = std::clamp(sp.height * sp.half, 0.05f, 0.9f);
    switch (style) {
        case kDeathHeavy:
            push_sound_at(game, "death_slash", c, 0.5f, 0.82f);
            break;
        case kDeathArrow:
            push_sound_at(game, "death_arrow", c, 0.66f, 1.0f);
            break;
        case kDeathFall:
            push_sound_at(game, "death_fall_thud", c + glm::vec3(0.0f, -0.4f, 0.0f), 0.5f + 0.45f * l,
                          1.1f - 0.3f * l);
            break;
        case kDeathDrowned:
            push_sound_at(game, "death_drown", c, 0.7f, 1.0f);
            break;
        case kDeathBurned:
            push_sound_at(game, "death_burn", c, 0.72f, 1.0f);
            break;
        default:
            push_sound_at(game, "death_slash", c, 0.62f, 1.0f);
            break;
    }
}

void on_creature_killed(Game& game, uint16_t kind, uint64_t id) {
    const SpeciesRecord& s = species_of(kind);
    if (game.hands.kills < std::numeric_limits<uint32_t>::max()) ++game.hands.kills;
    game.creatures.ready_pose_timer = 2.55f;
    const bool fish = s.family == 6;
    const std::string_view key = fish            ? "chat.kill.caught"
                                 : s.temper == 2 ? "chat.kill.hunted"
                                                 : "chat.kill.defeated";

    const Creature* c = creature_with_id(game, id);
    const float yaw = game.avatar.yaw;
    const glm::vec3 P =
        c ? creature_centre(*c)
          : game.avatar.position + glm::vec3(1.2f * std::sin(yaw), 0.5f, -1.2f * std::cos(yaw));
    float f = 1.0f;
    if (c) {
        const float g = std::clamp(c->growth, 0.0f, 1.0f);
        f = std::min((0.6f * g + 0.4f) * (0.6f * g + 0.4f) * c->adult_size, 1.5f);
    }
    const std::string plain = species_name(kind);
    std::string name = plain;
    if (c && !(c->growth >= 1.0f))
        name = fill_key(c->growth >= 0.35f ? "creatures.age.young" : "creatures.age.baby", {{"name", plain}});

    const std::span<const LootEntry> table = creature_loot(kind);
    std::string suffix;
    if (!fish) {
        if (game.avatar.mode == GameMode::Normal) {
            spawn_drops(game, P, table, id, f);
            for (const Slot w : weapon_loot(s.key, id))
                if (w != item::Empty)
                    drop_item_in_world(game, w, 1, P + glm::vec3(0.0f, 0.15f, 0.0f), {0.0f, 2.0f, 0.0f});
        }
    } else {
        for (const Stack& st : roll_drops(table, id, f)) {
            if (give_all_to_pack(game, st.item, st.amount))
                suffix +=
                    "  \u00b7  " + fill_key("chat.loot.gain", {{"n", std::to_string(st.amount)},
                                                               {"item", translated_item_name(st.item)}});
            else
                drop_item_in_world(game, st.item, st.amount, P, {0.0f, 1.0f, 0.0f});
        }
        if (!suffix.empty()) push_sound(game, "pickup");
    }
    push_chat_line(game, fill_key(key, {{"name", name}}) + suffix);
}

}  // namespace mf::game
