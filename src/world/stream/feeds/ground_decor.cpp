#include "world/stream/feeds/ground_decor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/hash.h"
#include "base/num.h"
#include "models/animated.h"
#include "world/biomes/flora_catalogue.h"
#include "world/biomes/ground_props.h"
#include "world/gen/decor/cave_props.h"
#include "world/mesh/fixture_instances.h"
#include "world/stream/feeds/cave_prop_feed.h"
#include "world/stream/feeds/cell_feeds.h"
#include "world/stream/feeds/flora_feed.h"
#include "world/stream/feeds/ground_prop_cells.h"
#include "world/stream/feeds/sea_decor_feed.h"
#include "world/stream/world_state.h"

namespace mf::world {
namespace {

// Draw distances of the loose kinds 0..40; the surface kinds keep theirs in their table row.
constexpr std::array<float, 41> kLooseDrawDistance = {34, 46, 62, 62, 62, 62, 62, 46, 34, 46, 34, 34, 34, 62,
                                                      34, 34, 46, 46, 46, 62, 62, 62, 46, 34, 62, 46, 46, 34,
                                                      62, 46, 46, 40, 34, 62, 62, 62, 40, 62, 52, 70, 62};

float distance2(const glm::vec3& a, const glm::vec3& b) {
    const glm::vec3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// Translation to `at`, a turn by `yaw` about the vertical axis, then `scale` per axis.
glm::mat4 placed(const glm::vec3& at, float yaw, const glm::vec3& scale) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), at);
    m = m * glm::mat4_cast(glm::quat(std::cos(yaw * 0.5f), 0.0f, std::sin(yaw * 0.5f), 0.0f));
    return glm::scale(m, scale);
}

}  // namespace

models::PosedPart ground_prop_model(uint16_t kind, const glm::mat4& transform) {
    models::PosedPart p;
    p.model = transform;
    p.shape = stone_shape(kind);
    // Loose props read a material of their own each, loose stones their model's, surface props the
    // surface-prop pages nine rows to a page; all those pages are near white, so the shapes keep
    // their own colours.
    if (kind <= kLastLoosePropKind)
        p.packed_material = 136u + kind;
    else if (kind < kFirstSurfacePropKind)
        p.packed_material = models::animated_model(stone_model_name(kind)).material;
    else
        p.packed_material = 240u + uint32_t(kind - kFirstSurfacePropKind) / 9u;
    // Bushes, ferns, flowers, reeds and the other soft surface props (neither bulky nor wood or
    // stone) bend fully with the wind, as soft flora does; the rest stand stiff.
    bool stiff = kind != 9 && kind != 10 && kind != 11 && kind != 25;
    if (const auto spec = surface_prop_spec(kind)) stiff = spec->bulky != 0 || spec->cover >= 2;
    p.sway = stiff ? 0.0f : 1.0f;
    return p;
}

float ground_prop_draw_distance(uint16_t kind) {
    if (kind < kLooseDrawDistance.size()) return kLooseDrawDistance[kind];
    const auto spec = surface_prop_spec(kind);
    return spec ? spec->draw_distance : 0.0f;
}

bool thinned_prop_hidden(int32_t x, int32_t y, int32_t z) {
    const uint64_t h = base::splitmix64((uint64_t(int64_t(x)) * 0x517CC1B727220A95ull) ^
                                        (uint64_t(int64_t(y)) * 0x9E3779B97F4A7C15ull) ^
                                        (uint64_t(int64_t(z)) * 0xC4CEB9FE1A85EC53ull) ^ 0x5E07A11ull);
    const float u = static_cast<float>(h >> 40) / 16777216.0f;
    return !(u < 0.45f);
}

glm::mat4 prop_shake(float a, float widen, float shorten) {
    const glm::quat q = glm::angleAxis(a, glm::vec3(0.0f, 0.0f, 1.0f)) *
                        glm::angleAxis(0.6f * a, glm::vec3(1.0f, 0.0f, 0.0f));
    const float k = std::abs(a);
    return glm::scale(glm::mat4_cast(q), glm::vec3(1.0f + widen * k, 1.0f - shorten * k, 1.0f + widen * k));
}

void append_ground_props(const std::vector<GroundProp>& props, const StruckProp& struck,
                         const glm::vec3& viewer, float detail, std::vector<models::PosedPart>& out) {
    // Placement thins its lists by dropping props, so none carries the thin-out flag here.
    constexpr bool thin_out = false;
    for (const GroundProp& p : props) {
        if (p.standing == 0) continue;
        const glm::vec3 at(p.x, p.y, p.z);
        float limit = (0.75f + 0.25f * p.scale) * ground_prop_draw_distance(p.kind) * detail;
        if (thin_out) limit *= 0.55f;
        const float d2 = distance2(at, viewer);
        if (d2 > limit * limit) continue;
        if (thin_out && d2 > 14.0f * 14.0f &&
            thinned_prop_hidden(base::floor_to<int32_t>(p.x), p.ground_y, base::floor_to<int32_t>(p.z)))
            continue;
        glm::mat4 m = placed(at, p.yaw, glm::vec3(p.scale));
        if (struck.present && struck.cell == BlockPos{p.tile_x, p.tile_z, p.index})
            m = m * prop_shake(struck.wobble, 0.4f, 0.6f);
        out.push_back(ground_prop_model(p.kind, m));
    }
}

