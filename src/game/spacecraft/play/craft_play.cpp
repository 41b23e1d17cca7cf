#include "game/spacecraft/play/craft_play.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#include "base/hash.h"
#include "base/num.h"
#include "base/panic.h"
#include "game/core/sight/aim.h"
#include "game/core/sight/body_box.h"
#include "game/core/events.h"
#include "game/core/input.h"
#include "game/core/player.h"
#include "game/core/sight/ray_box.h"
#include "game/core/sight/world_probes.h"
#include "game/records/catalogues/craft_catalog.h"
#include "game/records/items/item_names.h"
#include "game/records/text.h"
#include "game/spacecraft/layout/craft_frame.h"
#include "game/spacecraft/layout/craft_layout.h"
#include "game/spacecraft/spacecraft_state.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr size_t kMostDebris = 400;

glm::vec3 to_world(const Craft& c, glm::vec3 local) {
    return craft_point_to_world(c.position, c.rotation, local);
}

glm::vec3 to_local(const Craft& c, glm::vec3 world_point) {
    return glm::inverse(c.rotation) * (world_point - c.position);
}

bool sound(const Craft& c) {
    return c.state == CraftFlight::Flying || c.state == CraftFlight::Landed;
}

bool ruined(const Craft& c) {
    return c.state == CraftFlight::Burning || c.state == CraftFlight::Wreck;
}

// Whether a standing body (world feet) overlaps a blocking part of the craft. The body is taken
// into the craft's frame in 2 x 8 x 2 pieces, each as the bounds of its turned corners, so a turned
// craft errs wide by a piece at most.
bool body_in_craft(const Craft& c, glm::vec3 feet) {
    const CraftLayout& layout = craft_layout(c);
    const PartState parts{c.door_open, c.ramp_deploy};
    const glm::vec3 piece(kPlayerHalfWidth, kPlayerHeight / 8.0f, kPlayerHalfWidth);
    const glm::vec3 base = feet - glm::vec3(kPlayerHalfWidth, 0.0f, kPlayerHalfWidth);
    for (int py = 0; py < 8; ++py)
        for (int px = 0; px < 2; ++px)
            for (int pz = 0; pz < 2; ++pz) {
                const glm::vec3 at = base + piece * glm::vec3(float(px), float(py), float(pz));
                glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
                for (int k = 0; k < 8; ++k) {
                    const glm::vec3 corner =
                        at + piece * glm::vec3(float(k & 1), float((k >> 1) & 1), float((k >> 2) & 1));
                    lo = glm::min(lo, to_local(c, corner));
                    hi = glm::max(hi, to_local(c, corner));
                }
                if (layout_box_blocked(layout, lo, hi, parts)) return true;
            }
    return false;
}

// Where an ejected pilot comes out: above the seat and behind it, lifted straight up past the
// craft's own boxes and the blocks when a tipped hull or a tree crown would hold the body there.
glm::vec3 ejection_point(const Craft& c, const world::World& world) {
    const CraftLayout& layout = craft_layout(c);
    const glm::vec3 start = to_world(c, layout.seat + glm::vec3(0.0f, 2.5f, 2.5f));
    const float most = 2.0f * layout.radius + kPlayerHeight;
    for (float up = 0.0f; up <= most; up += 0.25f) {
        const glm::vec3 feet = start + glm::vec3(0.0f, up, 0.0f);
        if (!body_in_craft(c, feet) && !box_hits_solid(kPlayerHalfWidth, kPlayerHeight, world, feet))
            return feet;
    }
    return start + glm::vec3(0.0f, most, 0.0f);
}

Craft& craft_at(SpacecraftState& s, uint64_t index) {
    if (index >= s.crafts.size()) panic("spacecraft: craft index past the list");
    return s.crafts[index];
}

glm::vec3 nose(const Craft& c) {
    return c.rotation * glm::vec3(0.0f, 0.0f, -1.0f);
}

// Three numbers in [-1, 1) from the low 30 bits of a draw, 10 bits each from the lowest.
std::array<float, 3> three_signed(uint64_t v) {
    std::array<float, 3> out{};
    for (int k = 0; k < 3; ++k)
        out[k] = static_cast<float>((v >> (10 * k)) & 0x3FFu) / 511.5f - 1.0f;
    return out;
}

