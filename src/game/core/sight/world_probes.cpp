// The block collision of every moving thing (axis moves, rays, approach points), the water probe
// at the feet, the fall room sweep, the places to stand (escape spots, rock domes, the sky Moon's
// sphere); debris pieces and the ships' splash droplets.
#include "game/core/sight/world_probes.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <limits>

#include "base/hash.h"
#include "base/num.h"
#include "game/core/sight/body_box.h"
#include "game/core/cells.h"
#include "game/records/effects_state.h"
#include "game/records/saved/player_values.h"
#include "game/records/tick_step.h"
#include "sky/orbit_band.h"
#include "sky/sky_moon.h"
#include "world/biomes/decor_catalogues.h"
#include "world/biomes/flora_prop.h"
#include "world/biomes/ground_props.h"
#include "world/gen/waters/waves.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/feeds/flora_feed.h"
#include "world/stream/plants/plant_cells.h"
#include "world/stream/world.h"
#include "world/towns/block_shape.h"

namespace mf::game {
namespace {

bool solid_point(const world::World& world, glm::vec3 p) {
    return world::is_solid(world::block_at(world, {block_cell(p.x), block_cell(p.y), block_cell(p.z)}));
}

// A value in [-1, 1] from a 10-bit field.
float signed_unit(uint64_t v, int shift) {
    return static_cast<float>((v >> shift) & 1023) / 511.5f - 1.0f;
}

}  // namespace

BlockRayHit cast_block_ray(const world::World& world, glm::vec3 origin, glm::vec3 direction,
                           float max_distance) {
    BlockRayHit out;
    if (!(max_distance > 0.0f) || !(glm::dot(direction, direction) >= 0.9f)) return out;
    std::array<int32_t, 3> c{block_cell(origin.x), block_cell(origin.y), block_cell(origin.z)};
    std::array<int32_t, 3> step{};
    std::array<float, 3> t_max{};
    std::array<float, 3> t_delta{};
    constexpr float kInf = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i) {
        const float d = direction[i];
        step[i] = d > 0.0f ? 1 : (d < 0.0f ? -1 : 0);
        if (std::fabs(d) > 0.000001f) {
            t_max[i] = (static_cast<float>(c[i]) + (d > 0.0f ? 1.0f : 0.0f) - origin[i]) / d;
            t_delta[i] = 1.0f / std::fabs(d);
        } else {
            t_max[i] = kInf;
            t_delta[i] = kInf;
        }
    }
    float entry = 0.0f;
    std::array<int32_t, 3> normal{};
    for (;;) {
        const world::BlockPos pos{c[0], c[1], c[2]};
        const world::Block b = world::block_at(world, pos);
        if (world::is_solid(b)) {
            const uint8_t code = cell_shape_at(world, pos);
            if (code == 0 || world::block_shape(code).count == 0) {
                out.hit = 1;
                out.cell = c;
                out.normal = normal;
                out.distance = entry;
                return out;
            }
            world::ShapeRayHit shape;
            world::block_shape_ray_hit(
                code, {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2])},
                {origin.x, origin.y, origin.z}, {direction.x, direction.y, direction.z}, shape);
            if (shape.hit && shape.t <= max_distance) {
                out.hit = 1;
                out.cell = c;
                out.normal = shape.normal == std::array<int32_t, 3>{} ? normal : shape.normal;
                out.distance = std::max(shape.t, entry);
                return out;
            }
        }
        int axis = 1;
        if (t_max[0] <= t_max[1] && t_max[0] <= t_max[2]) {
            axis = 0;
        } else if (t_max[2] < t_max[1]) {
            axis = 2;
        }
        entry = t_max[axis];
        c[axis] += step[axis];
        normal = {0, 0, 0};
        normal[axis] = -step[axis];
        t_max[axis] += t_delta[axis];
        if (!(entry <= max_distance)) return out;
    }
}

std::array<glm::vec3, 5> ray_bundle_offsets(glm::vec3 u) {
    glm::vec3 s{-u.z, 0.0f, u.x};
    glm::vec3 v{0.0f};
    const float s_len = glm::length(s);
    if (s_len > 1e-6f) {
        s = s / s_len * 0.13f;
        v = glm::cross(s, u);
    } else {
        s = glm::vec3(0.0f);
    }
    return {glm::vec3(0.0f), s, -s, v, -v};
}

