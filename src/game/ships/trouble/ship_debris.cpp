#include "game/ships/trouble/ship_debris.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <numeric>

#include "base/hash.h"
#include "base/num.h"
#include "base/panic.h"
#include "game/core/sight/water_probe.h"
#include "game/records/tick_step.h"
#include "game/ships/sailing/hull.h"
#include "game/ships/sailing/ship_layout.h"
#include "game/ships/ships.h"
#include "models/animated.h"
#include "world/core/block.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using Draw = std::array<float, 3>;

Draw debris_draw(ShipDebris& d) {
    d.counter += 1;
    const uint64_t h =
        base::splitmix64(((d.counter * 0x2545F4914F6CDD1Dull) ^ 0x517CC1ull) + 0x9E3779B97F4A7C15ull);
    auto u = [&](int s) { return static_cast<float>((h >> s) & 1023u) / 511.5f - 1.0f; };
    return {u(0), u(10), u(20)};
}

// The rows of the life and soaking table.
enum class PieceRow : uint8_t { Plank, Mast, Sail, Heavy, Barrel, Fitting, TanBox, DarkBox };

// The fields every piece takes from its second draw, by its row.
void finish_piece(ShipDebris& d, ShipDebrisPiece& p, PieceRow row) {
    const Draw u = debris_draw(d);
    float factor = 240.0f;
    switch (row) {
        case PieceRow::Plank:
            factor = 260.0f;
            p.density = 0.62f;
            p.max_density = 1.08f + 0.1f * std::fabs(u[0]);
            p.soak_rate = 0.0016f * (1.0f + std::fabs(u[1]));
            p.tint_class = kPlankTint;
            break;
        case PieceRow::Mast:
            factor = 320.0f;
            p.density = 0.55f;
            p.max_density = 1.02f;
            p.soak_rate = 0.0007f;
            p.tint_class = kMastTint;
            break;
        case PieceRow::Sail:
            factor = 140.0f;
            p.density = 0.92f;
            p.max_density = 1.25f;
            p.soak_rate = 0.012f;
            p.tint_class = kSailTint;
            break;
        case PieceRow::Heavy:
            p.density = p.max_density = 4.0f;
            p.soak_rate = 0.003f;
            p.tint_class = kTanTint;
            break;
        case PieceRow::Barrel:
        case PieceRow::DarkBox:
            factor = 360.0f;
            p.density = 0.5f;
            p.max_density = 1.05f;
            p.soak_rate = 0.0009f;
            p.tint_class = kDarkTint;
            break;
        case PieceRow::Fitting:
        case PieceRow::TanBox:
            p.density = 0.7f;
            p.max_density = 1.15f;
            p.soak_rate = 0.003f;
            p.tint_class = kTanTint;
            break;
    }
    p.life = (0.8f + 0.3f * std::fabs(u[2])) * factor;
    p.shade = 0.85f + 0.25f * std::fabs(u[0]);
    p.tick = static_cast<uint32_t>(std::floor(6.0f * std::fabs(u[1])));
    p.age = 0.0f;
    p.doused = 0;
    p.ground = DebrisGround{};
    p.water_found = false;
}

void push_piece(ShipDebris& d, ShipDebrisPiece p) {
    if (d.pieces.size() >= kMaxShipDebris) d.pieces.erase(d.pieces.begin());
    d.pieces.push_back(std::move(p));
}

glm::quat turn_by(glm::vec3 r) {
    const float a = glm::length(r);
    if (!(a > 1e-9f)) return {1.0f, 0.0f, 0.0f, 0.0f};
    return glm::angleAxis(a, r / a);
}

float box_volume(const HullBox& b) {
    return (b[3] - b[0]) * (b[4] - b[1]) * (b[5] - b[2]);
}

// The piece's reach up and down from its centre.
float vertical_reach(const ShipDebrisPiece& p) {
    const glm::mat3 r = glm::mat3_cast(p.rotation);
    return std::fabs(r[0].y) * p.half_size.x + std::fabs(r[1].y) * p.half_size.y +
           std::fabs(r[2].y) * p.half_size.z;
}