std::string_view where_key(InteriorKind k) {
    switch (k) {
        case InteriorKind::Decks:
            return "chat.spacecraft.where.decks";
        case InteriorKind::Hangar:
            return "chat.spacecraft.where.hangar";
        default:
            return "chat.spacecraft.where.cockpit";
    }
}

std::string_view size_word(float length) {
    if (length < 16.0f) return "small";
    if (length < 30.0f) return "medium";
    if (length < 60.0f) return "large";
    if (length < 120.0f) return "huge";
    return "immense";
}

float distance2(glm::vec3 a, glm::vec3 b) {
    const glm::vec3 d = a - b;
    return glm::dot(d, d);
}

}  // namespace

CraftPick pick_craft_part(std::span<const Craft> crafts, const ViewRay& ray, std::optional<float> block) {
    const float reach = glm::length(ray.origin - ray.head) + kReach + 0.5f;
    CraftPick best;
    for (size_t i = 0; i < crafts.size(); ++i) {
        const Craft& c = crafts[i];
        const CraftLayout& layout = craft_layout(c);
        if (glm::length(c.position - ray.head) > layout.radius + kReach + 2.0f) continue;
        const glm::vec3 o = to_local(c, ray.origin);
        const glm::vec3 d = glm::inverse(c.rotation) * ray.direction;
        const PartState state{c.door_open, c.ramp_deploy};
        std::optional<float> nearest;
        for (const LayoutPart& part : layout.parts) {
            if (!part_in_the_way(part, state)) continue;
            const auto t = ray_box_entry(o, d, part.min, part.max);
            if (t && *t <= reach && (!nearest || *t < *nearest)) nearest = t;
        }
        if (!nearest) continue;
        const glm::vec3 point = ray.origin + ray.direction * *nearest;
        if (glm::length(point - ray.head) > kReach + 0.5f) continue;
        if (!best.found || *nearest < best.distance) best = {true, i, *nearest, point};
    }
    if (best.found && block && best.distance > *block + 0.05f) return {};
    return best;
}

CraftInside craft_interior_at(std::span<const Craft> crafts, bool piloting_or_flying, glm::vec3 point) {
    if (piloting_or_flying) return {false, 0};
    for (size_t i = 0; i < crafts.size(); ++i) {
        const Craft& c = crafts[i];
        const CraftLayout& layout = craft_layout(c);
        if (!(glm::length(point - c.position) < layout.radius + 4.0f)) continue;
        const glm::vec3 l = to_local(c, point);
        for (const LayoutBox& b : layout.walk_boxes)
            if (glm::all(glm::greaterThanEqual(l, b.min)) && glm::all(glm::lessThanEqual(l, b.max)))
                return {true, i};
    }
    return {false, crafts.size()};
}

void spawn_craft_debris(CraftWreckage& w, const Craft& c, float fraction) {
    const CraftLayout& layout = craft_layout(c);
    std::vector<const LayoutPart*> hull;
    for (const LayoutPart& p : layout.parts)
        if (p.kind == PartKind::Hull && p.finish != kFinishGlow) hull.push_back(&p);
    if (hull.empty()) return;
    const auto wanted = static_cast<size_t>(std::floor(fraction * static_cast<float>(hull.size())));
    const size_t pieces = std::min<size_t>(std::max<size_t>(wanted, 6), 60);
    const float spread = std::clamp(0.6f * layout.radius, 6.0f, 60.0f);
    const float gravity = c.position.y > 1000.0f ? 0.0f : 18.4f;
    const float cap = std::max(0.25f * layout.radius, 0.6f);
    for (size_t k = 0; k < pieces; ++k) {
        const uint64_t a = base::splitmix64(w.debris_counter - 0x61c8864544469079ull);
        const uint64_t b = base::splitmix64(w.debris_counter - 0x61c88645e27e0a32ull);
        w.debris_counter += 5'308'871'538ull;
        const auto cs = three_signed(a), es = three_signed(b);
        const size_t pick =
            (7919 * k + static_cast<size_t>(std::floor(1000.0f * std::abs(es[0])))) % hull.size();
        const LayoutPart& part = *hull[pick];
        WreckPiece piece;
        piece.orientation = c.rotation;
        piece.position = to_world(c, (part.min + part.max) * 0.5f);
        piece.extents = glm::min(part.max - part.min, glm::vec3(cap));
        piece.colour = {part.colour * glm::vec3(0.5f, 0.45f, 0.42f), 1.0f};
        piece.spin = 3.0f * glm::vec3(cs[0], cs[1], cs[2]);
        const glm::vec3 off = piece.position - c.position;
        const float len = glm::length(off);
        const glm::vec3 dir = len > 0.0f ? off / len : glm::vec3(0.0f, 1.0f, 0.0f);
        piece.velocity =
            c.velocity + spread * (0.4f + 0.6f * std::abs(es[2])) *
                             (dir + 0.6f * glm::vec3(es[0], es[1], es[2]) + glm::vec3(0.0f, 0.4f, 0.0f));
        piece.gravity = gravity;
        w.pieces.push_back(piece);
    }
    if (w.pieces.size() > kMostDebris)
        w.pieces.erase(w.pieces.begin(),
                       w.pieces.begin() + static_cast<std::ptrdiff_t>(w.pieces.size() - kMostDebris));
}

