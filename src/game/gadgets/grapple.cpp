#include "game/gadgets/grapple.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/sight/world_probes.h"

namespace mf::game {

namespace {

constexpr int32_t kNoHook = -2;
constexpr int32_t kHookFlying = -1;
constexpr float kHookSpeed = 45.0f;
constexpr float kShortestRope = 1.4f;
constexpr float kHookReach = 38.0f;

float rope_to(const Player& player, glm::vec3 point) {
    return std::max(glm::length(point - (player.position + glm::vec3(0.0f, 0.9f, 0.0f))), kShortestRope);
}

// The hook in flight: it falls at 4 a second², stops short of a block or sticks in a body.
void fly_hook(GrappleLine& g, const Player& player, Events& events, const world::World& world,
              glm::vec3 muzzle, GadgetReach& bodies) {
    g.hook_velocity.y -= 0.06666667f;
    glm::vec3 step = g.hook_velocity / 60.0f;
    const float full = glm::length(step);
    if (!(full > 0.0f)) return;
    const glm::vec3 dir = step / full;
    const BlockRayHit block = cast_block_ray(world, g.hook, dir, full);
    if (block.hit) step = dir * block.distance;
    const glm::vec3 end = g.hook + step;
    if (const std::optional<HookedBody> hit = bodies.struck(g.hook, end)) {
        g.hook = hit->point;
        attach_grapple(g, player, events, hit->kind, hit->id, hit->centre, hit->bears);
        g.offset = hit->point - hit->centre;
        g.anchor = hit->point;
        return;
    }
    if (!block.hit) {
        g.hook = end;
        if (glm::length(g.hook - muzzle) > kHookReach) g.retract = 1;
        return;
    }
    g.hook = end - dir * 0.05f;
    push_sound_at(events, "gadget_grapple_hit", g.hook, 0.7f, 1.0f);
    attach_grapple(g, player, events, GrappleAnchor::Block, 0, g.hook, true);
}

// The held line: the anchor follows its body; reeling shortens the rope and drags small bodies.
void hold_line(GrappleLine& g, const Player& player, Events& events, bool reel_held, glm::vec3 hand,
               float& sound_timer, const HeldBody& held, GadgetReach& bodies) {
    g.reel = reel_held ? 1 : 0;
    glm::vec3 centre{0.0f};
    const bool beast = g.state == static_cast<int32_t>(GrappleAnchor::Beast);
    if (beast || g.state == static_cast<int32_t>(GrappleAnchor::Creature)) {
        if (!held.living) return end_grapple(g, events, hand);
        centre = held.centre;
        if (!beast) g.bears = held.drags ? 0 : 1;
    }
    g.anchor = g.state == 0 ? g.offset : centre + g.offset;
    g.hook = g.anchor;
    if (!g.reel) return;
    g.length = std::max(g.length - 0.15f, kShortestRope);
    if (sound_timer == 0.0f) {
        sound_timer = 0.3f;
        push_sound_at(events, "gadget_grapple_reel", hand, 0.4f, 1.0f);
    }
    if (g.state == 0) return;
    glm::vec3 n{player.position.x - g.anchor.x, 0.0f, player.position.z - g.anchor.z};
    const float len = glm::length(n);
    n = len > 0.0f ? n / len : glm::vec3(0.0f);
    // A beast is walked in at 5 a second; a creature takes a push.
    if (held.drags)
        bodies.drag(static_cast<GrappleAnchor>(g.state), g.creature_id,
                    beast ? 5.0f * n / 60.0f : 40.0f * n / 60.0f);
    if (glm::length(g.anchor - player.position) < 2.0f) end_grapple(g, events, hand);
}

}  // namespace

void attach_grapple(GrappleLine& g, const Player& player, Events& events, GrappleAnchor kind, uint64_t id,
                    glm::vec3 anchor, bool bears) {
    g.state = static_cast<int32_t>(kind);
    g.creature_id = id;
    g.anchor = anchor;
    g.offset = kind == GrappleAnchor::Block ? anchor : glm::vec3(0.0f);
    g.length = rope_to(player, anchor);
    g.retract = 0;
    g.bears = bears ? 1 : 0;
    if (kind != GrappleAnchor::Block) push_sound_at(events, "sword_hit_flesh", anchor, 0.5f, 1.2f);
}

void end_grapple(GrappleLine& line, Events& events, glm::vec3 hand) {
    const bool held = line.state >= 0;
    line = GrappleLine{};
    if (held) push_sound_at(events, "gadget_grapple_release", hand, 0.5f, 1.0f);
}

void release_grapple(GrappleLine& line, Events& events, Slot held, glm::vec3 hand) {
    if (held != item::GrappleHook) end_grapple(line, events, hand);
}

bool use_grapple_hook(GrappleLine& g, Events& events, Slot held, glm::vec3 muzzle, glm::vec3 target,
                      glm::vec3 look, glm::vec3 hand) {
    if (held != item::GrappleHook) return false;
    if (g.state != kNoHook) {
        end_grapple(g, events, hand);
        return true;
    }
    // The hook leaves the muzzle for what the eye aims at.
    const glm::vec3 d = target - muzzle;
    const float inv = 1.0f / glm::length(d);
    g.state = kHookFlying;
    g.hook = muzzle;
    g.hook_velocity = kHookSpeed * (std::isfinite(inv) ? d * inv : look);
    g.length = 0.0f;
    g.retract = 0;
    g.reel = 0;
    push_sound_at(events, "gadget_grapple_fire", hand, 0.7f, 1.0f);
    return true;
}

void advance_grapple(GrappleLine& g, const Player& player, Events& events, const world::World& world,
                     bool reel_held, glm::vec3 muzzle, glm::vec3 hand, float& sound_timer,
                     GadgetReach& bodies) {
    if (g.state == kNoHook) return;
    if (g.retract) {
        const float d = glm::length(muzzle - g.hook);
        if (d < 1.0f) {
            g = GrappleLine{};
            return;
        }
        g.hook += (muzzle - g.hook) / d * std::min(d, 0.6f);
        return;
    }
    if (g.state == kHookFlying) return fly_hook(g, player, events, world, muzzle, bodies);
    // The held body as it stands at the tick's start.
    const bool body = g.state != static_cast<int32_t>(GrappleAnchor::Block);
    const HeldBody held =
        body ? bodies.held_body(static_cast<GrappleAnchor>(g.state), g.creature_id) : HeldBody{};
    hold_line(g, player, events, reel_held, hand, sound_timer, held, bodies);
}

}  // namespace mf::game
