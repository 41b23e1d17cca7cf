#include "game/ships/survey/survey_scenes.h"

#include <fmt/format.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <utility>
#include <vector>

#include "base/log.h"
#include "base/num.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/records/effects_state.h"
#include "game/records/tick_step.h"
#include "game/ships/sailing/ship_tick.h"
#include "game/ships/ships.h"
#include "game/ships/ships_state.h"
#include "world/gen/column/column_cache.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using base::json::Value;

// The sea's surface, where the lanes and the sloops lie.
constexpr float kLaneSea = 3.0f;
// How long the staved hull is given to settle (150 s).
constexpr int kWreckWait = 8999;

Value scene_number(float v) {
    return std::isfinite(v) ? Value(static_cast<double>(v)) : Value(nullptr);
}

float since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
}

// The states of a private game the ships' tick needs, with the fleet off.
struct SceneGame {
    ShipsState ships;
    Player player;
    Events events;
    EffectsState effects;
    float clock = 0.0f;
    SceneGame() { ships.fleet.off = true; }
    void tick(const world::World& world) {
        tick_ships(ships, player, events, effects, clock, world);
        clock += kTick;
        // The scene reads no cue or line; they would only pile up.
        events.sounds.clear();
        events.chat.clear();
    }
};

// The cells a scene overwrote and what they held, written back in order.
struct BlockRecord {
    struct Cell {
        world::BlockPos pos;
        world::Block block;
        uint8_t aux;
    };
    std::vector<Cell> cells;
    void write(world::World& world, world::BlockPos p, world::Block b) {
        cells.push_back({p, world::block_at(world, p), world.aux_at(p)});
        world::put_block(world, p, b, 0);
    }
    void restore(world::World& world) {
        for (const Cell& c : std::exchange(cells, {}))
            world::put_block(world, c.pos, c.block, c.aux);
    }
};

// The sloop's horizontal speed held at `speed` along its course, its vertical speed 0.
void hold_speed(Ship& ship, float speed) {
    const float h = std::sqrt(ship.velocity.x * ship.velocity.x + ship.velocity.z * ship.velocity.z);
    const float inv = 1.0f / h;
    if (std::isfinite(inv) && inv > 0.0f) {
        ship.velocity.x = speed * ship.velocity.x * inv;
        ship.velocity.z = speed * ship.velocity.z * inv;
    } else {
        ship.velocity.x = ship.velocity.z = 0.0f;
    }
    ship.velocity.y = 0.0f;
}

// A sunk hull at rest: gone under (plunged) and no longer moving through the water, either on the
// sea bed or held in the water by its flooded hull. In the deep lanes of these seas (40 m and more)
// a staved sloop comes to hang well above the bed, rocking a little, and never counts as a wreck.
bool sunk_at_rest(const Ship& ship) {
    return ship.plunged && glm::length(ship.velocity) < 0.1f;
}

bool falling_mast(const ShipDebrisPiece& p) {
    return p.tint_class == kMastTint && p.hinge.has_value();
}

bool floating_piece(const ShipDebrisPiece& p) {
    return !p.hinge && p.doused != 0 && p.density < 1.0f;
}

template <class F>
uint64_t count_pieces(const ShipDebris& d, F f) {
    uint64_t n = 0;
    for (const ShipDebrisPiece& p : d.pieces)
        if (f(p)) ++n;
    return n;
}

SceneGame& place_sloop(SceneGame& g, glm::vec3 lane, float speed) {
    Ship sloop = new_ship(saved::ShipKind::Sloop, lane, 0.0f);
    sloop.velocity = {0.0f, 0.0f, -speed};
    g.player.position = g.player.prev_position = lane + glm::vec3(40.0f, 0.0f, 0.0f);
    g.ships.ships.push_back(std::move(sloop));
    return g;
}

}  // namespace

bool land_in_row(world::GroundSampler sampler, uint64_t seed, float x, float z, int32_t a) {
    const int32_t X = base::saturating_cast<int32_t>(x);
    const int32_t Z = base::saturating_cast<int32_t>(z);
    const int32_t row = static_cast<int32_t>(static_cast<int64_t>(Z) - 10 * static_cast<int64_t>(a));
    for (const int32_t dx : {-12, -6, 0, 6, 12})
        if (sampler(seed, X + dx, row).height >= -3) return true;
    return false;
}

std::optional<glm::vec3> find_deep_lane(world::GroundSampler sampler, uint64_t seed, glm::vec3 spot,
                                        float radius) {
    for (int m = 0; m < 16; ++m) {
        const float theta = static_cast<float>(m) * 6.2831855f * 0.0625f;
        for (const float r : {radius, radius + 60.0f, radius + 140.0f}) {
            const float cx = spot.x + std::cos(theta) * r;
            const float cz = spot.z + std::sin(theta) * r;
            bool open = true;
            for (int32_t k = -3; k <= 11 && open; ++k)
                open = !land_in_row(sampler, seed, cx, cz, k);
            if (open) return glm::vec3(cx, kLaneSea, cz);
        }
    }
    return std::nullopt;
}