// ---- aboard and at the controls

bool may_board_craft(const SpacecraftState& s, const Player& player, bool on_foot) {
    return player.health > 0.0f && on_foot && !s.craft_piloted;
}

bool board_craft_by_aim(SpacecraftState& s, Player& player, Events& events, const ViewRay& ray,
                        std::optional<float> block) {
    std::optional<uint64_t> won;
    float best = 0.0f;
    for (size_t i = 0; i < s.crafts.size(); ++i) {
        const Craft& c = s.crafts[i];
        if (!sound(c)) continue;
        const CraftLayout& layout = craft_layout(c);
        if (glm::length(c.position - ray.head) > layout.radius + kReach + 2.0f) continue;
        const std::pair<glm::vec3, glm::vec2> aims[2] = {
            {to_world(c, layout.console), {0.75f, 6.15f}},
            {to_world(c, layout.seat + glm::vec3(0.0f, 0.7f, 0.0f)), {0.7f, 6.1f}}};
        for (const auto& [p, limits] : aims) {
            const float t = std::max(0.0f, glm::dot(p - ray.origin, ray.direction));
            if (!(glm::length(ray.origin + t * ray.direction - p) < limits.x)) continue;
            if (glm::length(p - ray.head) > limits.y) continue;
            if (!won || t < best) {
                won = i;
                best = t;
            }
        }
    }
    if (won) {
        take_craft_controls(s, player, events, *won);
        return true;
    }
    const CraftPick pick = pick_craft_part(s.crafts, ray, block);
    if (!pick.found) return false;
    const Craft& c = s.crafts[pick.index];
    if (craft_entry(c).interior != InteriorKind::Cockpit || !sound(c)) return false;
    take_craft_controls(s, player, events, pick.index);
    return true;
}

CraftBoarding enter_craft(SpacecraftState& s, Player& player, Events& events, uint64_t index) {
    const Craft& c = craft_at(s, index);
    const CraftEntry& entry = craft_entry(c);
    const std::string name = craft_display_name(entry);
    if (entry.interior != InteriorKind::Cockpit) {
        const glm::vec3 at = to_world(c, craft_layout(c).exit);
        player.position = at;
        player.prev_position = at;
        player.velocity = glm::vec3(0.0f);
        s.craft_aboard = static_cast<uint32_t>(index);
        // Inside, the craft's frame carries the player; no deck of the avatar's does.
        post_notice(events, DeckAboard{});
        push_sound_at(events, "craft_door", at, 0.8f, 1.0f);
        push_chat_line(events,
                       fill_key("chat.spacecraft.aboard",
                                {{"name", name}, {"where", translate_key(where_key(entry.interior))}}));
        player.flying = 0;
        return CraftBoarding::Walked;
    }
    if (ruined(c)) {
        push_chat_line(events, fill_key("chat.spacecraft.cockpit_wrecked", {{"name", name}}));
        return CraftBoarding::Wrecked;
    }
    take_craft_controls(s, player, events, index);
    return CraftBoarding::Controls;
}