bool debris_solid(const world::World& world, glm::ivec3 c) {
    return world::is_solid(world::block_at(world, {c.x, c.y, c.z}));
}

glm::ivec3 floor_cell(glm::vec3 p) {
    return {base::floor_to<int32_t>(p.x), base::floor_to<int32_t>(p.y), base::floor_to<int32_t>(p.z)};
}

void step_hinged(ShipDebris& d, ShipDebrisPiece& p, const world::World& world) {
    DebrisHinge& h = *p.hinge;
    h.rate += 14.715f / std::max(h.length, 1.0f) * std::max(std::sin(h.angle), 0.04f) / 60.0f;
    h.angle += h.rate / 60.0f;
    const glm::quat fall = glm::angleAxis(h.angle, h.axis);
    p.rotation = fall * h.ship_rotation;
    const glm::vec3 old = p.position;
    p.position = h.foot + fall * h.lever;
    p.velocity = (p.position - old) * 60.0f;
    const float lever = glm::length(h.lever);
    const glm::vec3 dir = lever > 1e-6f ? h.lever / lever : glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::vec3 tip = h.foot + fall * (dir * h.length);
    const std::optional<float> water = water_height_near(world, tip);
    const bool lands = (water && *water > tip.y) || debris_solid(world, floor_cell(tip)) || h.angle > 1.5f;
    if (!lands) return;
    p.spin = h.axis * h.rate;
    p.hinge.reset();
    if (p.tint_class == kMastTint) d.mast_crashes.push_back(tip);
}

void step_free(ShipDebris& d, ShipDebrisPiece& p, const world::World& world, glm::vec2 wind) {
    p.velocity.y -= 0.1635f;
    const float reach = vertical_reach(p);
    p.tick += 1;
    if (p.tick % 6 == 0 || p.ground.solid == 2) {
        const std::optional<float> water = water_height_near(world, p.position);
        p.water_found = water.has_value();
        if (water) p.water_height = *water;
    }
    const float e =
        p.water_found
            ? std::max((p.water_height - (p.position.y - reach)) / std::max(2.0f * reach, 0.02f), 0.0f)
            : 0.0f;
    const float m = std::min(e, 1.0f);
    if (p.water_found && e > 0.0f) {
        if (!p.doused && p.velocity.y < -1.5f)
            d.splashes.push_back({{p.position.x, p.water_height, p.position.z},
                                  std::min(glm::length(p.half_size) / 1.5f, 1.0f) *
                                      std::min((-1.5f - p.velocity.y) * 0.125f, 1.0f)});
        p.doused = 1;
        p.density = std::min(p.density + p.soak_rate / 60.0f, p.max_density);
        p.velocity.y += m * 9.81f / p.density / 60.0f;
        const float q = std::min((2.5f * m + 1.8f) / 60.0f, 1.0f);
        const glm::vec2 drift = water_drift_at(world, {p.position.x, p.water_height - 0.3f, p.position.z}) +
                                wind * (1.0f - 0.5f * m);
        p.velocity.x += q * (drift.x - p.velocity.x);
        p.velocity.z += q * (drift.y - p.velocity.z);
        p.velocity.y *= 1.0f - std::min(2.2f * m / 60.0f, 1.0f);
        p.spin *= 1.0f - std::min(2.5f * m / 60.0f, 1.0f);
        if (p.density < 1.0f) {
            // A floating piece turns to lie flat on its thinnest side.
            int axis = 0;
            if (p.half_size.y < p.half_size[axis]) axis = 1;
            if (p.half_size.z < p.half_size[axis]) axis = 2;
            glm::vec3 n = glm::mat3_cast(p.rotation)[axis];
            if (n.y < 0.0f) n = -n;
            p.spin += glm::vec3(-n.z, 0.0f, n.x) * 6.0f * m / 60.0f;
        }
    } else {
        p.doused = 0;
        p.velocity *= 0.9996667f;
    }
    const glm::vec3 low = p.position - glm::vec3(0.0f, reach + 0.02f, 0.0f);
    const glm::ivec3 cell = floor_cell(low);
    if (p.ground.solid == 2 || p.ground.cell != cell) {
        p.ground.cell = cell;
        p.ground.solid = debris_solid(world, cell) ? 1 : 0;
        p.ground.above = debris_solid(world, cell + glm::ivec3(0, 1, 0)) ? 1 : 0;
    }
    if (p.ground.solid == 1) {
        if (p.ground.above) {
            // Run into a wall: back out and rebound.
            p.position.x -= p.velocity.x / 60.0f;
            p.position.z -= p.velocity.z / 60.0f;
            p.velocity.x *= -0.3f;
            p.velocity.z *= -0.3f;
        }
        p.position.y = std::max(p.position.y, static_cast<float>(cell.y) + 1.0f + reach);
        if (p.velocity.y < 0.0f) p.velocity.y *= -0.22f;
        p.velocity.x *= 0.8833333f;
        p.velocity.z *= 0.8833333f;
        p.spin = 0.85f * p.spin + 0.2f * glm::vec3(p.velocity.z, 0.0f, -p.velocity.x);
    }
    p.position += p.velocity / 60.0f;
    if (glm::dot(p.spin, p.spin) > 1e-6f) p.rotation = glm::normalize(turn_by(p.spin / 60.0f) * p.rotation);
    if (!std::isfinite(p.position.x) || !std::isfinite(p.position.y) || !std::isfinite(p.position.z))
        p.age = p.life;
}

}  // namespace