Result<Value> reef_scene(world::World& world, glm::vec3 spot, std::chrono::steady_clock::time_point start) {
    const auto lane = find_deep_lane(&world::sample_column_cached, world.seed(), spot, 200.0f);
    if (!lane) return fail("no deep lane for the reef scene");
    SceneGame g;
    const int32_t X0 = static_cast<int32_t>(std::floor(lane->x));
    const int32_t Z0 = static_cast<int32_t>(std::floor(lane->z));
    BlockRecord record;
    for (int32_t z = Z0 - 40; z <= Z0 - 37; ++z)
        for (int32_t x = X0 - 12; x <= X0 + 11; ++x)
            for (int32_t y = -11; y <= 6; ++y)
                record.write(world, {x, y, z}, world::Block::Stone);
    place_sloop(g, *lane, 7.0f);

    int ticks = 0;
    bool broke = false;
    while (ticks < 600) {
        hold_speed(g.ships.ships[0], 7.0f);
        g.tick(world);
        ++ticks;
        if (g.ships.ships_broken != 0) {
            broke = true;
            break;
        }
        if (g.ships.ships.empty()) break;
    }
    const uint64_t pieces = g.ships.debris.pieces.size();
    float masts_down = 0.0f;
    for (int k = 0; k < 719; ++k) {
        g.tick(world);
        if (masts_down == 0.0f && count_pieces(g.ships.debris, falling_mast) == 0)
            masts_down = static_cast<float>(k) / 60.0f;
    }
    const uint64_t after = g.ships.debris.pieces.size();
    const uint64_t afloat = count_pieces(g.ships.debris, floating_piece);
    const uint64_t still_falling = count_pieces(g.ships.debris, falling_mast);
    const bool kept = g.ships.ships.size() == 1 && g.ships.ships[0].staved;
    std::optional<float> settled;
    for (int n = 0;; ++n) {
        if (g.ships.ships.empty() || std::holds_alternative<saved::Wreck>(g.ships.ships[0].state) ||
            sunk_at_rest(g.ships.ships[0])) {
            settled = 12.0f + static_cast<float>(n) / 60.0f;
            break;
        }
        if (n > kWreckWait) break;
        g.tick(world);
    }
    const std::optional<float> depth =
        g.ships.ships.empty() ? std::nullopt : std::optional<float>(kLaneSea - g.ships.ships[0].position.y);
    record.restore(world);
    if (!broke || pieces < 41 || afloat < 11)
        return fail(fmt::format("the rammed sloop: broke {}, {} pieces, {} afloat", broke, pieces, afloat));
    if (!kept || !settled)
        return fail(fmt::format("the rammed sloop's hull: kept {}, sank after {}", kept,
                                settled ? fmt::format("Some({})", *settled) : std::string("None")));
    base::log("[ships] ships survey: reef ({:.1f} s)", since(start));
    return Value(Value::Object{
        {"broke_up_after_s", scene_number(static_cast<float>(ticks) / 60.0f)},
        {"pieces", Value(pieces)},
        {"after_12s", Value(after)},
        {"afloat_after_12s", Value(afloat)},
        {"wreck_kept", Value(kept)},
        {"wreck_on_bed_after_s", settled ? scene_number(*settled) : Value(nullptr)},
        {"wreck_depth_m", depth ? scene_number(*depth) : Value(nullptr)},
        {"masts_down_after_s", scene_number(masts_down)},
        {"masts_still_falling", Value(still_falling)},
    });
}

Result<Value> beach_scene(world::World& world, glm::vec3 spot, std::chrono::steady_clock::time_point start) {
    const auto lane = find_deep_lane(&world::sample_column_cached, world.seed(), spot, 420.0f);
    if (!lane) return fail("no deep lane for the beach scene");
    SceneGame g;
    const int32_t X0 = static_cast<int32_t>(std::floor(lane->x));
    const int32_t Z0 = static_cast<int32_t>(std::floor(lane->z));
    BlockRecord record;
    for (int32_t dz = -70; dz <= -41; ++dz) {
        const int32_t top = (-40 - dz) / 4 - 2;
        for (int32_t x = X0 - 14; x <= X0 + 13; ++x)
            for (int32_t y = -11; y <= top; ++y)
                record.write(world, {x, y, Z0 + dz}, world::Block::Sand);
    }
    place_sloop(g, *lane, 6.0f).ships.ships[0].orders.notch = 3;

    std::optional<float> first_contact;
    uint64_t moved = 0;
    for (int i = 0; i < 839; ++i) {
        if (g.ships.ships.size() != 1) {
            record.restore(world);
            return fail(fmt::format("the beached sloop broke up (tick {})", i));
        }
        if (!first_contact) hold_speed(g.ships.ships[0], 6.0f);
        g.tick(world);
        auto edits = std::exchange(g.ships.ship_edits, {});
        moved += edits.size();
        if (!first_contact && !edits.empty()) first_contact = static_cast<float>(i) / 60.0f;
        for (const auto& [cell, block] : edits)
            world::put_block(world, {cell.x, cell.y, cell.z}, block, 0);
    }
    if (g.ships.ships.size() != 1) {
        record.restore(world);
        return fail("the beached sloop broke up (tick 839)");
    }
    const Ship& sloop = g.ships.ships[0];
    const float health = (sloop.sections[0] + sloop.sections[1] + sloop.sections[2]) / 3.0f;
    const float speed = std::sqrt(sloop.velocity.x * sloop.velocity.x + sloop.velocity.z * sloop.velocity.z);
    record.restore(world);
    if (!(moved >= 6 && health < 1.0f && std::holds_alternative<saved::Afloat>(sloop.state)))
        return fail(fmt::format("beaching dug {} cells, health {}", moved, health));
    const glm::vec3 d = sloop.position - *lane;
    const float travel = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    base::log("[ships] ships survey: beach ({:.1f} s)", since(start));
    return Value(Value::Object{
        {"first_contact_s", first_contact ? scene_number(*first_contact) : Value(nullptr)},
        {"cells_moved", Value(moved)},
        {"health_after", scene_number(health)},
        {"speed_after", scene_number(speed)},
        {"travel_m", scene_number(travel)},
    });
}

}  // namespace mf::game