bool take_craft_controls(SpacecraftState& s, Player& player, Events& events, uint64_t index) {
    Craft& c = craft_at(s, index);
    if (ruined(c)) return false;
    s.craft_piloted = s.craft_aboard = static_cast<uint32_t>(index);
    post_notice(events, DeckAboard{});
    const bool derelict = std::exchange(c.derelict, false);
    push_sound_at(events, "craft_powerup", to_world(c, craft_layout(c).console), 0.8f, 1.0f);
    const std::string name = craft_display_name(craft_entry(c));
    if (derelict) push_chat_line(events, fill_key("chat.spacecraft.reactor_revived", {{"name", name}}));
    push_chat_line(events, fill_key("chat.spacecraft.controls", {{"name", name}}));
    // At a craft's controls the player holds nothing else: no rocket's helm or cabin, and neither
    // flies nor crouches.
    s.rocket.reset();
    s.rocket_cabin.reset();
    player.flying = 0;
    player.crouched = 0;
    return true;
}

void leave_craft_controls(SpacecraftState& s, const world::World& world, Player& player, Events& events,
                          bool forced) {
    const std::optional<uint32_t> was = std::exchange(s.craft_piloted, std::nullopt);
    if (!was || *was >= s.crafts.size()) return;
    const Craft& c = s.crafts[*was];
    const CraftLayout& layout = craft_layout(c);
    if (!forced && craft_entry(c).interior != InteriorKind::Cockpit) {
        player.position = to_world(c, layout.seat + glm::vec3(0.0f, 0.05f, 1.0f));
        player.velocity = glm::vec3(0.0f);
        s.craft_aboard = *was;
        if (c.state == CraftFlight::Flying)
            push_chat_line(events, translate_key("chat.spacecraft.autopilot"));
    } else if (c.state == CraftFlight::Landed) {
        player.position = to_world(c, {layout.bounds_max.x + 1.3f, 0.1f - layout.gear_height, layout.seat.z});
        player.velocity = c.velocity;
        s.craft_aboard.reset();
    } else {
        player.position = ejection_point(c, world);
        player.velocity = c.velocity;
        s.craft_aboard.reset();
        push_chat_line(events, translate_key("chat.spacecraft.ejected"));
    }
    player.prev_position = player.position;
    const glm::vec3 n = nose(c);
    player.yaw = std::atan2(n.x, -n.z);
    player.body_yaw = player.yaw;
    player.pitch = 0.0f;
}

bool pilot_craft(SpacecraftState& s, Player& player, Events& events, const world::World& world,
                 FrameInput& input) {
    if (!s.craft_piloted) return false;
    if (!(player.health > 0.0f) || *s.craft_piloted >= s.crafts.size()) {
        s.craft_piloted.reset();
        return false;
    }
    const Craft& c = s.crafts[*s.craft_piloted];
    if (c.state == CraftFlight::Burning || c.state == CraftFlight::Wreck) {
        leave_craft_controls(s, world, player, events, true);
        return false;
    }
    if (std::exchange(input.use_key, 0)) {
        leave_craft_controls(s, world, player, events, false);
        return true;
    }
    // The pilot sits in the seat, moving with the craft.
    player.position = craft_point_to_world(c.position, c.rotation, craft_layout(c).seat);
    player.prev_position = player.position;
    player.velocity = c.velocity;
    player.yaw = player.body_yaw = craft_heading(c.rotation);
    return true;
}

