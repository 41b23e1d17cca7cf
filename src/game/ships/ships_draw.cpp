#include "game/ships/ships_draw.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>
#include <string_view>

#include "game/ships/hull.h"
#include "game/ships/ships.h"
#include "game/ships/ships_state.h"
#include "models/named_props.h"
#include "world/core/block.h"

namespace mf::game {
namespace {

constexpr std::string_view kHullModels[3] = {"ship-sloop", "ship-cog", "ship-galleon"};
constexpr size_t kSlices = 4;
constexpr size_t kNearSlices = 8;
constexpr float kMaskInset = 0.75f;

float burn_share(const Ship& s) {
    if (std::holds_alternative<saved::Wreck>(s.state)) return 1.0f;
    if (const float* t = std::get_if<float>(&s.state)) return std::min(*t / 40.0f, 1.0f);
    return 0.0f;
}

void plank_box(const glm::mat4& frame, const HullBox& b, const glm::vec4& tint,
               std::vector<models::PosedPart>& out) {
    const glm::vec3 lo{b[0], b[1], b[2]}, hi{b[3], b[4], b[5]};
    models::PosedPart p;
    p.model = glm::scale(glm::translate(frame, (lo + hi) * 0.5f), hi - lo);
    p.tint = tint;
    p.packed_material = world::block_face_tile(world::Block::Planks, 1, 1);
    p.shape = 0;
    out.push_back(p);
}

}  // namespace

void draw_ship(const Ship& ship, const models::Model* hull, const models::Model* helm,
               std::vector<models::PosedPart>& out) {
    const HullSpec& h = hull_spec(ship);
    const glm::mat4 m = ship_model_matrix(ship);
    const glm::vec4 tint = ship_tint(ship);
    if (!hull) {
        for (const HullBox& b : h.colliders)
            plank_box(m, b, tint, out);
        return;
    }
    // The hull model is built in hull units; the hull table is in metres.
    const glm::mat4 s = glm::scale(m, glm::vec3(h.scale));
    models::Pose pose = models::rest_pose(*hull);
    const bool fire = burn_share(ship) > 0.3f;
    const float sail = 0.1f + 0.9f * ship.sail;
    for (size_t i = 0; i < hull->bones.size() && i < pose.bones.size(); ++i) {
        const std::string& name = hull->bones[i].name;
        if (name.starts_with("sails")) {
            // Furled sails shrink to a tenth of their height; a staved or burning ship has lost them.
            pose.bones[i].scale = ship.staved || fire ? glm::vec3(0.0f) : glm::vec3(1.0f, sail, 1.0f);
        } else if (ship.staved && name.starts_with("kit_")) {
            pose.bones[i].scale = glm::vec3(0.0f);
        }
    }
    models::draw_posed_model(*hull, pose, s, out, tint);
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
    const glm::vec3 up{0.0f, 1.0f, 0.0f};
    // No boat keeps a rowing stroke yet: the oars lie shipped.
    for (const Boat& b : ships.boats)
        models::draw_rowboat(glm::rotate(glm::translate(glm::mat4(1.0f), b.position), -b.yaw, up), -1.0f,
                             parts);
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
                  models::find_archive_model(h.tiller ? "ship-tiller" : "ship-wheel"), parts);
    }
}

HullBoxes hull_water_masks(const ShipsState& ships, glm::vec3 eye) {
    struct Near {
        float d2;
        size_t index;
    };
    std::vector<Near> near;
    for (size_t i = 0; i < ships.ships.size(); ++i) {
        const Ship& s = ships.ships[i];
        if (std::holds_alternative<saved::Wreck>(s.state) ||
            (std::holds_alternative<float>(s.state) && s.plunged))
            continue;
        const glm::vec3 d = s.position - eye;
        const float d2 = glm::dot(d, d);
        if (d2 < 160000.0f) near.push_back({d2, i});
    }
    std::stable_sort(near.begin(), near.end(), [](const Near& a, const Near& b) { return a.d2 < b.d2; });
    HullBoxes out{};
    size_t pair = 0;
    for (size_t k = 0; k < near.size() && pair < out.size() / 2; ++k) {
        const Ship& s = ships.ships[near[k].index];
        const HullSpec& h = hull_spec(s);
        const glm::mat4 m = ship_model_matrix(s);
        // The nearest hull in finer slices, so the upright boxes of a hull lying across the axes
        // stay close to its sides.
        const size_t slices = std::min(k == 0 ? kNearSlices : kSlices, out.size() / 2 - pair);
        const float step = h.length / static_cast<float>(slices);
        const HullFootprint& f = h.footprint;
        for (size_t j = 0; j < slices; ++j) {
            const float z0 = h.bounds_min.z + step * static_cast<float>(j);
            const float z1 = z0 + step;
            // The slice's half breadth: the narrowest row of the deck plan in it, so the box stays
            // inside the planking.
            float half = std::numeric_limits<float>::max();
            for (uint32_t cz = 0; cz < f.nz; ++cz) {
                const float z = f.z0 + (static_cast<float>(cz) + 0.5f) * f.cell;
                if (z < z0 || z > z1) continue;
                float row = 0.0f;
                for (uint32_t cx = 0; cx < f.nx; ++cx)
                    if (f.bottom[cz * f.nx + cx] >= 0.0f)
                        row = std::max(row, std::fabs(f.x0 + (static_cast<float>(cx) + 0.5f) * f.cell));
                half = std::min(half, row);
            }
            if (!(half > 0.0f) || half == std::numeric_limits<float>::max()) continue;
            // Inset, so a box turned across the axes keeps its corners out of the open sea; the
            // deck and sides hide the water left inside.
            half *= kMaskInset;
            glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
            for (int c = 0; c < 8; ++c) {
                const glm::vec3 local{(c & 1) ? half : -half, (c & 2) ? h.deck : 0.0f, (c & 4) ? z1 : z0};
                const glm::vec3 w(m * glm::vec4(local, 1.0f));
                lo = glm::min(lo, w);
                hi = glm::max(hi, w);
            }
            out[2 * pair] = glm::vec4(lo, 0.0f);
            out[2 * pair + 1] = glm::vec4(hi, 1.0f);
            ++pair;
        }
    }
    return out;
}

}  // namespace mf::game
