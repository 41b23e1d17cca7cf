#include "game/avatar/motion/decks.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>

#include "game/avatar/avatar_state.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/sight/world_probes.h"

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

bool touches_any_box(const std::vector<DeckBox>& boxes, glm::vec3 min, glm::vec3 max) {
    for (const DeckBox& b : boxes)
        if (b.max.x > min.x && b.min.x < max.x && b.max.y > min.y && b.min.y < max.y && b.max.z > min.z &&
            b.min.z < max.z)
            return true;
    return false;
}

bool on_deck_ladder(const AvatarState& avatar, glm::vec3 position, float height) {
    for (const MovingDeck& deck : avatar.decks) {
        if (deck.ladders.empty()) continue;
        const glm::vec3 d = position - deck.position;
        if (deck.footprint && glm::dot(d, d) > deck.footprint->reach * deck.footprint->reach) continue;
        const glm::vec3 l = deck_local(deck, position);
        if (touches_any_box(deck.ladders, {l.x - 0.278f, l.y + 0.5f, l.z - 0.278f},
                            {l.x + 0.278f, l.y + height, l.z + 0.278f}))
            return true;
    }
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

bool craft_layout_overlaps(const std::vector<DeckBox>& layout, const DeckBox& box, const MovingDeck& pose) {
    // The box's corners in the craft's frame, bounded by an upright box there.
    glm::vec3 lo(std::numeric_limits<float>::infinity()), hi(-std::numeric_limits<float>::infinity());
    for (int k = 0; k < 8; ++k) {
        const glm::vec3 corner{(k & 1) ? box.max.x : box.min.x, (k & 2) ? box.max.y : box.min.y,
                               (k & 4) ? box.max.z : box.min.z};
        const glm::vec3 l = deck_local(pose, corner);
        lo = glm::min(lo, l);
        hi = glm::max(hi, l);
    }
    for (const DeckBox& b : layout)
        if (b.max.x > lo.x && b.min.x < hi.x && b.max.y > lo.y && b.min.y < hi.y && b.max.z > lo.z &&
            b.min.z < hi.z)
            return true;
    return false;
}

bool craft_move_axis(const std::vector<DeckBox>& layout, int axis, float delta, CraftBody& body) {
    return move_body_axis_in_boxes(layout, body.height, body.feet, axis, delta);
}

glm::vec3 deck_point_velocity(const MovingDeck& deck, glm::vec3 point) {
    switch (deck.kind) {
        case DeckKind::Ship: {
            // The ship's velocity at the point, its roll, pitch and yaw included: the horizontal part.
            const glm::vec3 v = deck.velocity + glm::cross(deck.spin, point - deck.position);
            return {v.x, 0.0f, v.z};
        }
        case DeckKind::Rocket:
            return deck.velocity;
        case DeckKind::Craft: {
            // ω × r with ω along +y: turning by a positive yaw rate.
            const glm::vec3 r = point - deck.position;
            return deck.velocity + glm::vec3(-deck.yaw_rate * r.z, 0.0f, deck.yaw_rate * r.x);
        }
    }
    return deck.velocity;
}

namespace {

// The deck's lean: a turn by the tilt's length about the horizontal (tilt.y, 0, −tilt.x), or
// back again.
glm::vec3 lean(const MovingDeck& deck, glm::vec3 v, bool back) {
    const float a = std::sqrt(deck.tilt.x * deck.tilt.x + deck.tilt.y * deck.tilt.y);
    if (a < 0.00001f) return v;
    const glm::vec3 axis = glm::vec3(deck.tilt.y, 0.0f, -deck.tilt.x) / a;
    const glm::quat q(std::cos(a / 2.0f), axis * std::sin(a / 2.0f));
    return back ? glm::conjugate(q) * v : q * v;
}

}  // namespace

glm::vec3 deck_local(const MovingDeck& deck, glm::vec3 p) {
    return turn(lean(deck, p - deck.position, true), -deck.yaw);
}

glm::vec3 deck_world(const MovingDeck& deck, glm::vec3 p) {
    return lean(deck, turn(p, deck.yaw), false) + deck.position;
}

namespace {

// A ship's deck plan under a point of its frame: the cell must belong to the hull and the point
// stand between just under the hull's underside and a little over its top.
bool on_deck_plan(const DeckFootprint& f, glm::vec3 l) {
    const int64_t cx = static_cast<int64_t>(std::floor((l.x - f.x0) / f.cell));
    const int64_t cz = static_cast<int64_t>(std::floor((l.z - f.z0) / f.cell));
    if (!(l.x - f.x0 >= 0.0f) || !(l.z - f.z0 >= 0.0f) || cx >= f.nx || cz >= f.nz) return false;
    const float bottom = f.bottom.at(static_cast<size_t>(cz) * f.nx + static_cast<size_t>(cx));
    return std::isfinite(bottom) && l.y >= bottom - 0.3f && l.y <= f.top + 1.0f;
}

}  // namespace

std::optional<uint32_t> ship_deck_at(const Player& player, const AvatarState& avatar, glm::vec3 position) {
    if (player.flying) return std::nullopt;
    for (uint32_t i = 0; i < avatar.decks.size(); ++i) {
        const MovingDeck& deck = avatar.decks[i];
        if (deck.footprint) {
            const glm::vec3 d = position - deck.position;
            if (glm::dot(d, d) > deck.footprint->reach * deck.footprint->reach) continue;
            if (on_deck_plan(*deck.footprint, deck_local(deck, position))) return i;
            continue;
        }
        const glm::vec3 l = deck_local(deck, position);
        for (const DeckBox& b : deck.boxes)
            if (l.x >= b.min.x - kDeckHalfWidth && l.x <= b.max.x + kDeckHalfWidth &&
                l.z >= b.min.z - kDeckHalfWidth && l.z <= b.max.z + kDeckHalfWidth && l.y >= b.min.y - 0.5f &&
                l.y <= b.max.y + 1.0f)
                return i;
    }
    return std::nullopt;
}

void take_deck_notice(AvatarState& avatar, const DeckAboard& notice) {
    avatar.deck_aboard = notice.deck;
}

void arrange_ship_decks(AvatarState& avatar, size_t ships) {
    std::vector<MovingDeck> decks;
    std::vector<MovingDeck> others;
    std::optional<uint32_t> aboard_other;
    for (uint32_t i = 0; i < avatar.decks.size(); ++i) {
        MovingDeck& d = avatar.decks[i];
        if (d.footprint) {
            decks.push_back(std::move(d));
            continue;
        }
        if (avatar.deck_aboard == i) aboard_other = static_cast<uint32_t>(others.size());
        others.push_back(std::move(d));
    }
    decks.resize(ships);
    for (MovingDeck& d : others)
        decks.push_back(std::move(d));
    avatar.decks = std::move(decks);
    const uint32_t ship_decks = static_cast<uint32_t>(ships);
    if (aboard_other)
        avatar.deck_aboard = ship_decks + *aboard_other;
    else if (avatar.deck_aboard && *avatar.deck_aboard >= ship_decks)
        avatar.deck_aboard.reset();
}

std::optional<uint32_t> take_decks(AvatarState& avatar, DeckKind kind, size_t count) {
    std::vector<bool> taken(avatar.decks.size(), false);
    for (size_t i = avatar.decks.size(); i-- > 0 && count > 0;)
        if (avatar.decks[i].kind == kind) {
            taken[i] = true;
            --count;
        }
    std::optional<uint32_t> aboard_taken;
    std::optional<uint32_t> aboard_kept;
    std::vector<MovingDeck> kept;
    uint32_t seen = 0;
    for (uint32_t i = 0; i < avatar.decks.size(); ++i) {
        const bool aboard = avatar.deck_aboard == i;
        if (taken[i]) {
            if (aboard) aboard_taken = seen;
            ++seen;
            continue;
        }
        if (aboard) aboard_kept = static_cast<uint32_t>(kept.size());
        kept.push_back(std::move(avatar.decks[i]));
    }
    avatar.decks = std::move(kept);
    avatar.deck_aboard = aboard_kept;
    return aboard_taken;
}

void add_decks(AvatarState& avatar, std::vector<MovingDeck> decks, std::optional<uint32_t> aboard) {
    const uint32_t first = static_cast<uint32_t>(avatar.decks.size());
    if (aboard && *aboard < decks.size()) avatar.deck_aboard = first + *aboard;
    for (MovingDeck& d : decks)
        avatar.decks.push_back(std::move(d));
}

void advance_decks(Player& player, AvatarState& avatar) {
    for (uint32_t i = 0; i < avatar.decks.size(); ++i) {
        MovingDeck& deck = avatar.decks[i];
        // A ship's deck is moved, and its passenger carried, by the ship's own step.
        if (deck.footprint) continue;
        const MovingDeck before = deck;
        deck.position += deck.velocity / 60.0f;
        deck.yaw += deck.yaw_rate / 60.0f;
        // The player aboard keeps their place in the frame.
        if (avatar.deck_aboard == i && player.health > 0.0f)
            player.position = deck_world(deck, deck_local(before, player.position));
    }
}

void take_ship_decks(Player& player, AvatarState& avatar, const ShipDecks& notice) {
    arrange_ship_decks(avatar, notice.decks.size());
    std::copy(notice.decks.begin(), notice.decks.end(), avatar.decks.begin());
    advance_decks(player, avatar);
}

void take_rocket_decks(AvatarState& avatar, const RocketDecks& notice) {
    const std::optional<uint32_t> aboard = take_decks(avatar, DeckKind::Rocket, notice.count);
    add_decks(avatar, notice.decks, aboard);
}

std::optional<uint32_t> deck_place_aboard(const AvatarState& avatar, DeckKind kind) {
    if (!avatar.deck_aboard || *avatar.deck_aboard >= avatar.decks.size() ||
        avatar.decks[*avatar.deck_aboard].kind != kind)
        return std::nullopt;
    uint32_t place = 0;
    for (uint32_t i = 0; i < *avatar.deck_aboard; ++i)
        place += avatar.decks[i].kind == kind;
    return place;
}

}  // namespace mf::game
