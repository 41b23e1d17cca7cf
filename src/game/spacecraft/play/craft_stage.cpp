#include "game/spacecraft/play/craft_stage.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/hash.h"
#include "base/num.h"
#include "diag/timing.h"
#include "game/core/events.h"
#include "game/core/input.h"
#include "game/core/player.h"
#include "game/records/catalogues/craft_catalog.h"
#include "game/records/headings.h"
#include "game/records/text.h"
#include "game/records/tick_step.h"
#include "game/spacecraft/layout/craft_frame.h"
#include "game/spacecraft/layout/craft_layout.h"
#include "game/spacecraft/play/craft_play.h"
#include "game/spacecraft/spacecraft_state.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr float kNear = 1200.0f;

float section_mean(const Craft& c) {
    return (c.sections[0] + c.sections[1] + c.sections[2]) / 3.0f;
}

// The next draw of the burning crafts' stream, in -1..1.
float draw(uint64_t& stream) {
    stream = base::splitmix64(stream + 0x9e3779b97f4a7c15ull);
    return base::unit_float(stream) * 2.0f - 1.0f;
}

struct QueuedCue {
    glm::vec3 point{0.0f};
    float volume = 0.0f;
};

}  // namespace

CraftControls pilot_controls(const FrameInput& input) {
    CraftControls c;
    c.strafe_axis = input.move[0];
    c.throttle_axis = input.move[1];
    c.lift_axis = static_cast<float>(input.thrust_key != 0) - static_cast<float>(input.chute_key != 0);
    // The mouse steers the craft even when the shell has turned the view with it already: the
    // pilot's own view is put back to the craft's every tick.
    c.yaw_axis = std::clamp(input.look[0] * -0.022f, -1.0f, 1.0f);
    c.pitch_axis = std::clamp(input.look[1] * -0.022f, -1.0f, 1.0f);
    c.boost = input.sprint_key != 0;
    // G (the vehicles' wheel key) works the gear; T is the chat's while playing.
    c.command = input.toggle_key || input.drive_key ? 1 : 0;
    return c;
}