glm::vec3 approach_point(const world::World& world, glm::vec3 from, glm::vec3 to) {
    const glm::vec3 d = to - from;
    const float len = glm::length(d);
    if (len < 0.01f) return from;
    const glm::vec3 u = d / len;
    float allowed = len;
    for (const glm::vec3 offset : ray_bundle_offsets(u)) {
        const BlockRayHit r = cast_block_ray(world, from + offset, u, len);
        if (r.hit) allowed = std::min(allowed, std::max(r.distance - 0.12f, 0.035f));
    }
    return from + u * allowed;
}

bool line_is_clear(const world::World& world, glm::vec3 a, glm::vec3 b) {
    const glm::vec3 d = b - a;
    const float len = glm::length(d);
    if (len < 0.0005f) return true;
    return !cast_block_ray(world, a, d / len, len).hit;
}

bool move_body_axis(float half_width, float height, const world::World& world, glm::vec3& position, int axis,
                    float delta) {
    if (!(std::fabs(delta) >= 0.0005f)) return false;
    glm::vec3 moved = position;
    moved[axis] += delta;
    if (!box_hits_solid(half_width, height, world, moved)) {
        position = moved;
        return false;
    }
    // The largest free share of the step: eight halvings, a multiple of 1/256.
    const float lo = free_share_by_bisection(8, [&](float share) {
        glm::vec3 probe = position;
        probe[axis] += delta * share;
        return box_hits_solid(half_width, height, world, probe);
    });
    position[axis] += delta * lo;
    return true;
}

bool cube_hits_solid(const world::World& world, glm::vec3 centre, float half_size) {
    const float h = half_size - 0.0005f;
    return cells_hit_solid(world, centre - h, centre + h);
}

bool cells_hit_solid(const world::World& world, glm::vec3 lo, glm::vec3 hi) {
    const int32_t x0 = block_cell(lo.x), x1 = block_cell(hi.x);
    const int32_t y0 = block_cell(lo.y), y1 = block_cell(hi.y);
    const int32_t z0 = block_cell(lo.z), z1 = block_cell(hi.z);
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t z = z0; z <= z1; ++z)
            for (int32_t x = x0; x <= x1; ++x)
                if (world::is_solid(world::block_at(world, {x, y, z}))) return true;
    return false;
}

uint8_t cell_shape_at(const world::World& world, const world::BlockPos& pos) {
    return world.aux_at(pos);
}

float water_surface_at(const world::World& world, float x, float z, int32_t level) {
    return world::wave_height_at_vertex(world, block_cell(x), level, block_cell(z)).height;
}

WaterSurface probe_water_surface(const world::World& world, glm::vec3 feet, bool eye_flag) {
    WaterSurface out;
    out.flag = eye_flag ? 1 : 0;
    const int32_t x = block_cell(feet.x);
    const int32_t y = block_cell(feet.y + 0.075f);
    const int32_t z = block_cell(feet.z);
    if (world::block_at(world, {x, y, z}) != world::Block::Water) return out;
    out.in_water = 1;
    for (int32_t up = 1; up <= 3; ++up) {
        const world::Block b = world::block_at(world, {x, y + up, z});
        if (b == world::Block::Water) continue;
        if (!world::is_solid(b)) {
            out.found = 1;
            out.height = static_cast<float>(y + up) + water_surface_at(world, feet.x, feet.z, y + up - 1);
        }
        break;
    }
    return out;
}

