#include "game/actions/blows/thrown_items.h"

#include <cmath>
#include <glm/geometric.hpp>

#include "base/hash.h"
#include "base/num.h"
#include "game/actions/mining/block_items.h"
#include "game/actions/mining/loose_blocks.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/headings.h"
#include "game/records/items/item_names.h"
#include "world/core/block_sounds.h"

namespace mf::game {
namespace {

using world::Block;

}  // namespace

bool flies_point_first(Slot item) {
    const ArsenalWeapon* w = arsenal_weapon(item);
    return item == item::Spear || (w && w->point_first);
}

bool thrown_with_spin(Slot item) {
    const ArsenalWeapon* w = arsenal_weapon(item);
    return w && w->thrown && !w->point_first;
}

glm::vec3 long_axis(const ThrownItem& t) {
    const glm::vec4& q = t.rotation;
    // The turned +y axis of the quaternion.
    return {2.0f * (q.x * q.y - q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z),
            2.0f * (q.y * q.z + q.w * q.x)};
}

glm::vec3 grip_point(const ThrownItem& t) {
    return t.point_first ? t.position - 1.1f * long_axis(t) : t.position;
}

ThrownAim aim_hits_thrown_item(glm::vec3 eye, glm::vec3 dir, const ThrownItem& thrown) {
    ThrownAim out;
    const int points = thrown.point_first ? 6 : 1;
    const glm::vec3 axis = long_axis(thrown);
    for (int i = 0; i < points; ++i) {
        const glm::vec3 p = thrown.position - (float(i) * 1.69f / 6.0f) * axis;
        const float d = glm::dot(p - eye, dir);
        if (!(d > 0.0f && d <= 5.4f) || !(glm::length(p - (eye + d * dir)) < 0.35f)) continue;
        if (!out.hit || d < out.distance) out = {true, d};
    }
    return out;
}

glm::vec4 turn_from_up(glm::vec3 d) {
    if (d.y > 0.99999976f) return {0.0f, 0.0f, 0.0f, 1.0f};
    if (d.y < -0.99999976f) return {0.0f, 0.0f, -1.0f, 0.0f};
    const glm::vec4 q{d.z, 0.0f, -d.x, 1.0f + d.y};
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return q / n;
}

bool loose_item_of(Slot item, uint16_t amount, glm::vec3 p, glm::vec3 v, LooseBlock& out) {
    if (item == item::Empty || item == kEmptyCell || amount == 0) return false;
    const uint8_t placed = item_block(item);
    out = LooseBlock{};
    out.lateral = {v.x, v.z};
    out.position = p;
    out.velocity = v.y;
    out.spin = drop_spin(p);
    out.amount = amount;
    out.block = placed == kNoBlock ? world::block_id(Block::Air) : placed;
    out.item = placed == kNoBlock || is_slab_or_stairs(item) ? item : kNoItem;
    return true;
}

void throw_held_item(std::vector<ThrownItem>& thrown, std::vector<LooseBlock>& loose_blocks, GameMode mode,
                     float clock, Slot item, uint16_t amount, glm::vec3 start, glm::vec3 velocity) {
    if (item == item::Empty || amount == 0) return;
    const float length =
        std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
    const glm::vec3 d =
        length > 0.0f && std::isfinite(length) ? velocity / length : glm::vec3(0.0f, 0.0f, -1.0f);
    ThrownItem t;
    t.rotation = turn_from_up(d);
    t.position = start;
    t.velocity = velocity;
    t.point_first = flies_point_first(item) ? 1 : 0;
    if (!t.point_first) {
        // A tumbling item spins about the horizontal axis across its path, with a seeded wobble.
        const uint64_t seed = base::saturating_cast<uint64_t>(clock * 613.0f) ^ thrown.size();
        const glm::vec3 u = unit_triple(static_cast<uint32_t>(base::splitmix64(seed + kGoldenStep)));
        const float across = std::sqrt(d.z * d.z + d.x * d.x);
        const glm::vec3 a = across > 0.0f ? glm::vec3(-d.z, 0.0f, d.x) / across : glm::vec3(1.0f, 0.0f, 0.0f);
        t.spin = (4.0f * u.x + 9.0f) * a + 2.0f * glm::vec3(u.y, u.z, u.x);
    }
    t.amount = amount;
    t.item = item;
    const bool full = thrown.size() >= kMaxThrown;
    thrown.push_back(t);
    if (!full) return;
    const ThrownItem oldest = thrown.front();
    thrown.erase(thrown.begin());
    LooseBlock piece;
    if (mode == GameMode::Normal &&
        loose_item_of(oldest.item, oldest.amount, grip_point(oldest), glm::vec3(0.0f), piece))
        add_loose_block(loose_blocks, piece);
}

std::string_view item_land_sound(uint8_t block) {
    using world::SoundClass;
    switch (world::block_sound_class(block)) {
        case SoundClass::Earth:
            return "item_land_earth";
        case SoundClass::Wood:
            return "item_land_wood";
        case SoundClass::Foliage:
            return "item_land_foliage";
        case SoundClass::Glass:
            return "item_land_glass";
        case SoundClass::Water:
            return "item_land_splash";
        case SoundClass::Metal:
            return "item_land_metal";
        default:
            return "item_land_stone";
    }
}

std::string_view spear_stick_sound(uint8_t block) {
    using world::SoundClass;
    switch (world::block_sound_class(block)) {
        case SoundClass::Wood:
        case SoundClass::Foliage:
            return "spear_stick_wood";
        case SoundClass::Earth:
            return "spear_stick_earth";
        default:
            return "spear_stick_stone";
    }
}

}  // namespace mf::game
