#include "game/spacecraft/draw/craft_hud.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "game/records/catalogues/craft_catalog.h"
#include "game/spacecraft/flight/craft.h"
#include "game/spacecraft/layout/craft_layout.h"
#include "game/spacecraft/spacecraft_state.h"

namespace mf::game {
namespace {

constexpr std::array<std::string_view, 16> kClassNames{
    "Fighter",  "Bomber",  "Racer",     "Shuttle", "Dropship", "Yacht",      "Freighter",  "Miner",
    "Corvette", "Frigate", "Destroyer", "Cruiser", "Carrier",  "Battleship", "Mothership", "Science"};

// Above this speed the lowered gear warns: 0.3 of the class's top speed in air.
constexpr std::array<float, 16> kGearSpeeds{36.0f, 28.5f, 45.0f, 21.0f, 24.0f, 21.0f, 13.5f, 13.5f,
                                            18.0f, 13.5f, 10.5f, 10.5f, 8.4f,  8.4f,  6.6f,  16.5f};

std::optional<uint32_t> own_craft(const SpacecraftState& s) {
    const std::optional<uint32_t> own = s.craft_piloted ? s.craft_piloted : s.craft_aboard;
    if (!own || *own >= s.crafts.size()) return std::nullopt;
    return own;
}

bool inside_grown(glm::vec3 p, glm::vec3 lo, glm::vec3 hi, float grow) {
    return glm::all(glm::greaterThanEqual(p, lo - grow)) && glm::all(glm::lessThanEqual(p, hi + grow));
}

}  // namespace

std::optional<RocketHudPanel> rocket_hud_panel(const SpacecraftState& s) {
    if (!s.rocket || *s.rocket >= s.rockets.size()) return std::nullopt;
    const saved::Vessel& v = s.rockets[*s.rocket];
    RocketHudPanel p;
    p.ground_known = s.rocket_ground_found != 0;
    p.ground_distance = s.rocket_ground_distance;
    p.power = std::clamp(v.thrust, 0.0f, 1.0f);
    p.hull = std::clamp(v.hull, 0.0f, 1.0f);
    p.burning = v.flame;
    p.tilt = std::hypot(v.tilt.x, v.tilt.y) * 180.0f / 3.14159265f;
    p.chute = !v.chute_deployed ? 0 : v.chute_torn ? 2 : 1;
    return p;
}

CraftHudPanel craft_hud_panel(const SpacecraftState& s, float player_y) {
    const auto own = own_craft(s);
    if (!own) return {};
    const Craft& c = s.crafts[*own];
    const CraftEntry& e = craft_entry(c);
    CraftHudPanel p;
    p.present = true;
    p.piloting = s.craft_piloted == own;
    p.name = craft_display_name(e);
    p.class_name = kClassNames[static_cast<size_t>(e.craft_class)];
    p.length = e.length;
    std::copy(c.sections.begin(), c.sections.end(), p.sections);
    p.hull = (c.sections[0] + c.sections[1] + c.sections[2]) / 3.0f;
    p.hit_flash = c.hit_flash;
    p.speed = glm::length(c.velocity);
    p.altitude = c.position.y;
    p.climb = c.velocity.y;
    p.throttle = c.throttle;
    p.heat = c.heat;
    p.tank = c.tank;
    p.air = craft_air_factor(c.position.y);
    p.gear = c.gear;
    p.ramp = c.ramp;
    p.landed = c.state == CraftFlight::Landed;
    if (p.hull < 0.3f)
        p.warning = "hud.craft.warn.hull_critical";
    else if (c.heat > 0.75f)
        p.warning = "hud.craft.warn.overheating";
    else if (p.piloting && c.state == CraftFlight::Flying && player_y - 3.0f < 50.0f && c.velocity.y < -25.0f)
        p.warning = "hud.craft.warn.pull_up";
    else if (p.piloting && c.gear_deploy > 0.5f && p.speed > kGearSpeeds[static_cast<size_t>(e.craft_class)])
        p.warning = "hud.craft.warn.gear_down";
    return p;
}

std::vector<CraftLoop> craft_loop_sounds(const SpacecraftState& s, glm::vec3 listener) {
    std::vector<CraftLoop> out;
    const auto add = [&out](std::string_view name, float volume) {
        if (!(volume > 0.003f)) return;
        for (CraftLoop& l : out)
            if (l.name == name) {
                l.volume = std::max(l.volume, volume);
                return;
            }
        out.push_back({name, volume});
    };
    const float air = craft_air_factor(listener.y);
    const auto own = own_craft(s);
    for (size_t i = 0; i < s.crafts.size(); ++i) {
        const Craft& c = s.crafts[i];
        const CraftLayout& layout = craft_layout(c);
        const bool mine = own == i;
        const float far = std::max(0.0f, glm::length(c.position - listener) - 0.6f * layout.radius);
        if (!mine && far > 900.0f) continue;
        const float q = far / std::max(0.5f * layout.radius, 8.0f);
        const float gain = mine ? 1.0f : air / (q * q + 1.0f);
        const bool running =
            (c.state == CraftFlight::Flying || c.state == CraftFlight::Landed) && !c.derelict;
        if (running) {
            const bool riding = mine && s.craft_piloted != i;
            const float v = (c.engine_level * 0.75f + 0.12f) * gain * (riding ? 0.45f : 1.0f);
            add(craft_entry(c).length > 60.0f ? "craft_loop_capital" : "craft_loop_engine", v);
        }
        if (mine && running) {
            const glm::vec3 l = glm::inverse(c.rotation) * (listener - c.position);
            for (const LayoutBox& room : layout.rooms)
                if (inside_grown(l, room.min, room.max, 0.4f)) {
                    add("craft_loop_hum", 0.45f);
                    break;
                }
        }
        if (c.strain_level > 0.05f) add("craft_loop_reentry", c.strain_level * gain);
        if (c.state == CraftFlight::Burning) add("boat_loop_fire", 0.8f * gain);
    }
    return out;
}

}  // namespace mf::game
