#include "game/ships/ships.h"

#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>
#include <limits>

#include "base/num.h"
#include "game/core/decks.h"
#include "game/core/sight/water_probe.h"
#include "game/ships/sailing/hull.h"
#include "game/ships/ships_state.h"
#include "world/core/block.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr std::array<ShipSpec, 3> kSpecs = {{
    {"sloop", 34.0f, 12.0f, 12.0f, 10.0f, 48.0f, 1.8f, 0.75f, 1.0f, 40.0f, 12},
    {"fishing cog", 48.0f, 17.0f, 9.0f, 18.0f, 80.0f, 3.2f, 0.5f, 1.8f, 55.0f, 24},
    {"galleon", 74.0f, 26.0f, 8.0f, 32.0f, 130.0f, 5.5f, 0.4f, 3.5f, 80.0f, 48},
}};

glm::ivec3 frame_cell(glm::vec3 p) {
    return {base::floor_to<int32_t>(p.x), base::floor_to<int32_t>(p.y), base::floor_to<int32_t>(p.z)};
}

bool frame_solid(const world::World& world, glm::ivec3 c) {
    return world::is_solid(world::block_at(world, {c.x, c.y, c.z}));
}

}  // namespace

const ShipSpec& ship_spec(saved::ShipKind kind) {
    return kSpecs.at(static_cast<size_t>(kind));
}

const HullSpec& hull_spec(const saved::Ship& ship) {
    return hull_spec(ship.kind);
}

Ship new_ship(saved::ShipKind kind, glm::vec3 position, float yaw) {
    Ship s;
    s.kind = kind;
    s.position = position;
    s.yaw = yaw;
    s.sections = {1.0f, 1.0f, 1.0f};
    s.flood.assign(hull_spec(kind).samples.size(), 0.0f);
    s.state = saved::Afloat{};
    return s;
}

std::string_view ship_display_name(uint8_t kind) {
    return kind < kSpecs.size() ? kSpecs[kind].name : std::string_view{};
}

std::string_view ship_kind_word(saved::ShipKind kind) {
    const std::string_view name = ship_spec(kind).name;
    return name.substr(name.rfind(' ') + 1);
}

glm::quat ship_rotation(const saved::Ship& ship) {
    return glm::angleAxis(-ship.yaw, glm::vec3(0.0f, 1.0f, 0.0f)) *
           glm::angleAxis(ship.roll, glm::vec3(0.0f, 0.0f, 1.0f)) *
           glm::angleAxis(ship.pitch, glm::vec3(1.0f, 0.0f, 0.0f));
}

glm::vec3 ship_angular_velocity(const saved::Ship& ship) {
    return ship_rotation(ship) * glm::vec3(ship.spin.y, 0.0f, ship.spin.z) - glm::vec3(0.0f, ship.spin.x, 0.0f);
}

glm::mat4 ship_model_matrix(const saved::Ship& ship) {
    const glm::quat q = ship_rotation(ship);
    glm::mat4 m = glm::mat4_cast(q);
    const float waterline = hull_spec(ship.kind).waterline;
    m[3] = glm::vec4(ship.position - q * glm::vec3(0.0f, waterline, 0.0f), 1.0f);
    return m;
}

glm::vec3 ship_local_to_world(const saved::Ship& ship, glm::vec3 local) {
    return ship.position +
           ship_rotation(ship) * (local - glm::vec3(0.0f, hull_spec(ship.kind).waterline, 0.0f));
}

glm::vec3 ship_world_to_local(const saved::Ship& ship, glm::vec3 p) {
    return glm::inverse(ship_rotation(ship)) * (p - ship.position) +
           glm::vec3(0.0f, hull_spec(ship.kind).waterline, 0.0f);
}

glm::vec2 ship_forward(float yaw) {
    return {std::sin(yaw), -std::cos(yaw)};
}

glm::vec2 ship_starboard(float yaw) {
    return {std::cos(yaw), std::sin(yaw)};
}