void sweep_fall_room(PlayerFall& fall, const world::World& world, glm::vec3 position) {
    if (fall.prepared) return;
    fall.prepared = 1;
    if (fall.swimming) return;
    const float h = fall.heading;
    const float s = fall.side;
    const float f = fall.forward ? 1.0f : -1.0f;
    float best = h;
    float best_room = -1.0f;
    for (const float theta : {h, h + 0.36f * s, h - 0.36f * s, h + 0.76f * s, h - 0.76f * s}) {
        const glm::vec3 d{f * std::sin(theta), 0.0f, -f * std::cos(theta)};
        const glm::vec3 o = 0.22f * glm::vec3(f * std::cos(theta), 0.0f, f * std::sin(theta));
        float r = 1.75f;
        for (const glm::vec3 start :
             {position + glm::vec3(0.0f, 0.24f, 0.0f) - o, position + glm::vec3(0.0f, 0.78f, 0.0f) - o,
              position + glm::vec3(0.0f, 0.24f, 0.0f) + o, position + glm::vec3(0.0f, 0.78f, 0.0f) + o}) {
            const BlockRayHit hit = cast_block_ray(world, start, d, r);
            if (hit.hit) r = std::min(r, hit.distance);
        }
        if (r > best_room) {
            best_room = r;
            best = theta;
        }
        if (r >= 1.73f) break;
    }
    fall.heading = best;
    fall.room = std::clamp((best_room - 0.25f) / 1.48f, 0.0f, 1.0f);
}

std::optional<glm::vec3> prickly_plant_in_box(const world::World& world, glm::vec3 lo, glm::vec3 hi) {
    // Modelled cacti first: their footprint at three quarters, the box a little wider sideways.
    const world::FloraFeed& flora = world::flora_feed_of(world);
    for (const auto* list : {&flora.solid_props, &flora.soft_props})
        for (const world::FloraProp& prop : *list)
            if (world::touches_cactus(prop, {lo.x - 0.12f, lo.y, lo.z - 0.12f},
                                      {hi.x + 0.12f, hi.y, hi.z + 0.12f}))
                return glm::vec3(prop.x, prop.y, prop.z);
    // Then the cactus ground props near the box: Saguaro, Barrel cactus and Prickly pear.
    const glm::vec3 c = 0.5f * (lo + hi);
    const float half = std::max(hi.x - lo.x, hi.z - lo.z) / 2.0f;
    const auto& sizes = world::ground_prop_sizes();
    for (const world::GroundPropRecord& prop : world::ground_props_within(world, {c.x, c.y, c.z}, 4.0f)) {
        if (!prop.present || prop.kind < 75 || prop.kind > 77) continue;
        const world::GroundPropSize& size = sizes[prop.kind];
        const float s = prop.scale;
        float reach = std::max(size.half_x * s, size.half_z * s);
        if (std::isnan(reach)) reach = size.half_x * s;
        const glm::vec3 p(prop.position[0], prop.position[1], prop.position[2]);
        if (!(std::hypot(c.x - p.x, c.z - p.z) < half + 0.75f * reach + 0.12f)) continue;
        if (!(hi.y > p.y + 0.05f) || !(lo.y < p.y + 0.9f * size.top * s)) continue;
        return p;
    }
    return std::nullopt;
}

std::optional<float> space_cell_at(glm::vec3 position) {
    return sky::site_surface_at(position.x, position.z);
}

std::optional<DomeSurface> dome_surface_under(const std::vector<sky::OrbitRock>& sites, glm::vec3 foot,
                                              float reach) {
    for (const sky::OrbitRock& site : sites) {
        const float m = 0.92f * site.radius;
        const float l = std::hypot(foot.x - site.center.x, foot.z - site.center.z);
        if (!(l <= 0.8f * m) || foot.y < site.center.y) continue;
        const float top = site.center.y + std::sqrt(m * m - l * l);
        if (foot.y >= top - 0.6f && foot.y <= top + reach) return DomeSurface{site.center, site.radius, top};
    }
    return std::nullopt;
}

std::optional<glm::vec3> sky_sphere_contact(glm::vec3 point) {
    const glm::vec3 centre{2600.0f, 6000.0f, -3400.0f};
    constexpr float kRadius = 1040.8f;
    const glm::vec3 off = point - centre;
    const float d = glm::length(off);
    const bool near_ball = d <= 1070.8f;
    const bool in_column = point.y >= 5791.84f && point.y <= 7440.8f && std::hypot(off.x, off.z) <= 1301.0f;
    if (!near_ball && !in_column) return std::nullopt;
    if (point.y > centre.y) {
        if (const auto site = sky::site_cell_feature(block_cell(point.x), block_cell(point.z))) {
            const float ground = static_cast<float>(*site);
            if (point.y < ground) return glm::vec3(point.x, ground, point.z);
            return std::nullopt;
        }
    }
    if (!(d < kRadius)) return std::nullopt;
    if (d == 0.0f) return centre + glm::vec3(0.0f, kRadius, 0.0f);
    return centre + off * (kRadius / d);
}