void update_cave_props(const CavePropState& state, const StruckProp& shake, const glm::vec3& viewer,
                       float detail, std::vector<models::PosedPart>& out) {
    const auto& catalogue = cave_prop_catalogue();
    for (const auto* cell : in_key_order(state.cells)) {
        for (const CaveProp& p : cell->second) {
            if (p.standing == 0) continue;
            const CavePropEntry& e = catalogue[p.entry];
            const float reach = (std::min(e.height, 2.0f) * 14.0f + 22.0f + (e.glow ? 12.0f : 0.0f)) * detail;
            const glm::vec3 at(p.x, p.y, p.z);
            if (distance2(at, viewer) > reach * reach) continue;
            glm::mat4 m = placed(at, p.yaw, glm::vec3(p.scale));
            if (shake.present && shake.cell == BlockPos{p.cell_x, p.cell_z, static_cast<int32_t>(p.slot)})
                m = m * prop_shake(shake.wobble, 0.3f, 0.4f);
            models::PosedPart part;
            part.model = m;
            part.packed_material = e.material;
            part.shape = e.shape;
            out.push_back(part);
        }
    }
}

void append_sea_life(const SeaLifeState& state, const glm::vec3& viewer, float detail,
                     std::vector<models::PosedPart>& out) {
    const auto& catalogue = sea_life_catalogue();
    for (const auto* tile : in_key_order(state.tiles)) {
        for (const SeaLifePlacement& p : tile->second) {
            if (p.live == 0) continue;
            const SeaLifeKind& e = catalogue[p.kind];
            const float distance = e.glow ? 42.0f : 16.0f + 8.0f * std::min(e.top * p.scale, 3.0f);
            float limit = distance * detail;
            if (p.meadow) limit = std::min(limit, 22.0f);
            const glm::vec3 at(p.position[0], p.position[1], p.position[2]);
            if (distance2(at, viewer) > limit * limit) continue;
            models::PosedPart part;
            part.model = placed(at, p.yaw, glm::vec3(p.scale));
            part.packed_material = e.material;
            part.shape = e.shape;
            part.sway = e.sway;
            out.push_back(part);
        }
    }
}

void append_river_life(const RiverLifeState& state, const glm::vec3& viewer, float detail,
                       std::vector<models::PosedPart>& out) {
    const auto& catalogue = river_life_catalogue();
    for (const auto* tile : in_key_order(state.tiles)) {
        for (const RiverLifePlacement& p : tile->second) {
            if (p.live == 0) continue;
            const RiverLifeSpec& e = catalogue[p.kind];
            const float limit =
                e.bank ? std::min(45.0f * detail, 60.0f)
                       : std::min((16.0f + 6.0f * std::min(e.top * p.scale, 2.0f)) * detail, 40.0f);
            const glm::vec3 at(p.position[0], p.position[1], p.position[2]);
            const float d2 = distance2(at, viewer);
            if (d2 > limit * limit) continue;
            // Clusters thin out with distance: all variants near, 0 and 1 past 14 blocks, past 28
            // only variant 0 of the clustered and few-piece kinds in the water.
            if (d2 > 14.0f * 14.0f && p.variant > 1) continue;
            if (d2 > 28.0f * 28.0f && p.variant == 1 && !e.bank && e.kind_class != 2) continue;
            int level = 0;
            if (e.flora) {
                const float distance = std::sqrt(d2);
                level = (distance > std::max(0.3f * limit, 10.0f) ? 1 : 0) +
                        (distance > std::max(0.6f * limit, 20.0f) ? 1 : 0);
            }
            models::PosedPart part;
            part.model = placed(at, p.yaw, glm::vec3(p.scale));
            part.packed_material = e.material;
            part.shape = static_cast<uint16_t>(e.shape + level);
            part.sway = e.sway;
            out.push_back(part);
        }
    }
}

void append_sea_decor(const SeaDecorState& state, const glm::vec3& viewer, float detail,
                      std::vector<models::PosedPart>& out) {
    const auto& catalogue = sea_decor_catalogue();
    for (const auto* cell : in_key_order(state.cells)) {
        for (const SeaDecor& p : cell->second) {
            if (p.supported == 0) continue;
            const SeaDecorEntry& e = catalogue[p.entry];
            const float limit = (26.0f + 12.0f * std::min(e.top, 3.0f)) * detail;
            const glm::vec3 at(p.x, p.y, p.z);
            if (distance2(at, viewer) > limit * limit) continue;
            models::PosedPart part;
            part.model = placed(at, p.yaw, glm::vec3(p.scale));
            part.packed_material = e.material;
            part.shape = e.shape;
            out.push_back(part);
        }
    }
}

