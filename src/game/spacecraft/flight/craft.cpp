#include "game/spacecraft/flight/craft.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "base/num.h"
#include "base/panic.h"
#include "diag/timing.h"
#include "game/core/cells.h"
#include "game/records/catalogues/craft_catalog.h"
#include "game/records/saved/world_objects.h"
#include "game/records/tick_step.h"
#include "game/spacecraft/flight/craft_solid_cells.h"
#include "game/spacecraft/layout/craft_frame.h"
#include "game/spacecraft/layout/craft_layout.h"
#include "world/core/block.h"
#include "world/stream/edits/edit_revisions.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

glm::vec3 turned(glm::quat q, glm::vec3 v) {
    return q * v;
}

float mean(const std::array<float, 3>& s) {
    return (s[0] + s[1] + s[2]) / 3.0f;
}

glm::vec3 clamp_length(glm::vec3 v, float most) {
    const float n = glm::length(v);
    return n > most && n > 0.0f ? v * (most / n) : v;
}

// The rotation about y that keeps only the craft's heading.
glm::quat levelled(glm::quat rotation) {
    const glm::vec3 nose = turned(rotation, {0.0f, 0.0f, -1.0f});
    const float half = -std::atan2(nose.x, -nose.z) / 2.0f;
    return glm::quat(std::cos(half), 0.0f, std::sin(half), 0.0f);
}

void rotate_by_spin(Craft& c) {
    const glm::vec3 v = c.spin * kTick;
    const float angle = glm::length(v);
    if (angle > 0.0f) c.rotation = glm::normalize(c.rotation * glm::angleAxis(angle, v / angle));
}

uint8_t section_of(const CraftLayout& layout, float z) {
    const float f = (z - layout.bounds_min.z) / std::max(layout.bounds_max.z - layout.bounds_min.z, 0.1f);
    return f < 0.33f ? 0 : f < 0.67f ? 1 : 2;
}

// Takes `loss` off the section under a layout point; whether it is now gone.
bool wear_section(Craft& c, const CraftLayout& layout, glm::vec3 point, float loss) {
    float& s = c.sections[section_of(layout, point.z)];
    s = std::max(0.0f, s - loss);
    c.hit_flash = 1.0f;
    return s == 0.0f;
}

bool cell_solid(const world::World& world, glm::vec3 p) {
    return world::is_solid(world::block_at(world, cell_holding(p)));
}

bool can_land(const CraftParameters& p) {
    return p.lands != 0;
}

