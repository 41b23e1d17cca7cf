#include "game/creatures/beasts/beast_parts.h"

#include <algorithm>
#include <cmath>

#include "game/core/camera/finish_curves.h"
#include "game/core/player.h"
#include "game/creatures/beasts/hostile.h"
#include "models/avatar/finisher.h"

namespace mf::game {

models::Beast beast_of(const HostileCreature& c) {
    models::Beast b;
    b.id = c.id;
    b.kind = c.kind == CreatureKind::Rirarod ? models::BeastKind::Rirarod : models::BeastKind::Thornhound;
    b.position = c.position;
    b.yaw = c.yaw;
    // A partner of a paired finish dies at the killing blow, before its health runs out.
    b.state = c.health != 0 && c.finish_mark != 1 ? 2 : 3;
    // A beast on the chase runs; a wandering one ambles.
    b.gait = c.engaged ? 1 : 0;
    b.move_weight = std::clamp(c.gait, 0.0f, 1.0f);
    const auto& rig = models::beast_rigs()[b.kind == models::BeastKind::Rirarod ? 0 : 1];
    // One stride cycle of the creature is one cycle of the clip, so the loop has no seam.
    b.move_distance = c.stride_phase * (b.gait == 1 ? rig.run_stride : rig.walk_stride);
    b.hurt_time = c.hurt_flash;
    // The clip's hit is stretched to meet the opening of the strike window.
    if (c.health != 0 && c.attack.state != 2) {
        b.attack_flag = 0;
        b.attack_item = 1;
        b.attack_side = 1.0f;
        b.attack_time = c.attack.time * models::beast_windup(b.kind) / strike_window_start(c.kind);
    }
    if (b.state != 2) {
        b.death_time = c.fall.time;
        b.fall_side = c.fall.side;
    }
    return b;
}

std::optional<models::BeastFinish> finish_of(const Player& player, const HostileCreature& c) {
    const auto& f = player.paired_finish;
    if (!f || f->beast || f->creature_id != c.id) return std::nullopt;
    const models::FinishScript& script = models::finish_script(static_cast<uint8_t>(f->sequence));
    models::BeastFinish out;
    out.time = f->time;
    out.side = f->side;
    out.kill = script.kill;
    for (const models::FinishEvent& e : script.events)
        out.events.emplace_back(e.time, e.reaction);
    return out;
}

void posed_beast_parts(const Player& player, float clock, const HostileCreature& c, BeastLurch o,
                       std::vector<models::PosedPart>& parts) {
    models::Beast beast = beast_of(c);
    // The partner of a finish lurches at the first blow and at the contact.
    if (const auto& f = player.paired_finish; f && !f->beast && f->creature_id == c.id) {
        beast.position += glm::vec3(std::sin(beast.yaw), 0.0f, -std::cos(beast.yaw)) * o.forward;
        beast.position.y += o.lift;
        beast.yaw += o.turn;
    }
    models::draw_animated_actor(beast, clock, finish_of(player, c), parts);
}

BeastLurch finish_lurch(const Player& player, const HostileCreature& c) {
    if (const auto& f = player.paired_finish; f && !f->beast && f->creature_id == c.id) {
        const VictimOffsets o = finish_victim_offsets(*f);
        return {o.forward, o.turn, o.lift};
    }
    return {};
}

void posed_beast_parts(const Player& player, float clock, const HostileCreature& c,
                       std::vector<models::PosedPart>& parts) {
    posed_beast_parts(player, clock, c, finish_lurch(player, c), parts);
}

}  // namespace mf::game
