#include "game/creatures/beasts/beast_fates.h"

#include <algorithm>

#include "base/panic.h"
#include "game/core/events.h"
#include "game/creatures/beasts/dying_beasts.h"
#include "game/creatures/creatures_state.h"

namespace mf::game {
namespace {

bool fated_is_rirarod(const HostileCreature& beast) {
    return beast.kind == CreatureKind::Rirarod;
}

}  // namespace

bool wound_beast(CreaturesState& creatures, Events& events, size_t index, uint16_t damage) {
    auto& beasts = creatures.hostiles;
    if (index >= beasts.size()) mf::panic("hurt_creature: no beast at that index");
    HostileCreature& beast = beasts[index];
    beast.health = beast.health > damage ? static_cast<uint16_t>(beast.health - damage) : 0;
    beast.hurt_flash = 0.18f;
    beast.stun = std::max(beast.stun, 0.2f);
    const glm::vec3 at = beast.position + glm::vec3(0.0f, fated_is_rirarod(beast) ? 1.012f : 0.594f, 0.0f);
    push_sound_at(events, "sword_hit_flesh", at, 0.62f, 1.3f);
    if (beast.health > 0) {
        push_sound_at(events, fated_is_rirarod(beast) ? "rirarod_hurt" : "hound_hurt", at, 0.7f, 1.0f);
        return false;
    }
    start_death_fall(beast);
    push_sound_at(events, fated_is_rirarod(beast) ? "rirarod_death" : "hound_death", at, 0.77f, 1.0f);
    push_sound_at(events, "death_arrow", at, 0.6f, 1.0f);
    return true;
}

DefeatClaim claim_defeat(CreaturesState& creatures, uint64_t beast_id) {
    if (!creatures.defeated.insert(beast_id).second) return {};
    creatures.ready_pose_timer = 2.55f;
    DefeatClaim claim{true, std::nullopt};
    for (const HostileCreature& b : creatures.hostiles) {
        if (b.id != beast_id) continue;
        claim.at = b.position;
        break;
    }
    return claim;
}

std::optional<glm::vec3> take_wild(CreaturesState& creatures, uint64_t id, float clock) {
    return take_wild_creature(creatures.wildlife, id, clock);
}

void step_beasts_beside(CreaturesState& creatures, const HostileCreature* partner, const world::World& world,
                        float player_x, float player_z, float player_height) {
    for (HostileCreature& c : creatures.hostiles)
        if (&c != partner && c.health != 0) step_beast(c, world, player_x, player_z, player_height);
}

void mark_finish_kill(HostileCreature& partner, float side) {
    partner.finish_mark = 1;
    partner.fall = BeastClip{0.0f, side, 0, {}};
}

void end_finish_partner(HostileCreature& partner, float side) {
    partner.health = 0;
    if (partner.finish_mark == 2 || partner.fall.state == 2) partner.fall.time = 0.0f;
    partner.fall.side = side;
    partner.fall.state = 0;
    partner.finish_mark = 0;
}

void clear_finish_marks(CreaturesState& creatures) {
    for (HostileCreature& c : creatures.hostiles)
        if (c.finish_mark != 2) c.finish_mark = 0;
}

}  // namespace mf::game