CraftView craft_camera(const SpacecraftState& s, const world::World& world, const CraftLook& look) {
    if (!s.craft_piloted || *s.craft_piloted >= s.crafts.size()) return {};
    const Craft& c = s.crafts[*s.craft_piloted];
    const CraftLayout& layout = craft_layout(c);
    const glm::quat ly = glm::angleAxis(-look.yaw, glm::vec3(0.0f, 1.0f, 0.0f));
    CraftView v;
    v.active = true;
    if (!look.chase) {
        v.eye = to_world(c, layout.eye);
        const glm::quat lp = glm::angleAxis(-look.pitch, glm::vec3(1.0f, 0.0f, 0.0f));
        v.target = v.eye + 20.0f * (c.rotation * (ly * lp * glm::vec3(0.0f, 0.0f, -1.0f)));
        v.fov = 1.2217305f;
        return v;
    }
    const glm::vec3 centre = to_world(c, {(layout.bounds_min.x + layout.bounds_max.x) * 0.5f,
                                          (layout.bounds_min.y + layout.bounds_max.y) * 0.5f, 0.0f});
    glm::vec3 offset;
    if (look.free_offset) {
        offset = *look.free_offset;
    } else {
        const CraftEntry& e = craft_entry(c);
        const float up = std::min(look.zoom * (0.6f * e.height + 0.32f * e.length + 3.0f), 900.0f);
        const float back = std::min(look.zoom * (1.25f * e.length + 9.0f), 2600.0f);
        const glm::quat lp = glm::angleAxis(look.pitch, glm::vec3(1.0f, 0.0f, 0.0f));
        offset = c.rotation * (ly * lp * glm::vec3(0.0f, up, back));
    }
    v.eye = glm::length(offset) >= 300.0f ? centre + offset : approach_point(world, centre, centre + offset);
    v.target = centre + nose(c) * layout.radius * 0.4f;
    v.fov = c.boosting ? 1.2217305f : 1.0821041f;
    return v;
}

CraftView craft_view(const SpacecraftState& s, const Player& player, const world::World& world) {
    CraftLook look;
    look.chase = player.camera_mode != 0;
    look.zoom = s.craft_zoom;
    return craft_camera(s, world, look);
}

// ---- whole crafts

float footprint_ground_height(const world::World& world, glm::vec3 centre, const CraftLayout& layout) {
    const float m = std::min(0.4f * layout.radius, 60.0f);
    int32_t top = std::numeric_limits<int32_t>::min();
    for (int dz = -1; dz <= 1; ++dz)
        for (int dx = -1; dx <= 1; ++dx)
            top = std::max(top, world::world_height_at(world, base::floor_to<int32_t>(centre.x + dx * m),
                                                       base::floor_to<int32_t>(centre.z + dz * m)));
    // The world's height is already the cell over the ground, the top block's height + 1.
    return static_cast<float>(std::max(top, 4));
}

void spawn_craft(SpacecraftState& s, Events& events, const world::World& world, glm::vec3 feet, float yaw,
                 uint64_t index) {
    const CraftEntry& e = spacecraft_entry(index);
    const CraftLayout& layout = layout_of(index);
    const float d = layout.radius + 6.0f;
    const glm::vec3 first{feet.x + std::sin(yaw) * d, feet.y, feet.z - std::cos(yaw) * d};
    const float h = -(yaw + base::kPi / 2.0f) / 2.0f;
    Craft c = new_craft(index, first, glm::quat(std::cos(h), 0.0f, std::sin(h), 0.0f));
    if (feet.y <= 900.0f) {
        const float ground = footprint_ground_height(world, first, layout);
        const bool lands = e.craft_class != CraftClass::Carrier && e.craft_class != CraftClass::Battleship &&
                           e.craft_class != CraftClass::Mothership && e.length <= 360.0f;
        if (lands) {
            c.position.y = ground + layout.gear_height + 0.05f;
            c.state = CraftFlight::Landed;
            c.gear = true;
            c.gear_deploy = 1.0f;
            c.ramp = layout.ramp.has_value();
        } else {
            const float far = 1.3f * layout.radius + 30.0f;
            c.position = {feet.x + std::sin(yaw) * far,
                          ground + std::max(layout.bounds_max.y, 30.0f) + 0.2f * layout.radius + 20.0f,
                          feet.z - std::cos(yaw) * far};
        }
    }
    s.crafts.push_back(std::move(c));
    push_sound_at(events, "craft_powerup", first, 0.8f, 1.0f);
    const std::string how =
        translate_key(layout.model ? "chat.spacecraft.how.model" : "chat.spacecraft.how.voxel");
    push_chat_line(
        events,
        fill_key("chat.spacecraft.spawned",
                 {{"name", craft_display_name(e)},
                  {"size", translate_key(fmt::format("chat.spacecraft.size.{}", size_word(e.length)))},
                  {"length", fmt::format("{:.0f}", e.length)},
                  {"how", how}}));
}