uint64_t float_bits(float v) {
    uint32_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// splitmix64's finaliser over the running value and one more word.
uint64_t mix_in(uint64_t h, uint64_t word) {
    uint64_t v = h ^ (word + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
    v ^= v >> 30;
    v *= 0xbf58476d1ce4e5b9ull;
    v ^= v >> 27;
    v *= 0x94d049bb133111ebull;
    return v ^ (v >> 31);
}

uint64_t mix_pose(uint64_t h, const Craft& c) {
    for (int a = 0; a < 3; ++a)
        h = mix_in(h, float_bits(c.position[a]));
    for (int a = 0; a < 4; ++a)
        h = mix_in(h, float_bits(c.rotation[a]));
    return h;
}

// What a craft sitting still depends on: the edit revisions of the chunk columns around it, its
// own pose (so that a craft put elsewhere looks again), and the pose, doors and ramp of every other
// craft close enough to hold it up or be touched by it.
uint64_t rest_fingerprint(const world::World& world, std::span<const Craft> crafts, uint64_t index) {
    const Craft& c = crafts[index];
    const float reach = craft_layout(c).radius + 4.0f;
    uint64_t h = world::rect_edit_revision(world, cell_holding(c.position - glm::vec3(reach)),
                                           cell_holding(c.position + glm::vec3(reach)));
    h = mix_pose(h, c);
    for (size_t i = 0; i < crafts.size(); ++i) {
        if (i == index) continue;
        const Craft& o = crafts[i];
        if (!(glm::distance(c.position, o.position) <= reach + craft_layout(o).radius)) continue;
        h = mix_pose(mix_in(h, i), o);
        h = mix_in(h, float_bits(o.ramp_deploy));
        for (const float d : o.door_open)
            h = mix_in(h, float_bits(d));
    }
    return h;
}

void burning_step(Craft& c, CraftStepEvents& ev, const CraftLayout& layout, std::span<const Craft> crafts,
                  uint64_t index, const world::World& world, CraftSolidCells& cells, CraftAir air) {
    const float burnt = c.burn_time;
    c.burn_time += kTick;
    c.engine_level = 0.0f;
    const float f = 1.0f - 0.3f * air.density * kTick;
    c.velocity.x *= f;
    c.velocity.y = (c.velocity.y - air.gravity * kTick) * f;
    c.velocity.z *= f;
    if (air.gravity == 0.0f && air.density == 0.0f) c.velocity *= 0.99916667f;
    rotate_by_spin(c);
    c.position += c.velocity * kTick;
    std::optional<size_t> hit;
    for (size_t i = 0; i < layout.corners.size() && !hit; ++i)
        if (cell_solid(world, c.position + turned(c.rotation, layout.corners[i]))) hit = i;
    if (!hit) {
        if (air.gravity != 0.0f || burnt <= 6.0f) return;
        c.velocity = c.spin = glm::vec3(0.0f);
        c.rotation = levelled(c.rotation);
        c.state = CraftFlight::Wreck;
        ev.wrecked = true;
        return;
    }
    c.velocity = c.spin = glm::vec3(0.0f);
    c.rotation = levelled(c.rotation);
    c.state = CraftFlight::Wreck;
    float rise = 0.0f;
    for (size_t i = *hit; i < layout.corners.size(); ++i)
        if (const auto h = craft_push_out(world, cells, crafts, index,
                                          c.position + turned(c.rotation, layout.corners[i]), 12.0f))
            rise = std::max(rise, *h);
    c.position.y += rise;
    ev.wrecked = true;
}

// The feet and hull contacts of the step; whether any foot or corner met something.
bool contacts(Craft& c, CraftStepEvents& ev, const CraftLayout& layout, const CraftParameters& p,
              std::span<const Craft> crafts, uint64_t index, const world::World& world,
              CraftSolidCells& cells, const CraftControls& in, glm::vec3 old_position, glm::quat old_rotation,
              float speed) {
    const float s = p.chase_height;  // the safe landing speed
    const float d_strength = p.size_factor;
    std::vector<float> feet;
    if (can_land(p) && c.gear_deploy > 0.9f)
        for (const glm::vec3& foot : layout.feet) {
            const glm::vec3 w = c.position + turned(c.rotation, foot);
            if (craft_blocked_at(world, cells, crafts, index, w))
                if (const auto h = craft_push_out(world, cells, crafts, index, w, 3.0f)) feet.push_back(*h);
        }
    struct Hull {
        glm::vec3 point;
        std::optional<float> height;
    };
    std::vector<Hull> hull;
    for (const glm::vec3& corner : layout.corners) {
        const glm::vec3 w = c.position + turned(c.rotation, corner);
        if (craft_blocked_at(world, cells, crafts, index, w))
            hull.push_back({corner, craft_push_out(world, cells, crafts, index, w, 2.0f)});
    }
    if (c.state == CraftFlight::Flying && speed > 25.0f && cell_solid(world, c.position + 2.0f * c.velocity))
        ev.pull_up = true;
    const bool hull_all_found = std::all_of(hull.begin(), hull.end(), [](const Hull& h) { return h.height; });
    if (!feet.empty() && hull_all_found) {
        const float d = -c.velocity.y;
        const float up = turned(c.rotation, {0.0f, 1.0f, 0.0f}).y;
        if ((d > 1.6f * s || up < 0.85f) && c.hit_cooldown == 0.0f) {
            const glm::vec3 point = layout.feet.front();
            if (c.state == CraftFlight::Flying || c.state == CraftFlight::Landed)
                if (wear_section(c, layout, point, std::max(1.0f, d - s) * 0.03f / d_strength))
                    ev.destroyed = true;
            ev.impact = CraftImpact{d, point};
            c.hit_cooldown = 0.8f;
        }
        float rise = *std::max_element(feet.begin(), feet.end());
        for (const Hull& h : hull)
            rise = std::max(rise, *h.height);
        c.position.y += rise;
        c.velocity.y = std::max(c.velocity.y, 0.0f);
        const float across = std::hypot(c.velocity.x, c.velocity.z);
        if (up > 0.85f && d < 1.6f * s && across < 12.0f && in.lift_axis <= 0.1f &&
            std::abs(c.throttle) < 0.3f) {
            c.state = CraftFlight::Landed;
            c.throttle = 0.0f;
            c.velocity = c.spin = glm::vec3(0.0f);
            c.rotation = levelled(c.rotation);
            ev.touched_down = true;
        } else {
            c.velocity *= 0.96666664f;
        }
        return true;
    }
    if (hull.empty()) return !feet.empty();
    const bool scrape = speed < 2.0f * s && std::all_of(hull.begin(), hull.end(), [](const Hull& h) {
                            return h.height && *h.height < 1.2f;
                        });
    if (scrape) {
        float rise = 0.0f;
        for (const Hull& h : hull)
            rise = std::max(rise, *h.height);
        c.position.y += rise;
        c.velocity.y = std::max(c.velocity.y, 0.0f);
        c.velocity *= 0.95f;
    } else {
        c.position = old_position;
        c.rotation = old_rotation;
        c.velocity *= -0.25f;
        c.spin *= -0.4f;
    }
    if (speed > s && c.hit_cooldown == 0.0f) {
        const glm::vec3 point = hull.front().point;
        if (c.state == CraftFlight::Flying || c.state == CraftFlight::Landed) {
            const float loss = ((speed > 5.0f * s ? 1.0f : 0.0f) + (speed - s) * 0.02f) / d_strength;
            if (wear_section(c, layout, point, loss)) ev.destroyed = true;
        }
        ev.impact = CraftImpact{speed, point};
        c.hit_cooldown = 0.6f;
    }
    return true;
}

void flight_step(Craft& c, CraftStepEvents& ev, const CraftLayout& layout, const CraftParameters& p,
                 std::span<const Craft> crafts, uint64_t index, const world::World& world,
                 CraftSolidCells& cells, const CraftControls& in, bool piloted, CraftAir air) {
    const glm::vec3 start_position = c.position;
    const glm::quat start_rotation = c.rotation;
    const float k = std::min(1.0f, 1.3f * air.density);
    c.boosting = in.boost && c.tank > 0.02f && piloted;
    const float tb = p.handling_b;
    if (c.boosting)
        c.tank -= kTick / tb;
    else
        c.tank = std::min(1.0f, c.tank + kTick / (2.5f * tb));
    const float vacuum_top = p.top_speed;
    const float air_top = p.thrust;
    float v_top = vacuum_top + (air_top - vacuum_top) * k;
    if (c.boosting) v_top *= p.handling_a;
    if (c.gear_deploy > 0.5f) v_top = std::min(v_top, 0.35f * air_top);
    const float cf = 0.35f + 0.65f * mean(c.sections);
    const float omega = p.turn_rate;
    glm::vec3 target;
    const float b = turned(c.rotation, {1.0f, 0.0f, 0.0f}).y;
    if (piloted) {
        target = {in.pitch_axis * omega * cf, in.yaw_axis * 0.8f * omega * cf,
                  in.roll_axis * 1.6f * omega * cf};
        if (k > 0.2f && std::abs(in.roll_axis) < 0.1f)
            target.z =
                std::clamp((std::asin(std::min(1.0f, std::max(-1.0f, b))) - 0.6f * in.yaw_axis) * 1.5f * k,
                           -1.6f * omega, 1.6f * omega);
    } else {
        const float n = turned(c.rotation, {0.0f, 0.0f, -1.0f}).y;
        target = {std::clamp(-1.2f * std::asin(std::clamp(n, -1.0f, 1.0f)), -omega, omega), 0.0f,
                  std::clamp(1.2f * std::asin(std::clamp(b, -1.0f, 1.0f)), -1.6f * omega, 1.6f * omega)};
    }
    const float step = std::max(0.3f, omega * glm::length(glm::vec3(1.0f, 0.8f, 1.6f))) *
                       std::clamp(5.0f * omega, 0.6f, 10.0f) * kTick;
    c.spin += clamp_length(target - c.spin, step);
    const glm::quat before_turn = c.rotation;
    rotate_by_spin(c);
    const float accel = p.turn * cf * (c.boosting ? 1.8f : 1.0f);
    const glm::vec3 wanted = turned(
        c.rotation, {in.strafe_axis * 0.35f * v_top, in.lift_axis * 0.3f * v_top, -c.throttle * v_top});
    glm::vec3 e = wanted - c.velocity;
    const float speed = glm::length(c.velocity);
    if (speed <= 1.05f * v_top || k <= 0.02f) {
        c.velocity += clamp_length(e, accel * kTick);
    } else {
        c.velocity *= 1.0f - (0.9f * air.density + 0.25f) * kTick;
        c.heat += std::sqrt(air.density) * std::max(0.0f, speed / v_top - 1.05f) * 1.2f / p.inertia * kTick;
        const float n = glm::length(c.velocity);
        glm::vec3 side = e;
        if (n > 0.0f) {
            const glm::vec3 dir = c.velocity / n;
            side -= dir * glm::dot(e, dir);
        }
        c.velocity += clamp_length(side, accel * kTick);
    }
    c.heat = std::max(0.0f, c.heat - 0.001f);
    if (c.heat > 1.0f) {
        c.sections[0] = std::max(0.0f, c.sections[0] - (c.heat - 1.0f) * 0.05f * kTick * 10.0f);
        if (c.hit_cooldown == 0.0f) {
            ev.overheated = true;
            c.hit_cooldown = 3.0f;
        }
        if (c.sections[0] == 0.0f) ev.destroyed = true;
    }
    const float over =
        speed > 1.05f * v_top ? std::sqrt(k) * std::clamp(2.0f * (speed / v_top - 1.1f), 0.0f, 1.0f) : 0.0f;
    const float strain = std::max(std::clamp((c.heat - 0.15f) / 0.6f, 0.0f, 1.0f), over);
    c.strain_level += (strain - c.strain_level) * 0.048770607f;
    const float engine =
        std::min(1.0f, (c.boosting ? 0.4f : 0.0f) + 0.4f * std::abs(c.throttle) +
                           0.6f * std::min(1.0f, glm::length(e) / std::max(0.5f * accel, 1.0f)));
    c.engine_level += (engine - c.engine_level) * 0.064493f;
    const glm::vec3 old_position = c.position;
    c.position += c.velocity * kTick;
    // A craft the step left where it was asks nothing of its contacts until the blocks around it
    // change.
    const bool unmoved = c.position == start_position && c.rotation == start_rotation;
    std::optional<uint64_t> fingerprint;
    if (unmoved) {
        fingerprint = rest_fingerprint(world, crafts, index);
        if (c.rest == fingerprint) return;
    } else {
        c.rest.reset();
    }
    const glm::vec3 moved_position = c.position;
    const glm::quat moved_rotation = c.rotation;
    const glm::vec3 moved_velocity = c.velocity;
    const bool touched =
        contacts(c, ev, layout, p, crafts, index, world, cells, in, old_position, before_turn, speed);
    const bool changed = c.position != moved_position || c.rotation != moved_rotation ||
                         moved_velocity != glm::vec3(0.0f) || c.velocity != glm::vec3(0.0f) ||
                         c.hit_cooldown != 0.0f || ev.impact || ev.touched_down || ev.destroyed;
    if (unmoved && !ev.pull_up && !(touched && changed))
        c.rest = fingerprint;
    else
        c.rest.reset();
}

}  // namespace

Craft::Craft(const saved::Craft& r)
    : rotation(r.rotation),
      id(r.id),
      kind(r.kind),
      position(r.position),
      velocity(r.velocity),
      spin(r.spin),
      sections(r.sections),
      throttle(r.throttle),
      heat(r.heat),
      tank(r.tank),
      built(r.built),
      gear_deploy(r.gear ? 1.0f : 0.0f),
      ramp_deploy(r.ramp ? 1.0f : 0.0f),
      gear(r.gear),
      ramp(r.ramp),
      derelict(r.derelict),
      looted(r.looted) {
    if (std::holds_alternative<saved::Landed>(r.state)) state = CraftFlight::Landed;
    if (const float* t = std::get_if<float>(&r.state)) {
        state = CraftFlight::Burning;
        burn_time = *t;
    }
    if (std::holds_alternative<saved::Wreck>(r.state)) state = CraftFlight::Wreck;
}

saved::Craft Craft::record() const {
    saved::Craft r;
    r.kind = kind;
    r.id = id;
    r.position = position;
    r.rotation = rotation;
    r.velocity = velocity;
    r.spin = spin;
    r.sections = sections;
    switch (state) {
        case CraftFlight::Flying:
            r.state = saved::Flying{};
            break;
        case CraftFlight::Landed:
            r.state = saved::Landed{};
            break;
        case CraftFlight::Burning:
            r.state = burn_time;
            break;
        case CraftFlight::Wreck:
            r.state = saved::Wreck{};
            break;
    }
    r.throttle = throttle;
    r.gear = gear;
    r.ramp = ramp;
    r.heat = heat;
    r.tank = tank;
    r.derelict = derelict;
    r.looted = looted;
    r.built = built;
    return r;
}

float craft_air_factor(float y) {
    return 1.0f - base::smooth01((y - 700.0f) / 300.0f);
}

CraftAir craft_air(glm::vec3 p, CraftSky sky) {
    const bool site =
        p.y > 5791.84f && p.y < 7440.8f &&
        std::sqrt((p.x - 2600.0f) * (p.x - 2600.0f) + (p.z + 3400.0f) * (p.z + 3400.0f)) < 1301.0f;
    if (site || sky.airless || sky.moon) return {2.944f, 0.0f};
    const float a = craft_air_factor(p.y);
    CraftAir air;
    air.density = a * std::max(std::exp(-std::max(p.y / 2.0f, 0.0f) / 1400.0f), 0.05f * a);
    if (p.y <= 1000.0f) {
        const float r = 48000.0f / (std::max(p.y, 0.0f) + 48000.0f);
        air.gravity = 18.4f * r * r * a;
    }
    return air;
}

const CraftEntry& craft_entry(const Craft& craft) {
    return spacecraft_entry(craft.kind);
}

const CraftLayout& craft_layout(const Craft& craft) {
    return layout_of(craft.kind);
}

Craft new_craft(uint64_t kind, glm::vec3 position, glm::quat rotation) {
    const CraftEntry& entry = spacecraft_entry(kind);
    Craft c;
    c.id = entry.id;
    c.kind = kind;
    c.position = position;
    c.rotation = rotation;
    c.built = entry.length;
    return c;
}

std::optional<Craft> check_loaded_craft(const saved::Craft& record) {
    Craft c(record);
    const auto& catalogue = load_spacecraft_catalog();
    const auto known = std::find_if(catalogue.begin(), catalogue.end(),
                                    [&](const CraftEntry& e) { return e.id == record.id; });
    if (known != catalogue.end())
        c.kind = static_cast<uint64_t>(known - catalogue.begin());
    else if (record.kind >= catalogue.size())
        return std::nullopt;
    const glm::quat& q = c.rotation;
    const bool finite = std::isfinite(c.position.x) && std::isfinite(c.position.y) &&
                        std::isfinite(c.position.z) && std::isfinite(q.x) && std::isfinite(q.y) &&
                        std::isfinite(q.z) && std::isfinite(q.w) && std::isfinite(c.sections[0]) &&
                        std::isfinite(c.sections[1]) && std::isfinite(c.sections[2]);
    if (!finite) return std::nullopt;
    // A zero quaternion cannot be normalised: it stands for no turn.
    c.rotation = glm::length(q) > 0.0f ? glm::normalize(q) : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    if (c.state == CraftFlight::Burning) c.state = CraftFlight::Wreck;
    const CraftEntry& entry = catalogue[c.kind];
    if (c.state == CraftFlight::Landed && c.built == 0.0f) {
        const CraftLayout& layout = layout_of(c.kind);
        const bool big = entry.craft_class == CraftClass::Carrier ||
                         entry.craft_class == CraftClass::Battleship ||
                         entry.craft_class == CraftClass::Mothership;
        float g0 = 0.0f;
        if (!big && entry.catalogue_length <= 360.0f) {
            const float cl = std::max(entry.catalogue_length, 0.01f);
            g0 =
                std::clamp(0.12f * std::max(0.1f, layout.bounds_max.y - std::max(layout.bounds_min.y, 0.0f)) *
                               cl / entry.length,
                           0.6f, 3.5f);
        }
        c.position.y += layout.gear_height - g0;
    }
    c.built = entry.length;
    return c;
}

std::vector<std::pair<std::string, glm::vec3>> craft_roster(std::span<const Craft> crafts) {
    std::vector<std::pair<std::string, glm::vec3>> out;
    for (const Craft& c : crafts)
        out.emplace_back(craft_display_name(craft_entry(c)), c.position);
    return out;
}

bool damage_section(Craft& craft, glm::vec3 point, float amount) {
    if (craft.state == CraftFlight::Burning || craft.state == CraftFlight::Wreck) return false;
    const CraftEntry& entry = craft_entry(craft);
    const CraftParameters p = craft_parameters(entry.craft_class, entry.length, entry.beam);
    return wear_section(craft, craft_layout(craft), point, amount / p.size_factor);
}

CraftStepEvents tick_spacecraft(std::span<Craft> crafts, uint64_t index, const world::World& world,
                                CraftSolidCells& cells, CraftSky sky, const CraftControls& in,
                                const CraftOccupant& occupant) {
    if (index >= crafts.size()) panic("tick_spacecraft: craft index past the list");
    CraftStepEvents ev;
    Craft& c = crafts[index];
    const CraftEntry& entry = craft_entry(c);
    const CraftLayout& layout = craft_layout(c);
    const CraftParameters p = craft_parameters(entry.craft_class, entry.length, entry.beam);
    c.hit_flash = std::max(0.0f, c.hit_flash - 0.025f);
    c.hit_cooldown =
        c.hit_cooldown != c.hit_cooldown ? c.hit_cooldown : std::max(0.0f, c.hit_cooldown - kTick);
    if (c.door_open.size() != layout.doors.size()) c.door_open.assign(layout.doors.size(), 0.0f);
    const bool dead = c.state == CraftFlight::Burning || c.state == CraftFlight::Wreck || c.derelict;
    for (size_t i = 0; i < layout.doors.size(); ++i) {
        const glm::vec3 centre = layout.doors[i].centre;
        float rate = -1.0f / 30.0f;
        if (occupant.aboard &&
            glm::distance(occupant.local_feet + glm::vec3(0.0f, 0.9f, 0.0f), centre) < 2.4f)
            rate = dead ? -1.0f / 30.0f : 0.05f;
        const float old = c.door_open[i];
        c.door_open[i] = std::clamp(old + rate, 0.0f, 1.0f);
        if (old == 0.0f && c.door_open[i] > 0.0f) {
            ev.door_opened = true;
            ev.door_point = centre;
        }
    }
    if (in.command == 1 && can_land(p)) {
        c.gear = !c.gear;
        ev.gear_toggled = c.gear ? 1 : 0;
    }
    c.gear_deploy = std::clamp(c.gear_deploy + (c.gear && can_land(p) ? 0.7f : -0.7f) / 60.0f, 0.0f, 1.0f);
    c.ramp_deploy = std::clamp(c.ramp_deploy + (c.ramp ? 0.5f : -0.5f) / 60.0f, 0.0f, 1.0f);
    const CraftAir air = craft_air(c.position, sky);
    switch (c.state) {
        case CraftFlight::Burning:
            burning_step(c, ev, layout, crafts, index, world, cells, air);
            return ev;
        case CraftFlight::Wreck:
            c.engine_level = 0.0f;
            c.strain_level *= 0.95f;
            return ev;
        case CraftFlight::Flying:
        case CraftFlight::Landed:
            break;
    }
    const bool piloted = in.command != 2;
    CraftControls axes = in;
    if (piloted) {
        c.throttle = std::clamp(c.throttle + in.throttle_axis * 0.7f * kTick, -0.4f, 1.0f);
        if (std::abs(in.throttle_axis) < 0.1f && std::abs(c.throttle) < 0.04f) c.throttle = 0.0f;
    } else {
        c.throttle = 0.0f;
        axes = CraftControls{};
    }
    if (c.state == CraftFlight::Landed) {
        c.velocity = c.spin = glm::vec3(0.0f);
        c.engine_level += ((piloted ? 0.08f : 0.0f) - c.engine_level) * 2.0f * kTick;
        if (!piloted || (axes.lift_axis <= 0.3f && c.throttle <= 0.05f)) {
            const uint64_t fingerprint = rest_fingerprint(world, crafts, index);
            if (c.rest == fingerprint) return ev;
            bool held = layout.feet.empty();
            for (const glm::vec3& foot : layout.feet)
                if (craft_blocked_at(world, cells, crafts, index,
                                     c.position + turned(c.rotation, foot) - glm::vec3(0.0f, 0.3f, 0.0f))) {
                    held = true;
                    break;
                }
            if (!held) {
                c.state = CraftFlight::Flying;
                c.rest.reset();
                return ev;
            }
            c.rest = fingerprint;
            return ev;
        }
        c.state = CraftFlight::Flying;
        c.position.y += 0.15f;
        c.velocity.y = 2.0f;
        ev.took_off = true;
    }
    flight_step(c, ev, layout, p, crafts, index, world, cells, axes, piloted, air);
    return ev;
}

// ---- layout queries

bool part_in_the_way(const LayoutPart& part, PartState s) {
    if (part.solid != 1) return false;
    switch (part.kind) {
        case PartKind::Door:
            return part.index >= s.door_open.size() || s.door_open[part.index] < 0.6f;
        case PartKind::RampStep:
            return s.ramp_deploy > 0.95f;
        case PartKind::RampDoor:
            return s.ramp_deploy < 0.5f;
        case PartKind::Gear:
            return false;
        default:
            return true;
    }
}

namespace {

bool part_blocks(const LayoutPart& part, glm::vec3 min, glm::vec3 max, PartState s) {
    for (int a = 0; a < 3; ++a)
        if (!(min[a] < part.max[a] && max[a] > part.min[a])) return false;
    return part_in_the_way(part, s);
}

}  // namespace

bool layout_box_blocked(const CraftLayout& layout, glm::vec3 min, glm::vec3 max, PartState s) {
    for (const uint32_t i : layout.large_parts)
        if (part_blocks(layout.parts[i], min, max, s)) return true;
    const int32_t x0 = base::floor_to<int32_t>(min.x * 0.125f), x1 = base::floor_to<int32_t>(max.x * 0.125f);
    const int32_t z0 = base::floor_to<int32_t>(min.z * 0.125f), z1 = base::floor_to<int32_t>(max.z * 0.125f);
    for (int32_t z = z0; z <= z1; ++z)
        for (int32_t x = x0; x <= x1; ++x) {
            const auto cell = layout.grid.find({x, z});
            if (cell == layout.grid.end()) continue;
            for (const uint32_t i : cell->second)
                if (part_blocks(layout.parts[i], min, max, s)) return true;
        }
    return false;
}

bool move_in_craft(const Craft& craft, float height, glm::vec3& feet, int axis, float delta) {
    if (delta == 0.0f) return false;
    const CraftLayout& layout = craft_layout(craft);
    const PartState s{craft.door_open, craft.ramp_deploy};
    const auto blocked = [&](glm::vec3 p) {
        return layout_box_blocked(layout, {p.x - 0.278f, p.y + 0.002f, p.z - 0.278f},
                                  {p.x + 0.278f, p.y + height - 0.002f, p.z + 0.278f}, s);
    };
    const float start = feet[axis];
    glm::vec3 p = feet;
    p[axis] = start + delta;
    if (!blocked(p)) {
        feet = p;
        return false;
    }
    float lo = 0.0f, hi = 1.0f;
    for (int i = 0; i < 10; ++i) {
        const float mid = (lo + hi) / 2.0f;
        p[axis] = start + delta * mid;
        (blocked(p) ? hi : lo) = mid;
    }
    const float m = lo * delta;
    feet[axis] = std::abs(m) > 0.004f ? start + (m - 0.004f * (delta > 0.0f ? 1.0f : -1.0f)) : start;
    return true;
}

bool craft_cell_solid(const world::BlockPos& cell, uint64_t revision, const world::World& world,
                      CraftSolidCells& cells) {
    auto& known = cells.known;
    if (known.size() > kCraftSolidCacheCells) known.clear();
    if (const auto found = known.find(cell); found != known.end() && found->second.revision == revision)
        return found->second.solid;
    const bool solid = world::is_solid(world::block_at(world, cell));
    diag::add_frame_timing("n_craft_solid_miss", 1);
    known.insert_or_assign(cell, CraftSolidCells::Known{revision, solid});
    return solid;
}

bool craft_blocked_at(const world::World& world, CraftSolidCells& cells, std::span<const Craft> crafts,
                      uint64_t self, glm::vec3 point) {
    const world::BlockPos cell{base::floor_to<int32_t>(point.x), base::floor_to<int32_t>(point.y),
                               base::floor_to<int32_t>(point.z)};
    if (craft_cell_solid(cell, world::chunk_edit_revision(world, cell), world, cells)) return true;
    for (size_t i = 0; i < crafts.size(); ++i) {
        if (i == self) continue;
        const Craft& other = crafts[i];
        const CraftLayout& layout = craft_layout(other);
        if (glm::distance(point, other.position) > layout.radius + 1.0f) continue;
        const glm::vec3 local = glm::inverse(other.rotation) * (point - other.position);
        if (layout_box_blocked(layout, local - glm::vec3(0.05f), local + glm::vec3(0.05f),
                               PartState{other.door_open, other.ramp_deploy}))
            return true;
    }
    return false;
}

std::optional<float> craft_push_out(const world::World& world, CraftSolidCells& cells,
                                    std::span<const Craft> crafts, uint64_t self, glm::vec3 point,
                                    float limit) {
    if (limit < 0.0f) return std::nullopt;
    const auto blocked = [&](float up) {
        return craft_blocked_at(world, cells, crafts, self, point + glm::vec3(0.0f, up, 0.0f));
    };
    float c = 0.0f;
    while (blocked(c)) {
        c += 1.0f;
        if (c > limit) return std::nullopt;
    }
    float lo = std::max(c - 1.0f, 0.0f), hi = c;
    for (int i = 0; i < 4; ++i) {
        const float mid = (lo + hi) / 2.0f;
        (blocked(mid) ? lo : hi) = mid;
    }
    return hi;
}

bool craft_within_reach(glm::vec3 point, const Craft& craft) {
    return glm::distance(point, craft.position) - craft_layout(craft).radius <= 1200.0f;
}

}  // namespace mf::game
