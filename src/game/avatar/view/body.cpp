#include "game/avatar/view/body.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <limits>
#include <vector>

#include "base/num.h"
#include "game/avatar/avatar.h"
#include "game/avatar/avatar_state.h"
#include "game/core/player.h"
#include "game/core/sight/world_probes.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/world.h"
#include "world/towns/block_shape.h"

namespace mf::game {
namespace {

// A creature's box turned with its yaw: local -z is the way it faces.
struct CreatureBox {
    glm::vec3 center{0.0f};
    glm::vec3 half{1.0f};
    glm::vec3 forward{0.0f, 0.0f, -1.0f};
    glm::vec3 right{1.0f, 0.0f, 0.0f};

    glm::vec3 local(glm::vec3 p) const {
        const glm::vec3 d = p - center;
        return {glm::dot(d, right) / half.x, d.y / half.y, -glm::dot(d, forward) / half.z};
    }
    float distance(glm::vec3 p) const { return glm::length(local(p)); }
    // The segment's point nearest the centre (in the box's normalised frame), its parameter kept
    // to 0..0.94 from `a`, so the end next to `b` is not tested.
    float segment_distance(glm::vec3 a, glm::vec3 b) const {
        const glm::vec3 la = local(a);
        const glm::vec3 lb = local(b);
        const glm::vec3 d = lb - la;
        const float len2 = glm::dot(d, d);
        float t = len2 > 0.0f ? -glm::dot(la, d) / len2 : 0.0f;
        t = std::clamp(t, 0.0f, 0.94f);
        return glm::length(la + d * t);
    }
};

CreatureBox box_of(const BeastNearBody& c) {
    CreatureBox box;
    box.forward = {std::sin(c.yaw), 0.0f, -std::cos(c.yaw)};
    box.right = {std::cos(c.yaw), 0.0f, std::sin(c.yaw)};
    const bool big = c.kind == CreatureKind::Rirarod;
    const glm::vec3 offset = big ? glm::vec3(0.0f, 1.13f, -0.08f) : glm::vec3(0.0f, 0.64f, -0.21f);
    box.half = big ? glm::vec3(0.7f, 1.08f, 0.59f) : glm::vec3(0.39f, 0.55f, 0.92f);
    box.center = c.position + box.right * offset.x + glm::vec3(0.0f, offset.y, 0.0f) - box.forward * offset.z;
    return box;
}

glm::vec3 turn_about_y(glm::vec3 v, float degrees) {
    const float a = degrees * base::kPi / 180.0f;
    const float c = std::cos(a);
    const float s = std::sin(a);
    return {v.x * c - v.z * s, v.y, v.x * s + v.z * c};
}

bool body_visible_from(const world::World& world, glm::vec3 from, glm::vec3 point) {
    const glm::vec3 d = point - from;
    const float len = glm::length(d);
    if (len <= 0.0005f) return true;
    return !cast_block_ray(world, from, d / len, len).hit;
}

bool close_to(glm::vec3 a, glm::vec3 b) {
    const glm::vec3 d = a - b;
    return glm::dot(d, d) < 0.0025f;
}

float framing_measure(glm::vec3 eye, glm::vec3 focus, const std::array<glm::vec3, 5>& points) {
    const glm::vec3 forward = glm::normalize(focus - eye);
    glm::vec3 across = glm::cross(forward, glm::vec3(0.0f, 1.0f, 0.0f));
    const float across_len = glm::length(across);
    across = across_len > 0.0f ? across / across_len : glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::vec3 up = glm::cross(across, forward);
    float m = 0.0f;
    for (const glm::vec3& p : points) {
        const glm::vec3 o = p - eye;
        const float depth = std::max(glm::dot(o, forward), 0.01f);
        const float value = std::max(std::fabs(glm::dot(o, across)) / (0.73f * depth),
                                     std::fabs(glm::dot(o, up)) / (0.45f * depth));
        m = std::max(m, value);
    }
    return m;
}

}  // namespace

void plan_fall_shot(Player& player, AvatarState& avatar, const world::World& world,
                    std::span<const BeastNearBody> beasts) {
    if (!avatar.fallen || avatar.fallen->shot) return;
    PlayerFall& fall = *avatar.fallen;
    if (!player.grounded && !fall.swimming) return;
    sweep_fall_room(fall, world, player.position);

    const glm::vec3 start = camera_point(player, world);
    const std::array<glm::vec3, 5> p = fall_body_points(player, fall);
    const glm::vec3 focus = ((p[3] + p[4]) * 0.5f + p[0]) * 0.5f + glm::vec3(0.0f, 0.13f, 0.0f);

    const float sigma = fall.forward ? 1.0f : -1.0f;
    const float phi = fall.heading;
    const glm::vec3 d = sigma * glm::vec3(std::sin(phi), 0.0f, -std::cos(phi));
    const glm::vec3 l = sigma * glm::vec3(std::cos(phi), 0.0f, std::sin(phi));
    glm::vec3 base = 0.28f * d + fall.side * l;
    const float base_len = glm::length(base);
    base = base_len > 0.0f ? base / base_len : glm::vec3(0.0f, 0.0f, -1.0f);

    std::vector<CreatureBox> boxes;
    for (const BeastNearBody& c : beasts)
        if (c.alive && glm::length(c.position - focus) < 6.0f) boxes.push_back(box_of(c));

    float best_score = -std::numeric_limits<float>::infinity();
    std::optional<FallShot> best;
    for (const float turn : {0.0f, 45.0f, -45.0f, 90.0f, -90.0f, 135.0f, -135.0f, 180.0f}) {
        const glm::vec3 r = turn_about_y(base, turn);
        for (const float h : {1.0f, 1.5f, 2.05f}) {
            glm::vec3 end = approach_point(world, focus, focus + 2.7f * r + glm::vec3(0.0f, h, 0.0f));
            glm::vec3 via = start;
            const glm::vec3 direct = approach_point(world, start, end);
            if (!close_to(direct, end)) {
                bool taken = false;
                for (const glm::vec3 v :
                     {(start + end) * 0.5f + glm::vec3(0.0f, 0.85f, 0.0f),
                      player.position + glm::vec3(0.0f, 2.15f, 0.0f), focus + glm::vec3(0.0f, 1.78f, 0.0f)}) {
                    if (close_to(approach_point(world, start, v), v) &&
                        close_to(approach_point(world, v, end), end)) {
                        via = v;
                        taken = true;
                        break;
                    }
                }
                if (!taken) {
                    via = start;
                    end = direct;
                }
            }
            if (glm::length(end - focus) < 0.28f) continue;

            float score = std::min(glm::length(end - focus), 2.85f);
            for (int i = 0; i < 5; ++i)
                if (body_visible_from(world, end, p[i])) score += i < 3 ? 10.0f : 1.2f;
            for (const CreatureBox& box : boxes) {
                for (int i = 0; i < 3; ++i)
                    if (box.segment_distance(end, p[i]) < 1.14f) score -= 8.0f;
                if (box.distance(end) < 0.8f) score -= 60.0f;
                const bool path_near = via == start ? box.segment_distance(start, end) < 1.14f
                                                    : box.segment_distance(start, via) < 1.14f ||
                                                          box.segment_distance(via, end) < 1.14f;
                if (path_near) score -= 1.35f;
            }
            score -= 4.0f * std::max(0.0f, framing_measure(end, focus, p) - 0.87f);
            score -= 0.62f * std::fabs(h - 1.0f);
            score += 0.34f * glm::dot(r, base);
            if (via != start) score -= 0.2f;
            if (score > best_score) {
                best_score = score;
                best = FallShot{start, via, end, focus};
            }
        }
    }
    FallShot shot = best.value_or(FallShot{start, start, start, focus});
    shot.start -= player.position;
    shot.via -= player.position;
    shot.end -= player.position;
    shot.focus -= player.position;
    fall.shot = shot;
}

}  // namespace mf::game
