#include "game/spacecraft/flight/craft_wreckage.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "base/num.h"
#include "game/destruction/effect_boxes.h"
#include "game/records/tick_step.h"
#include "world/core/block.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr size_t kMostSmokeColumns = 300;

// Upright, keeping only the heading: the turn about the vertical that carries the piece's own z
// axis, laid flat, where it points now (its x axis when z points straight up or down).
glm::quat upright_heading(const glm::quat& q) {
    glm::vec3 f = q * glm::vec3(0.0f, 0.0f, 1.0f);
    if (f.x * f.x + f.z * f.z < 1e-8f) {
        const glm::vec3 r = q * glm::vec3(1.0f, 0.0f, 0.0f);
        f = {-r.z, 0.0f, r.x};
    }
    return glm::angleAxis(std::atan2(f.x, f.z), glm::vec3(0.0f, 1.0f, 0.0f));
}

void step_piece(WreckPiece& piece, const world::World& world, std::vector<SmokeColumn>& emitted) {
    const float k = piece.gravity <= 0.0f ? 0.99983335f : 0.99666667f;
    piece.velocity.y = (piece.velocity.y - piece.gravity / 60.0f) * k;
    piece.velocity.x *= k;
    piece.velocity.z *= k;
    const glm::vec3 next = piece.position + piece.velocity / 60.0f;
    if (world::solid_at_point(world, next.x, next.y, next.z)) {
        piece.velocity *= -0.2f;
        if (glm::length(piece.velocity) < 1.5f) {
            piece.settled = 1;
            piece.orientation = upright_heading(piece.orientation);
        }
    } else {
        piece.position = next;
        const glm::vec3 w = piece.spin / 60.0f;
        const float theta = glm::length(w);
        if (theta != 0.0f)
            piece.orientation = glm::normalize(piece.orientation * glm::angleAxis(theta, w / theta));
    }
    // A young piece smokes at the start of each whole second of its life.
    if (piece.age < 4.0f && static_cast<int32_t>(10.0f * piece.age) % 5 == 0 &&
        piece.age - std::floor(piece.age) < 0.025f) {
        const float largest = std::max({piece.extents.x, piece.extents.y, piece.extents.z});
        emitted.push_back({piece.position, std::clamp(0.8f * largest, 0.6f, 20.0f), 0.0f, 1});
    }
}

}  // namespace

void advance_craft_wreckage(CraftWreckage& wreckage, const world::World& world, glm::vec3 player) {
    for (SmokeColumn& c : wreckage.smoke) {
        c.age += kTick;
        if (c.rising) c.position.y += (0.2f * c.size + 2.0f) / 60.0f;
    }
    std::erase_if(wreckage.smoke, [](const SmokeColumn& c) { return c.age >= (c.rising ? 6.0f : 1.6f); });
    if (wreckage.smoke.size() > kMostSmokeColumns)
        wreckage.smoke.erase(wreckage.smoke.begin(),
                             wreckage.smoke.end() - static_cast<std::ptrdiff_t>(kMostSmokeColumns));

    std::vector<SmokeColumn> emitted;
    for (WreckPiece& piece : wreckage.pieces) {
        piece.age += kTick;
        if (piece.settled) continue;
        const glm::vec3 d = piece.position - player;
        if (glm::dot(d, d) > 9'000'000.0f) continue;
        step_piece(piece, world, emitted);
    }
    wreckage.smoke.insert(wreckage.smoke.end(), emitted.begin(), emitted.end());
    std::erase_if(wreckage.pieces, [](const WreckPiece& p) { return p.age >= 70.0f; });
}

void smoke_column_parts(const std::vector<SmokeColumn>& smoke, std::vector<models::PosedPart>& parts) {
    for (const SmokeColumn& c : smoke) {
        const float e = std::clamp(c.age / (c.rising ? 6.0f : 1.6f), 0.0f, 1.0f);
        const float alpha = 0.85f * std::min(c.age / 0.15f, 1.0f) * (1.0f - e) * (1.0f - e);
        if (!(alpha >= 4.0f / 255.0f) || !(c.size > 0.0f)) continue;
        parts.push_back(effect_box_part(
            glm::scale(glm::translate(glm::mat4(1.0f), c.position), glm::vec3(c.size * (1.0f + e))),
            {0.16f, 0.15f, 0.14f, alpha}, kSmokeSurface));
    }
}

}  // namespace mf::game
