#include "game/creatures/bestiary.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <optional>

#include "base/num.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/reach/hunt_reach.h"
#include "game/core/reach/player_defence.h"
#include "game/core/sight/body_box.h"
#include "game/core/stage.h"
#include "game/creatures/beasts/hostile.h"
#include "game/creatures/beasts/hunt.h"
#include "game/creatures/creatures_state.h"
#include "game/creatures/living/creature_tick.h"
#include "game/creatures/player_blows.h"
#include "game/creatures/remains/corpses.h"
#include "game/creatures/wildlife/wildlife.h"
#include "world/core/pos.h"
#include "world/stream/world.h"

namespace mf::game {

WildStreaming wild_streaming(const Player& player, const world::World& world) {
    WildStreaming s;
    const glm::vec3 at = player.position;
    const glm::vec2 speed(player.velocity.x, player.velocity.z);
    s.fast_travel = glm::dot(speed, speed) > 225.0f;
    constexpr int32_t size = world::kChunkSize;
    const int32_t ccx = base::floor_div(base::floor_to<int32_t>(at.x), size);
    const int32_t ccz = base::floor_div(base::floor_to<int32_t>(at.z), size);
    for (int32_t dz = -3; dz <= 3; ++dz)
        for (int32_t dx = -3; dx <= 3; ++dx) {
            if (world.is_chunk_loaded((ccx + dx) * size, (ccz + dz) * size)) continue;
            const float x0 = float((ccx + dx) * size), z0 = float((ccz + dz) * size);
            const float nx = std::clamp(at.x, x0, x0 + float(size)),
                        nz = std::clamp(at.z, z0, z0 + float(size));
            s.loaded_margin = std::min(s.loaded_margin, std::hypot(at.x - nx, at.z - nz));
        }
    return s;
}

void advance_wildlife(Wildlife& wildlife, Events& events, const world::World& world, const Player& player,
                      float clock) {
    const std::optional<WildSound> sound =
        tick_wildlife(wildlife, world, player.position, clock, wild_streaming(player, world));
    if (sound && sound_room(events)) push_sound_at(events, sound->name, sound->position, sound->volume, 1.0f);
}

void tick_creatures(CreaturesState& cs, Events& events, const world::World& world, Player& player,
                    float clock, uint16_t clock_minutes, const PlayerSighting& sighting,
                    PlayerDefence& defence, std::vector<DebrisBurst>& sparks) {
    if (cs.bestiary != 1) return;
    const CreatureTick did = step_creatures(cs, events, world, player, sighting.on_foot, clock, clock_minutes,
                                            sighting.anchor, sighting.held, sighting.step_sound);
    for (const auto& [arrow, at] : did.arrived)
        arrow_hits_player(cs, player, events, defence, arrow, at);
    resolve_blows(cs, player, events, defence, sighting.held, sighting.rowing, did.blows, sparks);
    log_creature_census(cs, clock);
}

void step_hostile_creatures(CreaturesState& creatures, Events& events, EffectsState& effects,
                            const world::World& world, Player& player, float clock, glm::vec3 anchor,
                            bool muted, const char* (*step_sound)(world::Block), PlayerDefence& defence) {
    CreatureTarget target;
    if (player.mode == GameMode::Normal) {
        target.present = true;
        target.point = anchor;
    }
    const float body_height = player.crouched ? kPlayerCrouchHeight : kPlayerHeight;
    advance_hunting_beasts(creatures, events, world, player, clock, target, body_height, muted, step_sound,
                           [&](HostileCreature& c, float strength) {
                               if (!(defence.hurt_cooldown() > 0.0f) && player.health != 0.0f)
                                   beast_bites_player(c, player, events, effects, clock, defence, strength);
                           });
}

void hunt_player(CreaturesState& creatures, TickContext& tick) {
    const bool muted = tick.hunt.take_growl_mute();
    step_hostile_creatures(creatures, tick.events, tick.hunt.effects(), tick.world, tick.player, tick.clock,
                           tick.hunt.quicksand_anchor().value_or(tick.player.position), muted,
                           tick.views.step_sound, tick.defence);
}

void player_corpse_step(CreaturesState& creatures, const Player& player, PlayerDefence& defence) {
    if (!player_corpse_due(creatures, player, defence.fall())) return;
    std::vector<models::PosedPart> capture;
    defence.fallen_figure(capture);
    leave_player_corpse(creatures, capture, player.yaw, player.position);
}

void advance_remains(CreaturesState& creatures, Events& events, const world::World& world,
                     const Player& player, float clock, float gravity, PlayerDefence& defence,
                     std::vector<DebrisBurst>& bursts) {
    make_creature_corpses(creatures, player.position);
    player_corpse_step(creatures, player, defence);
    std::vector<DebrisBurst> puffs = step_remains(creatures, events, world, player, clock, gravity);
    bursts.insert(bursts.end(), puffs.begin(), puffs.end());
}

}  // namespace mf::game