void flora_draw_instances(const FloraFeed& feed, const glm::vec3& viewer, float detail,
                          std::vector<models::PosedPart>& out) {
    using L = FloraLayer;
    const auto& catalogue = flora_catalogue();
    const float tile_reach = 80.0f * detail + 9.0f;
    for (const auto* cell : in_key_order(feed.cells)) {
        const CellKey& key = cell->first;
        const float cx = float(key.x) * float(kFloraCellSide) + 6.0f - viewer.x;
        const float cz = float(key.z) * float(kFloraCellSide) + 6.0f - viewer.z;
        if (cx * cx + cz * cz > tile_reach * tile_reach) continue;
        for (const FloraProp& p : cell->second) {
            if (!p.present) continue;
            const FloraPropEntry& e = catalogue[p.entry];
            const float d = std::max(2.0f * std::max(e.half_x, e.half_z), e.height);
            float c = 0.0f;
            switch (e.layer) {
                case L::Sapling:
                case L::Shrub:
                    c = 26.0f + 6.0f * std::min(d, 2.5f) + 6.0f * std::min(std::max(d - 2.5f, 0.0f), 8.0f);
                    break;
                case L::Fern:
                case L::Grass:
                    c = 18.0f + 6.0f * std::min(d, 1.5f);
                    break;
                case L::Log:
                case L::Stump:
                case L::Rock:
                    c = 34.0f + 6.0f * std::min(d, 2.5f);
                    break;
                case L::Vine:
                case L::Liana:
                    c = 30.0f;
                    break;
                default:  // Flower, Herb, Ground, Fungus, Epiphyte, Float
                    c = 14.0f + 8.0f * std::min(d, 1.0f);
                    break;
            }
            float reach = c * (0.8f + 0.2f * p.scale) * detail;
            const bool small =
                (e.layer >= L::Fern && e.layer <= L::Fungus) || (e.layer == L::Float && e.height < 1.2f);
            reach = std::min(reach, small ? 60.0f : 150.0f);
            const glm::vec3 at(p.x, p.y, p.z);
            const float distance = std::sqrt(distance2(at, viewer));
            if (distance > reach) continue;
            const float t0 = std::max(0.6f * reach, 20.0f), t1 = std::max(0.3f * reach, 10.0f);
            const int level = (distance > t0 ? 1 : 0) + (distance > t1 ? 1 : 0);

            const glm::quat tilt(p.values[3], p.values[0], p.values[1], p.values[2]);
            const glm::quat yaw(std::cos(p.yaw * 0.5f), 0.0f, std::sin(p.yaw * 0.5f), 0.0f);
            // The stretch factors size the plant along its own axes.
            const glm::vec3 size(p.scale * p.factor * p.stretch[0], p.scale * p.stretch[1],
                                 p.scale * p.stretch[2]);
            glm::mat4 m = glm::scale(glm::translate(glm::mat4(1.0f), at) * glm::mat4_cast(tilt * yaw), size);
            if (feed.shake.present && feed.shake.cell == flora_prop_cell(p))
                m = m * prop_shake(feed.shake.wobble, 0.3f, 0.4f);

            models::PosedPart part;
            part.model = m;
            part.packed_material = e.material;
            part.shape = static_cast<uint16_t>(e.shape + level);
            // Soft plants bend fully, lianas a little, the rest stand stiff.
            part.sway = e.layer <= L::Ground ? 1.0f : e.layer == L::Liana ? 0.25f : 0.0f;
            out.push_back(part);
        }
    }
}

bool ground_decor_ready(const World& world) {
    const WorldState& s = state_of(world);
    return !s.ground_prop_cells.busy && !s.cave_prop_feed.pending && !s.sea_decor.pending &&
           !s.sea_life.pending && !s.river_life.pending && !s.flora_props.busy;
}

void update_ground_props(const World& world, const glm::vec3& viewer, std::vector<models::PosedPart>& out) {
    const WorldState& s = state_of(world);
    const float detail = detail_factor();
    for (const auto* cell : in_key_order(s.ground_prop_cells.cells))
        append_ground_props(cell->second, s.struck_prop, viewer, detail, out);
    update_cave_props(s.cave_prop_feed, s.cave_props.shake, viewer, detail, out);
    append_sea_life(s.sea_life, viewer, detail, out);
    append_river_life(s.river_life, viewer, detail, out);
    append_sea_decor(s.sea_decor, viewer, detail, out);
    flora_draw_instances(s.flora_props, viewer, detail, out);
}

}  // namespace mf::world