RimContact hull_contact_ahead(const saved::Ship& ship, const world::World& world) {
    const HullSpec& h = hull_spec(ship.kind);
    const float low = std::min(h.waterline, h.deck) * 0.5f + 0.3f;
    const float high = (h.waterline + h.deck) * 0.5f + 0.2f;
    const float zmid = (h.bounds_min.z + h.bounds_max.z) * 0.5f;
    const glm::mat4 m = ship_model_matrix(ship);
    for (const HullSample& s : h.samples) {
        const bool rim =
            std::fabs(s.x) / (h.beam * 0.5f) > 0.55f || std::fabs(s.z - zmid) / (h.length * 0.5f) > 0.7f;
        if (!rim) continue;
        for (const float y : {std::max(s.bottom + 0.35f, low), std::max(s.bottom + 0.35f, high)}) {
            const glm::vec3 local{s.x * 1.1f, y, s.z * 1.04f};
            const glm::ivec3 c = frame_cell(glm::vec3(m * glm::vec4(local, 1.0f)));
            if (frame_solid(world, c)) return {true, local, c};
        }
    }
    return {};
}

bool ship_fits_at(const saved::Ship& ship, const world::World& world) {
    const HullSpec& h = hull_spec(ship.kind);
    const glm::mat4 m = ship_model_matrix(ship);
    for (const HullSample& s : h.samples) {
        const glm::vec3 p(m * glm::vec4(s.x, std::max(s.bottom, h.waterline * 0.5f), s.z, 1.0f));
        const glm::ivec3 c = frame_cell(p);
        if (frame_solid(world, c) || frame_solid(world, c + glm::ivec3(0, 1, 0))) return false;
        if (!water_height_near(world, p)) return false;
    }
    return !hull_contact_ahead(ship, world).hit;
}

bool is_soft_ground(world::Block b) {
    using world::Block;
    switch (b) {
        case Block::Grass:
        case Block::Dirt:
        case Block::Sand:
        case Block::Moss:
        case Block::Gravel:
        case Block::Snow:
        case Block::Clay:
        case Block::Salt:
        case Block::RedSand:
        case Block::Mud:
        case Block::CoarseDirt:
        case Block::Podzol:
        case Block::Farmland:
        case Block::Quicksand:
            return true;
        default:
            return false;
    }
}

void forget_ship_index(std::optional<uint32_t>& index, uint32_t removed) {
    if (!index) return;
    if (*index == removed)
        index.reset();
    else if (*index > removed)
        *index -= 1;
}

void remove_ship(ShipsState& ships, uint32_t index) {
    ships.ships.erase(ships.ships.begin() + index);
    forget_ship_index(ships.aboard, index);
    const bool held = ships.helm == index;
    forget_ship_index(ships.helm, index);
    if (held) ships.at_helm = 0;
}

glm::vec3 ship_wheel_point(const saved::Ship& ship) {
    return hull_spec(ship.kind).wheel;
}

std::optional<std::array<glm::vec3, 2>> helm_grips(const ShipsState& s) {
    if (!s.helm || !s.at_helm || *s.helm >= s.ships.size()) return std::nullopt;
    const Ship& ship = s.ships[*s.helm];
    if (!std::holds_alternative<saved::Afloat>(ship.state)) return std::nullopt;
    const HullSpec& h = hull_spec(ship.kind);
    std::array<glm::vec3, 2> grips;
    for (size_t k = 0; k < 2; ++k) {
        const float side = k == 0 ? 1.0f : -1.0f;
        glm::vec3 off;
        if (h.tiller) {
            // Both hands on the tiller's end, which swings against the rudder.
            off = glm::vec3(glm::rotate(glm::mat4(1.0f), -0.5f * ship.rudder, glm::vec3(0.0f, 1.0f, 0.0f)) *
                            glm::vec4(0.04f * side, 0.12f, -1.22f, 0.0f));
        } else {
            // Two points of the rim, high on either side, turning with the wheel about its axle (the
            // fore-and-aft axis it is drawn turning about).
            off = glm::vec3(glm::rotate(glm::mat4(1.0f), ship.wheel_angle, glm::vec3(0.0f, 0.0f, 1.0f)) *
                            glm::vec4(0.625f * 0.8674f * side, 0.625f * 0.4976f, 0.0f, 0.0f)) +
                  glm::vec3(0.0f, 0.08f, 0.0f);
        }
        grips[k] = ship_local_to_world(ship, ship_wheel_point(ship) + off);
    }
    return grips;
}