// A debris piece drawn with the part model `id` stretched over the box of half extents `half`
// (its centre at the piece's position); a Block piece when the model or its size is missing.
void use_part_model(ShipDebrisPiece& p, std::string_view id, glm::vec3 half) {
    const auto& models = models::animated_models();
    const PartSizes& sizes = load_ship_part_sizes();
    const auto size = sizes.find(id);
    if (size == sizes.end()) return;
    for (size_t i = 0; i < models.size(); ++i)
        if (models[i].id == id) {
            const glm::vec3 extent{size->second[0], size->second[1], size->second[2]};
            p.kind = 1;
            p.model = i;
            p.model_scale = 2.0f * half / glm::max(extent, glm::vec3(1e-4f));
            p.model_pivot = {0.0f, 0.5f * extent.y, 0.0f};
            return;
        }
}

void shatter_ship(ShipDebris& d, const saved::Ship& ship, glm::vec3 impact, float speed) {
    const HullSpec& h = hull_spec(ship);
    const glm::quat q = ship_rotation(ship);
    const glm::vec3 hit = ship_local_to_world(ship, impact);
    const glm::vec2 back = -ship_forward(ship.yaw);
    std::vector<size_t> order(h.colliders.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return box_volume(h.colliders[a]) > box_volume(h.colliders[b]);
    });
    // How a piece at `at` is thrown by the blow: its direction away from the hit and the
    // nearness share k.
    auto away = [&](glm::vec3 at) {
        glm::vec2 off{at.x - hit.x, at.z - hit.z};
        const float dist = glm::length(off);
        const glm::vec2 dir = dist > 1e-6f ? off / dist : back;
        const float k = std::clamp(1.0f - dist / (0.6f * h.length), 0.0f, 1.0f);
        return std::pair{glm::vec3(dir.x, 0.0f, dir.y), k};
    };
    std::vector<size_t> masts;
    uint32_t planks = 0;
    for (const size_t i : order) {
        const HullBox& b = h.colliders[i];
        const glm::vec3 size{b[3] - b[0], b[4] - b[1], b[5] - b[2]};
        if (std::max({size.x, size.y, size.z}) < 0.3f * h.scale) continue;
        if (size.y >= 6.0f * size.x && size.y >= 6.0f * size.z && size.y > 0.3f * h.top) {
            masts.push_back(i);
            continue;
        }
        if (planks >= 190) continue;
        const Draw ub = debris_draw(d);
        const bool along_z = size.z >= size.x;
        const float along = along_z ? size.z : size.x;
        const float across = along_z ? size.x : size.z;
        const int n_along =
            std::clamp(static_cast<int>(std::ceil(along / (2.2f + 1.6f * std::fabs(ub[0])))), 1, 5);
        const int n_across = std::clamp(static_cast<int>(std::ceil(across / 1.1f)), 1, 4);
        const float share_along = along / static_cast<float>(n_along);
        const float share_across = across / static_cast<float>(n_across);
        const float thick = std::min(size.y, 0.08f * h.scale + 0.3f);
        for (int a = 0; a < n_along && planks < 190; ++a)
            for (int c = 0; c < n_across && planks < 190; ++c) {
                const float fa = (static_cast<float>(a) + 0.5f) * share_along;
                const float fc = (static_cast<float>(c) + 0.5f) * share_across;
                const glm::vec3 local = along_z ? glm::vec3(b[0] + fc, 0.5f * (b[1] + b[4]), b[2] + fa)
                                                : glm::vec3(b[0] + fa, 0.5f * (b[1] + b[4]), b[2] + fc);
                ShipDebrisPiece p;
                const Draw u = debris_draw(d);
                p.position = ship_local_to_world(ship, local);
                const auto [dir, k] = away(p.position);
                const glm::vec3 half = along_z ? glm::vec3(share_across, thick, share_along) * 0.5f
                                               : glm::vec3(share_along, thick, share_across) * 0.5f;
                p.half_size = glm::max(half, glm::vec3(0.04f));
                p.rotation = q * turn_by(0.25f * glm::vec3(u[0], u[1], u[2]));
                p.velocity =
                    0.35f * speed * (0.6f + 2.2f * k) * dir +
                    (0.35f + 0.3f * std::fabs(u[2])) * ship.velocity +
                    glm::vec3(0.8f * u[0], (1.0f + 3.5f * k * std::fabs(u[1])) * std::min(speed / 6.0f, 1.6f),
                              0.8f * u[2]);
                p.spin = (2.5f * k + 0.8f) * std::min(speed / 6.0f, 1.5f) * glm::vec3(u[1], u[2], u[0]);
                finish_piece(d, p, PieceRow::Plank);
                push_piece(d, std::move(p));
                ++planks;
            }
    }
    // The masts fall forward and to a side about their feet on the deck, their sails with them.
    const float yaw = ship.yaw;
    int n = 0;
    for (const size_t i : masts) {
        const HullBox& b = h.colliders[i];
        const float foot_y = std::max(b[1], h.deck);
        const float length = b[4] - foot_y;
        if (length < 2.0f) continue;
        const Draw u = debris_draw(d);
        const float side = u[0] < 0.0f ? -1.0f : 1.0f;
        const glm::vec3 f = glm::normalize(
            (0.8f + 0.4f * std::fabs(u[1])) * glm::vec3(std::sin(yaw), 0.0f, -std::cos(yaw)) +
            side * (0.5f + 0.6f * std::fabs(u[2])) * glm::vec3(std::cos(yaw), 0.0f, std::sin(yaw)));
        DebrisHinge hinge;
        hinge.ship_rotation = q;
        hinge.foot = ship_local_to_world(ship, {0.5f * (b[0] + b[3]), foot_y, 0.5f * (b[2] + b[5])});
        hinge.axis = glm::normalize(glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), f));
        hinge.angle = 0.04f + 0.02f * static_cast<float>(n) + 0.03f * std::fabs(u[1]);
        hinge.rate = 0.15f + 0.1f * std::fabs(u[2]);
        hinge.length = length;
        const glm::vec3 up = q * glm::vec3(0.0f, 1.0f, 0.0f);
        auto hinged = [&](float at, glm::vec3 half, PieceRow row, bool first_draw_taken,
                          std::string_view model) {
            ShipDebrisPiece p;
            if (!first_draw_taken) debris_draw(d);
            DebrisHinge hg = hinge;
            hg.lever = up * (at * length);
            const glm::quat fall = glm::angleAxis(hg.angle, hg.axis);
            p.rotation = fall * q;
            p.position = hg.foot + fall * hg.lever;
            p.half_size = half;
            use_part_model(p, model, half);
            p.hinge = hg;
            finish_piece(d, p, row);
            push_piece(d, std::move(p));
        };
        const std::string_view sail =
            ship.kind == saved::ShipKind::Cog ? "shippart-sail-cog" : "shippart-sail-square";
        hinged(0.5f, {0.5f * (b[3] - b[0]), 0.5f * length, 0.5f * (b[5] - b[2])}, PieceRow::Mast, true,
               "shippart-mast-section");
        hinged(0.42f, {0.42f * h.beam, 0.11f * length, 0.06f}, PieceRow::Sail, false, sail);
        hinged(0.7f, {0.3f * h.beam, 0.11f * length, 0.06f}, PieceRow::Sail, false, sail);
        ++n;
    }
    // The stores: the layout's loose parts thrown off the deck, each drawn with its own model.
    const ShipLayout& layout = ship_layout(ship.kind);
    bool thrown = false;
    for (size_t i = 0; i < layout.parts.size() && i < layout.loose.size(); ++i) {
        if (!layout.loose[i]) continue;
        const PartPlacement& part = layout.parts[i];
        const glm::vec3 extent{(*part.size)[0], (*part.size)[1], (*part.size)[2]};
        const glm::vec3 centre{0.0f, 0.5f * extent.y, 0.0f};
        const glm::mat3 axes(part.matrix);
        const glm::vec3 scale{glm::length(axes[0]), glm::length(axes[1]), glm::length(axes[2])};
        const glm::mat3 turn(axes[0] / std::max(scale.x, 1e-6f), axes[1] / std::max(scale.y, 1e-6f),
                             axes[2] / std::max(scale.z, 1e-6f));
        const Draw u = debris_draw(d);
        ShipDebrisPiece p;
        p.kind = 1;
        p.model = part.model;
        p.model_scale = scale;
        p.model_pivot = centre;
        p.half_size = glm::max(0.5f * extent * scale, glm::vec3(0.05f));
        p.position = ship_local_to_world(ship, glm::vec3(part.matrix * glm::vec4(centre, 1.0f)));
        p.rotation = glm::normalize(q * glm::quat_cast(turn));
        const auto [dir, k] = away(p.position);
        p.velocity = 0.25f * speed * (0.5f + 2.0f * k) * dir + 0.5f * ship.velocity +
                     glm::vec3(2.0f * u[0], 2.0f + 3.0f * std::fabs(u[1]), 2.0f * u[2]);
        p.spin = 1.5f * glm::vec3(u[2], u[0], u[1]);
        const std::string& id = models::animated_models().at(part.model).id;
        const PieceRow row = id.find("cannon") != std::string::npos || id.find("anchor") != std::string::npos
                                 ? PieceRow::Heavy
                             : part.family == "barrels" ? PieceRow::Barrel
                                                        : PieceRow::Fitting;
        finish_piece(d, p, row);
        push_piece(d, std::move(p));
        thrown = true;
    }
    if (thrown) return;
    // Without a layout: plain boxes thrown from the deck.
    const float zmid = 0.5f * (h.bounds_min.z + h.bounds_max.z);
    const int stores = 6 * (static_cast<int>(ship.kind) + 1);
    for (int i = 0; i < stores; ++i) {
        const Draw u = debris_draw(d);
        ShipDebrisPiece p;
        p.position =
            ship_local_to_world(ship, {0.3f * h.beam * u[0], h.waterline + 0.6f * (h.deck - h.waterline),
                                       zmid + 0.35f * h.length * u[2]});
        p.rotation = glm::angleAxis(3.0f * u[1], glm::vec3(0.0f, 1.0f, 0.0f));
        p.velocity =
            0.5f * ship.velocity + glm::vec3(2.5f * u[0], 2.0f + 3.0f * std::fabs(u[1]), 2.5f * u[2]);
        p.spin = 2.0f * glm::vec3(u[2], u[0], u[1]);
        const bool tan = i % 3 == 2;
        p.half_size = tan ? glm::vec3(0.4f) : glm::vec3(0.32f, 0.45f, 0.32f);
        finish_piece(d, p, tan ? PieceRow::TanBox : PieceRow::DarkBox);
        push_piece(d, std::move(p));
    }
}

