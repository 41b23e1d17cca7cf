// The weapons' rows of the tick: the arrows' flight and the shots'. What they strike answers at
// once through the services the tick hands them, so a later arrow or pellet of the same stage
// flies past a body an earlier one killed.
#include <span>

#include "game/core/stage.h"
#include "game/core/strike_services.h"
#include "game/weapons/arrows.h"
#include "game/weapons/shot_strikes.h"
#include "game/weapons/strike_hooks.h"
#include "game/weapons/weapons_state.h"

namespace mf::game {
namespace {

ShotHooks shot_hooks(Services& s) {
    CreatureStrikes& c = s.creatures;
    StrikeAftermath& after = s.aftermath;
    ShotHooks h;
    h.creature_on_ray = [&c](glm::vec3 a, glm::vec3 b) { return c.creature_on_ray(a, b); };
    h.beast_on_ray = [&c](glm::vec3 a, glm::vec3 b) { return c.beast_on_ray(a, b); };
    h.shoot_creature = [&c](uint64_t id, uint16_t damage, glm::vec3 impulse, bool heavy) {
        return c.shoot_creature(id, damage, impulse, heavy);
    };
    h.blast_creature = [&c](uint64_t id, uint16_t damage, glm::vec3 impulse) {
        return c.blast_creature(id, damage, impulse);
    };
    h.hurt_beast = [&c](size_t index, uint16_t damage) { c.hurt_beast(index, damage); };
    h.living_creatures = [&c] { return c.living_creatures(); };
    h.living_beasts = [&c] { return c.living_beasts(); };
    h.hurt_player = [&after](float damage, glm::vec3 direction) { after.hurt_player(damage, direction); };
    h.drain_destruction = [&after] { after.drain_destruction(); };
    h.startle = [&c](glm::vec3 origin, float radius, float loudness) {
        return c.startle(origin, radius, loudness);
    };
    h.raise_birds = [&c](glm::vec3 origin, float radius, float loudness, uint64_t& serial) {
        return c.raise_birds(origin, radius, loudness, serial);
    };
    h.drop_arrow = [&after](glm::vec3 at, float spin) { after.drop_arrow(at, spin); };
    return h;
}

void archery_stage(WeaponsState& weapons, TickContext& tick) {
    advance_archery(weapons, tick.events, tick.player, tick.services.pack, tick.world,
                    shot_hooks(tick.services));
}

void guns_stage(WeaponsState& weapons, TickContext& tick) {
    const GunInHand in_hand = tick.services.aftermath.gun_in_hand();
    tick_shots(weapons, tick.events, tick.services.destruction, tick.world, tick.player, tick.clock, in_hand,
               shot_hooks(tick.services));
}

constexpr TickRow kWeaponsRows[] = {
    row<archery_stage>("advance_archery", "advance_corpses"),
    row<guns_stage>("advance_guns", "advance_throw"),
};

}  // namespace

extern constexpr std::span<const TickRow> weapons_rows = kWeaponsRows;

}  // namespace mf::game