ShipPanelModel ship_panel_model(const ShipsState& s) {
    ShipPanelModel m;
    if (s.riding_boat && *s.riding_boat < s.boats.size()) {
        const Boat& b = s.boats[*s.riding_boat];
        m.shown = true;
        m.hull = b.health;
        m.sections = {b.health, b.health, b.health};
        m.flash = b.damage_flash;
        m.flooding = b.sinking > 0.0f ? std::min(b.sinking / 4.5f, 1.0f) : (1.0f - b.health) * 0.3f;
        m.speed = b.speed;
        m.at_helm = true;
        return m;
    }
    const std::optional<uint32_t> on = s.helm ? s.helm : s.aboard;
    if (!on || *on >= s.ships.size()) return m;
    const Ship& ship = s.ships[*on];
    m.shown = true;
    m.vessel = static_cast<uint8_t>(static_cast<uint8_t>(ship.kind) + 1);
    m.sections = ship.sections;
    m.hull = (ship.sections[0] + ship.sections[1] + ship.sections[2]) / 3.0f;
    m.flash = ship.hit_flash;
    m.fire = std::holds_alternative<float>(ship.state) ? 1.0f : 0.0f;
    if (std::holds_alternative<saved::Wreck>(ship.state)) {
        m.flooding = 1.0f;
    } else if (!ship.flood.empty()) {
        float sum = 0.0f;
        for (const float f : ship.flood)
            sum += f;
        m.flooding = sum / static_cast<float>(ship.flood.size());
    }
    const glm::vec2 fwd = ship_forward(ship.yaw);
    m.speed = ship.velocity.x * fwd.x + ship.velocity.z * fwd.y;
    m.notch = ship.orders.notch;
    m.anchored = ship.orders.anchored;
    m.at_helm = s.at_helm && s.helm == on;
    return m;
}

void fill_ship_decks(const ShipsState& ships, glm::vec3 player, std::span<MovingDeck> decks) {
    for (size_t i = 0; i < ships.ships.size() && i < decks.size(); ++i) {
        const Ship& ship = ships.ships[i];
        MovingDeck& deck = decks[i];
        deck.kind = DeckKind::Ship;
        deck.position = ship.position;
        deck.yaw = ship.yaw;
        deck.velocity = ship.velocity;
        deck.yaw_rate = ship.spin.x;
        deck.spin = ship_angular_velocity(ship);
        const HullSpec& h = hull_spec(ship);
        const glm::vec3 d = ship.position - player;
        const bool near = glm::dot(d, d) < 200.0f * 200.0f;
        if (!near) {
            deck.boxes.clear();
            deck.footprint = DeckFootprint{};
            continue;
        }
        if (deck.footprint && deck.boxes.size() == h.colliders.size() &&
            deck.footprint->bottom.size() == h.footprint.bottom.size() &&
            deck.footprint->top == h.top - h.waterline)
            continue;
        deck.boxes.clear();
        deck.ladders.clear();
        const glm::vec3 lift{0.0f, h.waterline, 0.0f};
        for (const HullBox& b : h.colliders)
            deck.boxes.push_back({glm::vec3(b[0], b[1], b[2]) - lift, glm::vec3(b[3], b[4], b[5]) - lift});
        for (const HullBox& b : h.ladders)
            deck.ladders.push_back({glm::vec3(b[0], b[1], b[2]) - lift, glm::vec3(b[3], b[4], b[5]) - lift});
        DeckFootprint f;
        f.cell = h.footprint.cell;
        f.x0 = h.footprint.x0;
        f.z0 = h.footprint.z0;
        f.nx = h.footprint.nx;
        f.nz = h.footprint.nz;
        for (const float b : h.footprint.bottom)
            f.bottom.push_back(b >= 0.0f ? b - h.waterline : -std::numeric_limits<float>::infinity());
        f.top = h.top - h.waterline;
        f.reach = h.length + h.top;
        deck.footprint = std::move(f);
    }
}

void note_ship_berth(ShipsState& ships, glm::vec3 player) {
    if (ships.aboard && *ships.aboard < ships.ships.size()) {
        const Ship& ship = ships.ships[*ships.aboard];
        const glm::vec3 local(glm::inverse(ship_model_matrix(ship)) * glm::vec4(player, 1.0f));
        ships.ship_berth = saved::Berth{*ships.aboard, local, ships.at_helm && ships.helm == ships.aboard};
    } else {
        ships.ship_berth.reset();
    }
}

}  // namespace mf::game