void shed_plank(ShipDebris& d, const saved::Ship& ship) {
    const HullSpec& h = hull_spec(ship);
    if (h.fires.empty()) return;
    const glm::vec3 fp = h.fires[d.counter % h.fires.size()];
    const Draw u = debris_draw(d);
    const glm::quat q = ship_rotation(ship);
    const glm::vec3 local{fp.x + 0.4f * u[0] * h.beam, fp.y + 0.5f + std::fabs(u[1]), fp.z + 1.5f * u[2]};
    ShipDebrisPiece p;
    p.position = ship_local_to_world(ship, local);
    p.rotation = q * glm::angleAxis(2.0f * u[2], glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::vec3 out = q * glm::vec3(local.x < 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f);
    p.velocity = ship.velocity + (1.5f + 2.0f * std::fabs(u[2])) * out +
                 glm::vec3(0.0f, 1.0f + 2.0f * std::fabs(u[1]), 0.0f);
    p.spin = 3.0f * glm::vec3(u[1], u[0], u[2]);
    p.half_size = {0.05f * h.scale + 0.1f, 0.04f * h.scale, 0.6f + 0.4f * std::fabs(u[0]) * h.scale};
    p.char_level = 0.85f;
    p.fire = 6.0f + 6.0f * std::fabs(u[0]);
    finish_piece(d, p, PieceRow::Plank);
    push_piece(d, std::move(p));
}

void shatter_boat(ShipDebris& d, glm::vec3 position, float yaw, glm::vec3 velocity, float length,
                  float beam) {
    const glm::vec3 right{std::cos(yaw), 0.0f, std::sin(yaw)};
    const glm::vec3 ahead{std::sin(yaw), 0.0f, -std::cos(yaw)};
    for (int j = 0; j < 9; ++j) {
        const float s = static_cast<float>(j % 3) - 1.0f;
        const Draw u = debris_draw(d);
        ShipDebrisPiece p;
        p.position = position + 0.35f * beam * s * right + 0.2f * length * u[2] * ahead +
                     glm::vec3(0.0f, 0.2f + static_cast<float>(j) / 30.0f, 0.0f);
        p.rotation = glm::angleAxis(0.6f * u[1] - yaw, glm::vec3(0.0f, 1.0f, 0.0f));
        p.velocity =
            0.4f * velocity + 1.5f * s * right + glm::vec3(u[0], 1.2f + 1.5f * std::fabs(u[1]), u[2]);
        p.spin = 3.0f * glm::vec3(u[0], u[1], u[2]);
        p.half_size = j < 8 ? glm::vec3(0.12f, 0.03f, (0.22f + 0.1f * std::fabs(u[0])) * length)
                            : glm::vec3(0.04f, 0.04f, 1.2f);
        finish_piece(d, p, PieceRow::Plank);
        push_piece(d, std::move(p));
    }
}

void tick_debris(ShipDebris& d, const world::World& world, glm::vec3 player) {
    d.splashes.clear();
    d.mast_crashes.clear();
    const float w = std::clamp(world::world_wave_strength(world) * 0.125f, 0.3f, 1.6f);
    const glm::vec2 wind = glm::vec2(0.7114734f, 0.7027130f) * w * 0.12f;
    for (ShipDebrisPiece& p : d.pieces) {
        p.age += kTick;
        p.fire = std::max(p.fire - kTick, 0.0f);
        const glm::vec3 off = p.position - player;
        if (glm::dot(off, off) > 176400.0f) continue;
        if (p.hinge)
            step_hinged(d, p, world);
        else
            step_free(d, p, world, wind);
    }
    std::erase_if(d.pieces, [](const ShipDebrisPiece& p) { return p.age >= p.life; });
}

}  // namespace mf::game
