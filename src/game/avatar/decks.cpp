#include "game/avatar/decks.h"

#include <cmath>

#include "game/avatar/avatar_state.h"
#include "game/avatar/world_probes.h"

namespace mf::game {
namespace {

constexpr float kDeckHalfWidth = 0.278f;

glm::vec3 turn(glm::vec3 v, float yaw) {
    const float c = std::cos(yaw);
    const float s = std::sin(yaw);
    return {v.x * c - v.z * s, v.y, v.x * s + v.z * c};
}

}  // namespace

bool body_hits_boxes(const std::vector<DeckBox>& boxes, float half_width, float height, glm::vec3 p) {
    for (const DeckBox& b : boxes)
        if (b.max.x > p.x - half_width && b.min.x < p.x + half_width && b.max.y > p.y + 0.002f &&
            b.min.y < p.y + height - 0.002f && b.max.z > p.z - half_width && b.min.z < p.z + half_width)
            return true;
    return false;
}

bool move_body_axis_in_boxes(const std::vector<DeckBox>& boxes, float height, glm::vec3& position, int axis,
                             float delta) {
    if (delta == 0.0f || std::isnan(delta)) return false;
    glm::vec3 moved = position;
    moved[axis] += delta;
    if (!body_hits_boxes(boxes, kDeckHalfWidth, height, moved)) {
        position = moved;
        return false;
    }
    const float lo = free_share_by_bisection(10, [&](float share) {
        glm::vec3 probe = position;
        probe[axis] += delta * share;
        return body_hits_boxes(boxes, kDeckHalfWidth, height, probe);
    });
    const float move = delta * lo;
    // Back off from the box so the next test starts clear of it.
    if (std::fabs(move) > 0.004f) position[axis] += move - std::copysign(0.004f, move);
    return true;
}

glm::vec3 deck_local(const MovingDeck& deck, glm::vec3 p) {
    return turn(p - deck.position, -deck.yaw);
}

glm::vec3 deck_world(const MovingDeck& deck, glm::vec3 p) {
    return turn(p, deck.yaw) + deck.position;
}

std::optional<uint32_t> ship_deck_at(const AvatarState& avatar, glm::vec3 position) {
    if (avatar.flying) return std::nullopt;
    for (uint32_t i = 0; i < avatar.decks.size(); ++i) {
        const glm::vec3 l = deck_local(avatar.decks[i], position);
        for (const DeckBox& b : avatar.decks[i].boxes)
            if (l.x >= b.min.x - kDeckHalfWidth && l.x <= b.max.x + kDeckHalfWidth &&
                l.z >= b.min.z - kDeckHalfWidth && l.z <= b.max.z + kDeckHalfWidth && l.y >= b.min.y - 0.5f &&
                l.y <= b.max.y + 1.0f)
                return i;
    }
    return std::nullopt;
}

void advance_decks(AvatarState& avatar) {
    for (uint32_t i = 0; i < avatar.decks.size(); ++i) {
        MovingDeck& deck = avatar.decks[i];
        const glm::vec3 step = deck.velocity / 60.0f;
        deck.position += step;
        if (avatar.deck_aboard == i && avatar.health > 0.0f) avatar.position += step;
    }
}

}  // namespace mf::game