std::optional<glm::vec3> find_escape_spot(const world::World& world, glm::vec3 point, float reference_y) {
    const int32_t g = base::saturating_cast<int32_t>(reference_y);
    const int32_t cx0 = block_cell(point.x);
    const int32_t cz0 = block_cell(point.z);
    const auto usable = [&](int32_t cx, int32_t y, int32_t cz) {
        const world::Block ground = world::block_at(world, {cx, y - 1, cz});
        if (!world::is_solid(ground) || ground == world::Block::Quicksand) return false;
        const glm::vec3 at{static_cast<float>(cx) + 0.5f, static_cast<float>(y),
                           static_cast<float>(cz) + 0.5f};
        if (box_hits_solid(kPlayerHalfWidth, kPlayerHeight, world, at)) return false;
        return world::block_at(world, {cx, y, cz}) != world::Block::Water;
    };
    for (int32_t h = 1; h <= 7; ++h) {
        std::optional<glm::vec3> best;
        float best_d2 = 0.0f;
        for (int32_t dz = -h; dz <= h; ++dz)
            for (int32_t dx = -h; dx <= h; ++dx) {
                if (std::max(std::abs(dx), std::abs(dz)) != h) continue;
                const int32_t cx = cx0 + dx;
                const int32_t cz = cz0 + dz;
                for (const int32_t y : {g, g + 1, g - 1, g + 2}) {
                    if (!usable(cx, y, cz)) continue;
                    const glm::vec3 spot{static_cast<float>(cx) + 0.5f, static_cast<float>(y),
                                         static_cast<float>(cz) + 0.5f};
                    const glm::vec3 d = spot - point;
                    const float d2 = glm::dot(d, d);
                    if (!best || d2 < best_d2) {
                        best = spot;
                        best_d2 = d2;
                    }
                    break;
                }
            }
        if (best) return best;
    }
    return std::nullopt;
}

void spawn_debris_piece(EffectsState& effects, glm::vec3 position, glm::vec3 velocity, glm::vec3 size,
                        const std::array<float, 4>& color, uint8_t kind, float life) {
    if (effects.debris.size() >= kMaxDebris) effects.debris.erase(effects.debris.begin());
    // The spin depends only on how many pieces the list holds (note the increment's last byte).
    const uint64_t r = base::splitmix64(effects.debris.size() + 0x9e3779b97f4a7c2cull) & 0xFFFFFFFFull;
    DebrisPiece piece;
    piece.color = color;
    piece.position = position;
    piece.velocity = velocity;
    piece.spin = 9.0f * glm::vec3(signed_unit(r, 0), signed_unit(r, 10), signed_unit(r, 20));
    piece.size = size;
    piece.life = piece.initial_life = life;
    piece.kind = kind;
    effects.debris.push_back(piece);
}

void spawn_debris_burst(EffectsState& effects, glm::vec3 point, uint64_t seed,
                        const std::array<float, 4>& color, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t r = base::splitmix64(seed * 0x9e3779b97f4a7c15ull + i);
        const glm::vec3 v{2.0f * signed_unit(r, 0), 2.0f + 1.5f * signed_unit(r, 10),
                          2.0f * signed_unit(r, 20)};
        const float s = 0.05f + 0.03f * signed_unit(r, 30);
        spawn_debris_piece(effects, point, v, glm::vec3(s), color, 1, 0.9f);
    }
}

void spark_burst(EffectsState& effects, float clock, glm::vec3 point, uint64_t seed,
                 const std::array<float, 4>& color, uint32_t count) {
    const uint64_t base = seed ^ static_cast<uint64_t>(clock * 60.0f);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t r = base::splitmix64(base + i);
        const float u1 = signed_unit(r, 0);
        const float u2 = signed_unit(r, 10);
        const float u3 = signed_unit(r, 20);
        const glm::vec3 offset{0.14f * signed_unit(r, 30), 0.14f * signed_unit(r, 40),
                               0.14f * signed_unit(r, 50)};
        spawn_debris_piece(effects, point + offset, {2.2f * u1, 1.1f * u2 + 2.0f, 2.2f * u3},
                           glm::vec3(0.035f + 0.042f * std::fabs(u3)), color, 0, 0.4f);
    }
}