CraftSalvage salvage_craft(SpacecraftState& s, Events& events, uint64_t index, glm::vec3 local,
                           std::span<const std::pair<Slot, Slot>> guns) {
    Craft& c = craft_at(s, index);
    c.looted = true;
    CraftSalvage out;
    out.at = to_world(c, local);
    const CraftEntry& e = craft_entry(c);
    const int k = std::clamp(static_cast<int>(std::floor(std::sqrt(e.length))), 1, 40);
    out.drops = {{item::IronIngot, static_cast<uint16_t>(2 * k)},
                 {item::Coins, static_cast<uint16_t>(5 * k)},
                 {item::Torch, static_cast<uint16_t>(std::min(k, 16))}};
    push_sound_at(events, "pickup", out.at, 0.8f, 0.9f);
    push_chat_line(events, fill_key("chat.spacecraft.salvaged", {{"name", craft_display_name(e)},
                                                                 {"iron", std::to_string(2 * k)},
                                                                 {"coins", std::to_string(5 * k)}}));
    const uint64_t h =
        static_cast<uint64_t>(std::bit_cast<uint32_t>(c.position.x)) * 0x9E3779B97F4A7C15ull ^ c.kind;
    if (((h & 1u) && !c.derelict) || guns.empty()) return out;
    const uint64_t z = std::bit_cast<uint32_t>(c.position.z);
    const auto& [gun, ammo] = guns[((h ^ (z << 29)) >> 7) % guns.size()];
    const auto rounds = static_cast<uint16_t>(12 + 12 * ((h >> 23) & 3u));
    out.drops.push_back({gun, 1});
    out.drops.push_back({ammo, rounds});
    push_chat_line(events, fill_key("chat.spacecraft.salvaged_gun", {{"gun", translated_item_name(gun)},
                                                                     {"rounds", std::to_string(rounds)}}));
    return out;
}

void toggle_craft_ramp(SpacecraftState& s, Events& events, uint64_t index) {
    Craft& c = craft_at(s, index);
    const CraftLayout& layout = craft_layout(c);
    if (!layout.ramp) {
        push_chat_line(events, translate_key("chat.spacecraft.no_ramp"));
        return;
    }
    const bool was_down = c.ramp;
    c.ramp = !c.ramp;
    push_sound_at(events, "craft_ramp", to_world(c, layout.ramp->foot), 0.9f, was_down ? 1.1f : 1.0f);
    push_chat_line(events,
                   translate_key(c.ramp ? "chat.spacecraft.ramp_lowered" : "chat.spacecraft.ramp_raised"));
}

HandUse use_on_craft(SpacecraftState& s, Player& player, Events& events, const ViewRay& ray,
                     std::optional<float> block, bool on_foot) {
    HandUse use;
    if (!may_board_craft(s, player, on_foot)) return use;
    const CraftPick pick = pick_craft_part(s.crafts, ray, block);
    if (pick.found && !player.crouched) {
        use.handled = true;
        const Craft& c = s.crafts[pick.index];
        if (c.state == CraftFlight::Wreck && !c.looted) {
            const glm::vec3 local = glm::inverse(c.rotation) * (pick.point - c.position);
            const CraftSalvage loot = salvage_craft(s, events, pick.index, local, {});
            for (const CraftDrop& d : loot.drops)
                use.goods.push_back(
                    {d.item, d.amount, loot.at, {0.0f, 1.0f, 0.0f}, player.mode != GameMode::Dreamer});
            return use;
        }
        if (s.craft_aboard != pick.index) enter_craft(s, player, events, pick.index);
        return use;
    }
    if (pick.found) {
        toggle_craft_ramp(s, events, pick.index);
        use.handled = true;
    } else if (player.crouched && s.craft_aboard && *s.craft_aboard < s.crafts.size()) {
        toggle_craft_ramp(s, events, *s.craft_aboard);
        use.handled = true;
    }
    return use;
}

std::optional<CraftBreakUp> break_up_craft(SpacecraftState& s, const world::World& world, Player& player,
                                           Events& events, uint64_t index) {
    Craft& c = craft_at(s, index);
    if (ruined(c)) return std::nullopt;
    c.state = CraftFlight::Burning;
    c.burn_time = 0.0f;
    const Craft copy = c;
    push_sound_at(events, "craft_explosion", c.position, 1.3f, 1.0f);
    const CraftBreakUp out{c.position, 0.3f * craft_layout(c).radius};
    spawn_craft_debris(s.wreckage, copy, 0.3f);
    add_wreck_burst(s.wreck_effects, {out.centre, out.radius, {0.32f, 0.31f, 0.3f}, 8, 8, 6});
    if (s.craft_piloted == index) leave_craft_controls(s, world, player, events, true);
    push_chat_line(
        events, fill_key("chat.spacecraft.breaking_up", {{"name", craft_display_name(craft_entry(copy))}}));
    return out;
}

