#include "game/ships/draw/ships_draw.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <span>
#include <string_view>

#include "game/destruction/effect_boxes.h"
#include "game/ships/boats/boats.h"
#include "game/ships/sailing/hull.h"
#include "game/ships/sailing/ship_layout.h"
#include "game/ships/ships.h"
#include "game/ships/ships_state.h"
#include "models/instances.h"
#include "models/posing.h"
#include "models/props/named_props.h"
#include "world/core/block.h"

namespace mf::game {
namespace {

constexpr std::string_view kHullModels[3] = {"ship-sloop", "ship-cog", "ship-galleon"};

float burn_share(const Ship& s) {
    if (std::holds_alternative<saved::Wreck>(s.state)) return 1.0f;
    if (const float* t = std::get_if<float>(&s.state)) return std::min(*t / 40.0f, 1.0f);
    return 0.0f;
}

void plank_box(const glm::mat4& frame, const HullBox& b, const glm::vec4& tint,
               std::vector<models::PosedPart>& out) {
    const glm::vec3 lo{b[0], b[1], b[2]}, hi{b[3], b[4], b[5]};
    out.push_back(effect_box_part(glm::scale(glm::translate(frame, (lo + hi) * 0.5f), hi - lo), tint,
                                  models::block_tile_material(world::Block::Planks, 1, 1)));
}

}  // namespace

void draw_hull_bones(const models::Model& hull, std::span<const glm::mat4> world, const glm::vec4& tint,
                     const std::vector<bool>& hidden, bool staved, bool burning,
                     std::vector<models::PosedPart>& out) {
    std::vector<models::PosedPart> all;
    models::emit_model_instances(hull, world, tint, all);
    if (all.empty()) return;  // a creature-tile model whose tile is not resident
    size_t k = 0;
    for (size_t i = 0; i < hull.bones.size() && i < world.size(); ++i) {
        const models::Bone& b = hull.bones[i];
        if (!b.shape) continue;
        const models::PosedPart& part = all.at(k++);
        if (i < hidden.size() && hidden[i]) continue;
        const bool sails = b.name.size() >= 5 && b.name.starts_with("sails");
        if (staved &&
            (sails || (b.name.starts_with("kit_") && is_staved_family(std::string_view(b.name).substr(4)))))
            continue;
        if (burning && sails) continue;
        out.push_back(part);
    }
}

void draw_ship(const Ship& ship, const models::Model* hull, const models::Model* helm,
               std::vector<models::PosedPart>& out, const ShipLayout* layout, bool near) {
    const HullSpec& h = hull_spec(ship);
    const glm::mat4 m = ship_model_matrix(ship);
    const glm::vec4 tint = ship_tint(ship);
    if (!hull) {
        for (const HullBox& b : h.colliders)
            plank_box(m, b, tint, out);
        return;
    }
    // The hull model is built in hull units; the hull table and the part layouts are in metres.
    const glm::mat4 s = glm::scale(m, glm::vec3(h.scale));
    models::Pose pose = models::rest_pose(*hull);
    const bool fire = burn_share(ship) > 0.3f;
    // Furled sails shrink to a tenth of their height.
    const float sail = 0.1f + 0.9f * ship.sail;
    for (size_t i = 0; i < hull->bones.size() && i < pose.bones.size(); ++i)
        if (hull->bones[i].name.starts_with("sails")) pose.bones[i].scale = glm::vec3(1.0f, sail, 1.0f);
    static const std::vector<bool> kNoneHidden;
    draw_hull_bones(*hull, models::pose_world_matrices(*hull, pose, s), tint,
                    layout ? layout->hidden_bones : kNoneHidden, ship.staved, fire, out);
    if (layout) {
        models::draw_part_layout(layout->drawn, m, out, tint, !ship.staved && !fire, sail, near, ship.staved);
    }
    // The helm: the wheel turns about the fore-and-aft axis, a tiller about the vertical.
    if (!helm) return;
    glm::mat4 at = glm::translate(m, h.wheel);
    if (h.tiller)
        at = glm::rotate(at, -0.5f * ship.rudder, glm::vec3(0.0f, 1.0f, 0.0f));
    else
        at = glm::scale(glm::rotate(at, ship.wheel_angle, glm::vec3(0.0f, 0.0f, 1.0f)), glm::vec3(1.25f));
    models::draw_posed_model(*helm, models::rest_pose(*helm), at, out, tint);
}

void draw_boats(const ShipsState& ships, std::vector<models::PosedPart>& parts) {
    const models::PartLayout& deck = load_rowboat_layout().drawn;
    // The rowed boat's oars follow its stroke; the others lie shipped.
    for (size_t i = 0; i < ships.boats.size(); ++i) {
        const Boat& b = ships.boats[i];
        const float phase = ships.riding_boat == i ? b.stroke_phase : -1.0f;
        // The rowboat's parts are authored at the size of its frame, not at the model scale.
        models::draw_rowboat(boat_bob(b), phase, parts, &deck);
    }
}

glm::vec4 ship_tint(const Ship& ship) {
    if (ship.staved) return {0.62f, 0.58f, 0.54f, 1.0f};
    if (ship.derelict) return {0.66f, 0.66f, 0.60f, 1.0f};
    const float h = 0.45f * ship.hit_flash * ship.hit_flash;
    const float c = 1.0f - 0.68f * burn_share(ship);
    return {c + h, 0.97f * c * (1.0f - 0.5f * h), 0.94f * c * (1.0f - 0.7f * h), 1.0f};
}

void draw_ships(const ShipsState& ships, glm::vec3 eye, std::vector<models::PosedPart>& parts) {
    for (const Ship& ship : ships.ships) {
        const float range = std::max(9.0f * hull_spec(ship).length, 560.0f);
        const glm::vec3 d = ship.position - eye;
        const float d2 = glm::dot(d, d);
        if (d2 > range * range) continue;
        const HullSpec& h = hull_spec(ship);
        draw_ship(ship, models::find_archive_model(kHullModels[static_cast<size_t>(ship.kind)]),
                  models::find_archive_model(h.tiller ? "ship-tiller" : "ship-wheel"), parts,
                  &ship_layout(ship.kind), d2 < 16900.0f);
    }
}

PlacedHullMask place_hull_mask(const glm::mat4& m, const HullMask& mask) {
    PlacedHullMask p;
    p.low = mask.low;
    p.high = mask.high;
    p.waterline = mask.waterline;
    p.deck_top = mask.deck_top;
    p.z_start = mask.z_start;
    p.z_end = mask.z_end;
    glm::vec3 x = glm::normalize(glm::vec3(m[0]));
    glm::vec3 y = glm::normalize(glm::vec3(m[1]));
    glm::vec3 z = glm::normalize(glm::vec3(m[2]));
    if (glm::dot(glm::cross(x, y), z) < 0.0f) z = -z;
    p.rotation = glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
    p.position = glm::vec3(m[3]);
    return p;
}

std::vector<PlacedHullMask> ship_hull_masks(const ShipsState& ships, glm::vec3 eye) {
    std::vector<PlacedHullMask> out;
    for (const Ship& s : ships.ships) {
        if (std::holds_alternative<saved::Wreck>(s.state) ||
            (std::holds_alternative<float>(s.state) && s.plunged))
            continue;
        const glm::vec3 d = s.position - eye;
        if (glm::dot(d, d) >= 160000.0f) continue;
        out.push_back(place_hull_mask(ship_model_matrix(s), hull_masks().at(static_cast<size_t>(s.kind))));
    }
    return out;
}

namespace {

// The IEEE total order of floats as a signed integer order.
int32_t total_order_key(float f) {
    const auto i = std::bit_cast<int32_t>(f);
    return i ^ static_cast<int32_t>(static_cast<uint32_t>(i >> 31) >> 1);
}

}  // namespace

models::HullMaskBlock hull_mask_block(glm::vec3 eye, std::vector<PlacedHullMask>& masks) {
    const auto d2 = [&](const PlacedHullMask& m) {
        const glm::vec3 d = m.position - eye;
        return total_order_key(glm::dot(d, d));
    };
    if (masks.size() >= 2)
        std::stable_sort(masks.begin(), masks.end(),
                         [&](const PlacedHullMask& a, const PlacedHullMask& b) { return d2(a) < d2(b); });
    models::HullMaskBlock block{};
    for (size_t k = 0; k < std::min(masks.size(), models::kHullMaskSlots); ++k) {
        const PlacedHullMask& m = masks[k];
        glm::vec4* slot = &block[8 * k];
        // Row i of the world-to-hull rotation is the hull's axis i in the world.
        const glm::mat3 r = glm::mat3_cast(glm::conjugate(m.rotation));
        const auto row = [&](int i) { return glm::vec3(r[0][i], r[1][i], r[2][i]); };
        slot[0] = glm::vec4(m.position, m.waterline);
        slot[1] = glm::vec4(row(0), m.z_start);
        slot[2] = glm::vec4(row(1), m.z_end);
        slot[3] = glm::vec4(row(2), m.deck_top);
        for (size_t i = 0; i < 4; ++i) {
            slot[4][i] = m.low[i];
            slot[5][i] = m.low[4 + i];
            slot[6][i] = m.high[i];
            slot[7][i] = m.high[4 + i];
        }
    }
    return block;
}

void publish_hull_masks(glm::vec3 eye, std::vector<PlacedHullMask> masks) {
    models::write_hull_masks(hull_mask_block(eye, masks));
}

}  // namespace mf::game