uint64_t splash_draw(uint64_t& counter) {
    ++counter;
    return base::splitmix64((counter ^ 0x53F369796A09ull) + 0x9E3779B97F4A7C15ull);
}

void spawn_splash(SplashState& state, const world::World& world, glm::vec3 position, float drift_x,
                  float drift_z, float intensity, uint64_t count) {
    splash_ring(
        state.counter, world, position, drift_x, drift_z, intensity, count,
        [&] { return state.droplets.size() < kMaxSplashDroplets; },
        [&](const SplashThrow& t) {
            SplashDroplet d;
            d.position = t.position;
            d.velocity = t.velocity;
            d.life = t.life;
            d.size = t.size;
            state.droplets.push_back(d);
        });
}

void splash_ring(uint64_t& counter, const world::World& world, glm::vec3 position, float drift_x,
                 float drift_z, float intensity, uint64_t count, const std::function<bool()>& room,
                 const std::function<void(const SplashThrow&)>& keep) {
    const float m = intensity;
    const float phase = base::kTwoPi * signed_unit(splash_draw(counter), 0);
    for (uint64_t i = 0; i < count && room(); ++i) {
        const uint64_t r = splash_draw(counter);
        const float jitter = signed_unit(r, 0), spread = signed_unit(r, 10), rise = signed_unit(r, 20);
        const float angle =
            phase + (static_cast<float>(i) + 0.28f * jitter) * base::kTwoPi / static_cast<float>(count);
        const float radius = (spread + 1.0f) * 0.045f + 0.22f + 0.1f * m;
        const float sa = std::sin(angle), ca = std::cos(angle);
        const glm::vec3 start = position + glm::vec3(sa * radius, 0.028f, ca * radius);
        if (solid_point(world, start)) continue;
        // Every third droplet is a small one thrown higher.
        const bool third = i % 3 == 0;
        const float out = 0.49f * spread + 0.78f + 0.9f * m;
        SplashThrow d;
        d.position = start;
        d.velocity = {sa * out + 0.31f * drift_x, 0.66f * rise + 1.15f + 1.65f * m + (third ? 0.9f : 0.0f),
                      ca * out + 0.31f * drift_z};
        d.life = 0.7f + 0.29f * m;
        d.size = (third ? 0.035f : 0.06f) * (1.0f + 0.28f * jitter);
        // A droplet made takes one more draw: its turn.
        d.turn = splash_draw(counter);
        keep(d);
    }
}

void advance_splashes(SplashState& state, const world::World& world) {
    constexpr float kDropletGravity = 9.8f;
    for (SplashDroplet& d : state.droplets) {
        d.age += kTick;
        d.velocity.y -= kDropletGravity * kTick;
        d.position += kTick * d.velocity;
    }
    std::erase_if(state.droplets, [&](const SplashDroplet& d) {
        if (!(d.age < d.life)) return true;
        if (d.velocity.y >= 0.0f) return false;
        const world::BlockPos cell{block_cell(d.position.x), block_cell(d.position.y),
                                   block_cell(d.position.z)};
        return solid_point(world, d.position) || world::block_at(world, cell) == world::Block::Water;
    });
}

float concealment_at(const world::World& world, glm::vec3 feet) {
    const auto whole_cell = [](float v) { return int32_t(std::floor(v)); };
    int hidden = 0;
    constexpr float kOff[5][2] = {{0, 0}, {0.24f, 0.24f}, {0.24f, -0.24f}, {-0.24f, 0.24f}, {-0.24f, -0.24f}};
    const float waist = feet.y + 0.55f;
    for (const auto& o : kOff) {
        const int32_t x = whole_cell(feet.x + o[0]), z = whole_cell(feet.z + o[1]);
        const int32_t y = whole_cell(waist);
        for (int32_t cy : {y, y - 1}) {
            const world::PlantAtCell p = world::plant_cell_ok(world, {x, cy, z});
            if (p.kind != 2 && float(cy) + p.height > waist) {
                ++hidden;
                break;
            }
        }
    }
    return float(hidden) / 5.0f;
}

}  // namespace mf::game