void say_craft_list(Events& events) {
    const auto& catalogue = load_spacecraft_catalog();
    push_chat_line(events,
                   fill_key("chat.spacecraft.list_header", {{"n", std::to_string(catalogue.size())}}));
    std::vector<CraftClass> classes;
    for (const CraftEntry& e : catalogue)
        if (std::find(classes.begin(), classes.end(), e.craft_class) == classes.end())
            classes.push_back(e.craft_class);
    for (const CraftClass k : classes) {
        std::vector<std::string_view> ids;
        for (const CraftEntry& e : catalogue)
            if (e.craft_class == k) ids.push_back(e.id);
        push_chat_line(events,
                       fmt::format("{} ({}): {}", craft_class_word(k), ids.size(), fmt::join(ids, " ")));
    }
}

void say_craft_fleet(std::span<const Craft> crafts, glm::vec3 me, Events& events) {
    if (crafts.empty()) {
        push_chat_line(events, translate_key("chat.spacecraft.fleet_none"));
        return;
    }
    std::vector<size_t> order(crafts.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return distance2(crafts[a].position, me) < distance2(crafts[b].position, me);
    });
    for (size_t k = 0; k < std::min<size_t>(6, order.size()); ++k) {
        const Craft& c = crafts[order[k]];
        push_chat_line(events, fmt::format("{}: {:.0f} {:.0f} {:.0f} ({:.0f} m)",
                                           craft_display_name(craft_entry(c)), c.position.x, c.position.y,
                                           c.position.z, std::sqrt(distance2(c.position, me))));
    }
}

std::optional<uint64_t> nearest_craft(std::span<const Craft> crafts, glm::vec3 me, bool need_sound) {
    std::optional<uint64_t> best;
    float best_d = 0.0f;
    for (size_t i = 0; i < crafts.size(); ++i) {
        if (need_sound && !sound(crafts[i])) continue;
        const float d = distance2(crafts[i].position, me);
        if (!best || d < best_d) {
            best = i;
            best_d = d;
        }
    }
    return best;
}

SmokePuffs spacecraft_chat_command(SpacecraftState& s, Player& player, Events& events,
                                   const world::World& world, std::string_view text, float clock) {
    SmokePuffs smoke;
    std::string word(text);
    const size_t a = word.find_first_not_of(" \t\r\n");
    word = a == std::string::npos ? std::string() : word.substr(a, word.find_last_not_of(" \t\r\n") - a + 1);
    for (char& ch : word)
        if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
    const glm::vec3 me = player.position;
    if (word.empty() || word == "list") {
        say_craft_list(events);
    } else if (word == "random") {
        const size_t n = load_spacecraft_catalog().size();
        const uint64_t t = base::saturating_cast<uint64_t>(std::floor(clock * 1000.0));
        spawn_craft(s, events, world, me, player.yaw, t % n);
    } else if (word == "board") {
        if (const auto i = nearest_craft(s.crafts, me, false))
            enter_craft(s, player, events, *i);
        else
            push_chat_line(events, translate_key("chat.spacecraft.none_around"));
    } else if (word == "burn") {
        if (const auto i = nearest_craft(s.crafts, me, true)) {
            s.crafts[*i].sections = {0.0f, 0.0f, 0.0f};
            if (const auto broke = break_up_craft(s, world, player, events, *i))
                smoke.puffs.push_back({broke->centre, broke->radius, kBreakUpPuffs});
        } else {
            push_chat_line(events, translate_key("chat.spacecraft.none_around"));
        }
    } else if (word == "fleet") {
        say_craft_fleet(s.crafts, me, events);
    } else if (const auto i = spacecraft_index_by_word(word)) {
        spawn_craft(s, events, world, me, player.yaw, *i);
    } else {
        push_chat_line(events, fill_key("chat.spacecraft.unknown", {{"id", word}}));
    }
    return smoke;
}

}  // namespace mf::game