CraftStageThrows advance_crafts(SpacecraftState& s, Player& player, float& air_supply, Events& events,
                                float clock, const world::World& world, CraftSky sky,
                                const CraftControls& pilot) {
    CraftStageThrows out;
    std::vector<CraftDebrisBurst>& bursts = out.bursts;
    std::vector<QueuedCue> cues;
    auto timer = std::chrono::steady_clock::now();
    diag::mark_section(timer, "crafts_spawns");
    const glm::vec3 start = player.position;
    const size_t n = s.crafts.size();
    for (size_t i = 0; i < n; ++i) {
        Craft& c = s.crafts[i];
        const bool piloting = s.craft_piloted == i;
        const bool inside = piloting || s.craft_aboard == i;
        if (c.state != CraftFlight::Burning && !inside && !craft_within_reach(start, c)) continue;
        const CraftControls controls = piloting ? pilot : CraftControls{};
        diag::mark_section(timer, "crafts_loop");
        const glm::vec3 p0 = c.position;
        const glm::quat r0 = c.rotation;
        CraftOccupant occupant;
        if (inside) occupant = {true, glm::inverse(r0) * (start - p0)};
        const CraftStepEvents ev =
            tick_spacecraft(s.crafts, i, world, s.solid_cells, sky, controls, occupant);
        diag::mark_section(timer, "crafts_step");
        if (inside) {
            player.position = c.position + c.rotation * glm::inverse(r0) * (player.position - p0);
            if (!piloting) {
                const float turn = wrap_pi(craft_heading(c.rotation) - craft_heading(r0));
                player.yaw = wrap_turn(player.yaw + turn);
                player.body_yaw = wrap_turn(player.body_yaw + turn);
            }
        }
        const CraftLayout& layout = craft_layout(c);
        if (ev.impact) {
            const glm::vec3 point = craft_point_to_world(c.position, c.rotation, ev.impact->point);
            push_sound_at(events, "craft_impact", point, std::min(1.3f, 0.5f + 0.02f * ev.impact->speed),
                          0.85f);
            const auto ticks = base::saturating_cast<uint64_t>(clock * 60.0f);
            bursts.push_back({point, ticks ^ (7u * i)});
            if (piloting && !ev.destroyed)
                push_chat_line(events, fill_key("chat.spacecraft.impact",
                                                {{"speed", fmt::format("{:.0f}", ev.impact->speed)},
                                                 {"pct", fmt::format("{:.0f}", section_mean(c) * 100.0f)}}));
        }
        if (ev.destroyed)
            if (const auto broke = break_up_craft(s, world, player, events, i))
                out.puffs.emplace_back(broke->centre, broke->radius);
        if (ev.touched_down) {
            push_sound_at(events, "craft_landing", c.position, 0.9f, 1.0f);
            if (piloting)
                push_chat_line(events, fill_key("chat.spacecraft.touchdown",
                                                {{"name", craft_display_name(craft_entry(c))}}));
        }
        if (ev.took_off) push_sound_at(events, "craft_thruster", c.position, 0.8f, 0.9f);
        if (ev.gear_toggled != 2) {
            const bool down = ev.gear_toggled == 1;
            push_sound_at(events, "craft_gear", c.position, 0.8f, down ? 1.0f : 1.1f);
            if (piloting)
                push_chat_line(events,
                               translate_key(down ? "chat.spacecraft.gear_down" : "chat.spacecraft.gear_up"));
        }
        if (ev.door_opened)
            push_sound_at(events, "craft_door", craft_point_to_world(c.position, c.rotation, ev.door_point),
                          0.6f, 1.0f);
        if (ev.overheated && piloting) push_chat_line(events, translate_key("chat.spacecraft.overheating"));
        if (c.state == CraftFlight::Burning) {
            const float r1 = draw(s.burn_stream), r2 = draw(s.burn_stream), r3 = draw(s.burn_stream);
            const float chance = c.burn_time < 6.0f ? 0.06f : 0.015f;
            const glm::vec3 half = (layout.bounds_max - layout.bounds_min) * 0.5f;
            const glm::vec3 mid = (layout.bounds_max + layout.bounds_min) * 0.5f;
            if (std::abs(r1) < chance) {
                const glm::vec3 local = mid + glm::vec3(r1 / chance * half.x, 0.0f, r2 * half.z);
                cues.push_back({craft_point_to_world(c.position, c.rotation, local), 0.8f});
            }
            if (std::abs(r3) < 0.2f) {
                const glm::vec3 top =
                    craft_point_to_world(c.position, c.rotation, {mid.x, layout.bounds_max.y, mid.z});
                s.wreckage.smoke.push_back({top, std::clamp(0.08f * layout.radius, 1.5f, 60.0f), 0.0f, 1});
            }
        }
        if (piloting) {
            s.craft_alarm_timer -= kTick;
            if (s.craft_alarm_timer <= 0.0f && (c.heat > 0.75f || section_mean(c) < 0.3f)) {
                s.craft_alarm_timer = 2.4f;
                push_sound_at(events, "craft_alarm",
                              craft_point_to_world(c.position, c.rotation, layout.seat), 0.55f, 1.0f);
            }
        }
        diag::mark_section(timer, "crafts_events");
    }
    diag::mark_section(timer, "crafts_flight");
    uint64_t near = 0, quiet = 0, flying = 0;
    for (const Craft& c : s.crafts) {
        if (!craft_within_reach(player.position, c)) continue;
        ++near;
        quiet += c.rest.has_value();
        flying += c.state == CraftFlight::Flying;
    }
    diag::add_frame_timing("n_crafts_near", near);
    diag::add_frame_timing("n_crafts_quiet", quiet);
    diag::add_frame_timing("n_crafts_flying", flying);
    timer = std::chrono::steady_clock::now();
    advance_craft_wreckage(s.wreckage, world, player.position);
    advance_wreck_effects(s.wreck_effects, world);
    diag::mark_section(timer, "crafts_wrecks");
    for (const QueuedCue& q : cues)
        push_sound_at(events, "craft_explosion", q.point, q.volume, 1.0f);
    bool breathing = s.craft_piloted && *s.craft_piloted < s.crafts.size();
    if (!breathing && s.craft_aboard && *s.craft_aboard < s.crafts.size()) {
        const Craft& c = s.crafts[*s.craft_aboard];
        const glm::vec3 local = glm::inverse(c.rotation) * (player.position - c.position);
        if (c.state != CraftFlight::Wreck)
            for (const LayoutBox& room : craft_layout(c).rooms)
                if (glm::all(glm::greaterThanEqual(local, room.min - 0.4f)) &&
                    glm::all(glm::lessThanEqual(local, room.max + 0.4f)))
                    breathing = true;
    }
    if (breathing) air_supply = std::min(1.0f, air_supply + 0.0027777778f);
    diag::mark_section(timer, "crafts_breathe");
    return out;
}

}  // namespace mf::game
