#include "game/spacecraft/layout/craft_layout.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "base/log.h"
#include "base/num.h"
#include "base/panic.h"
#include "diag/timing.h"
#include "game/records/catalogues/craft_catalog.h"
#include "game/spacecraft/layout/craft_build.h"

namespace mf::game {
namespace {

constexpr float kLeastExtent = 0.005f;
constexpr float kLeastPiece = 0.02f;
constexpr float kLeastRoom = 1.6f;

bool overlaps(const LayoutPart& b, glm::vec3 lo, glm::vec3 hi) {
    for (int a = 0; a < 3; ++a)
        if (!(b.min[a] < hi[a] && lo[a] < b.max[a])) return false;
    return true;
}

float least_extent(glm::vec3 lo, glm::vec3 hi) {
    const glm::vec3 e = hi - lo;
    return std::min({e.x, e.y, e.z});
}

// The pieces of `b` outside [lo, hi]: slabs below and above along x, then y, then z.
void split_outside(const LayoutPart& b, glm::vec3 lo, glm::vec3 hi, std::vector<LayoutPart>& out) {
    LayoutPart rest = b;
    auto keep = [&](const LayoutPart& piece) {
        if (least_extent(piece.min, piece.max) > kLeastPiece) out.push_back(piece);
    };
    for (int a = 0; a < 3; ++a) {
        if (rest.min[a] < lo[a]) {
            LayoutPart piece = rest;
            piece.max[a] = lo[a];
            keep(piece);
            rest.min[a] = lo[a];
        }
        if (rest.max[a] > hi[a]) {
            LayoutPart piece = rest;
            piece.min[a] = hi[a];
            keep(piece);
            rest.max[a] = hi[a];
        }
    }
}

bool matches(const LayoutPart& p, const CarveEntry& e) {
    if (p.kind == PartKind::Door) return e.kind == PartKind::Door && e.door == p.index;
    return p.kind == e.kind;
}

// A room's fittings stand against its wall farther from the centre line.
struct Room {
    glm::vec3 lo, hi;
    float wall;  // x of that wall
    float into;  // +1 or -1, from the wall into the room
};

void fitting(LayoutBuilder& build, glm::vec3 a, glm::vec3 b, glm::vec3 colour, uint8_t solid = 1,
             uint8_t finish = kFinishPlain) {
    add_craft_box(build, PartKind::Fixture, a, b, colour, solid, finish);
}

// A fitting along the wall, `depth` into the room.
void along_wall(LayoutBuilder& build, const Room& r, float depth, float y0, float y1, float z0, float z1,
                glm::vec3 colour, uint8_t solid = 1, uint8_t finish = kFinishPlain) {
    fitting(build, {r.wall, y0, z0}, {r.wall + depth * r.into, y1, z1}, colour, solid, finish);
}

}  // namespace

uint64_t layout_draw(LayoutBuilder& build) {
    uint64_t& x = build.state;
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
}

float layout_unit(LayoutBuilder& build) {
    return static_cast<float>(layout_draw(build) >> 40) * 0x1p-24f;
}

void add_craft_box(LayoutBuilder& build, PartKind kind, glm::vec3 a, glm::vec3 b, glm::vec3 colour,
                   uint8_t solid, uint8_t finish) {
    const glm::vec3 lo = glm::min(a, b), hi = glm::max(a, b);
    if (!(least_extent(lo, hi) > kLeastExtent)) return;
    build.parts.push_back({kind, 0, lo, hi, colour, solid, finish});
}

void add_hull_box(LayoutBuilder& build, glm::vec3 a, glm::vec3 b) {
    const float u = layout_unit(build);
    add_craft_box(build, PartKind::Hull, a, b, build.hull * (0.9f + 0.18f * u), 1, kFinishPlain);
}

void carve_box(LayoutBuilder& build, glm::vec3 a, glm::vec3 b, std::array<CarveEntry, 2> filter, int count) {
    const glm::vec3 lo = glm::min(a, b), hi = glm::max(a, b);
    std::vector<LayoutPart> out;
    out.reserve(build.parts.size());
    for (const LayoutPart& part : build.parts) {
        const bool hit = matches(part, filter[0]) || (count != 1 && matches(part, filter[1]));
        if (hit && overlaps(part, lo, hi))
            split_outside(part, lo, hi, out);
        else
            out.push_back(part);
    }
    build.parts = std::move(out);
}

void carve_box(LayoutBuilder& build, glm::vec3 lo, glm::vec3 hi, PartKind kind) {
    carve_box(build, lo, hi, {CarveEntry{kind, 0}, CarveEntry{kind, 0}}, 1);
}

void craft_part_fit(LayoutBuilder& build, glm::vec3 p, float x1, float y1) {
    const float x0 = p.x, y0 = p.y, z = p.z;
    // The channel runs out through the nose: 2 beyond the frontmost hull box on the centre line.
    std::optional<float> nose;
    for (const LayoutPart& b : build.parts)
        if (b.kind == PartKind::Hull && b.min.x <= 0.0f && 0.0f <= b.max.x)
            nose = nose ? std::min(*nose, b.min.z) : b.min.z;
    const float front = nose.value_or(0.0f) - 2.0f;
    carve_box(build, {x0, y0, front}, {x1, y1, z + 0.01f}, PartKind::Hull);
    carve_box(build, {x0, y0, z - 0.31f}, {x1, y1, z + 0.01f}, PartKind::Fixture);
    fitting(build, {std::min(x0, x1), std::min(y0, y1), z - 0.3f},
            {std::max(x0, x1), std::max(y0, y1), z - 0.24f}, {0.1f, 0.17f, 0.24f}, 1, kFinishGlass);
    const float parts = std::ceil((x1 - x0) / 1.4f);
    const uint32_t n = parts > 0.0f ? static_cast<uint32_t>(std::min(parts, 1e6f)) : 0u;
    if (n < 2) return;
    for (uint32_t i = 1; i < n; ++i) {
        const float xi = x0 + static_cast<float>(i) * (x1 - x0) / static_cast<float>(n);
        fitting(build, {xi - 0.05f, std::min(y0, y1), z - 0.3f}, {xi + 0.05f, std::max(y0, y1), z},
                {0.2f, 0.21f, 0.23f});
    }
}

void craft_part_pack(LayoutBuilder& build, uint8_t kind, glm::vec3 lo, glm::vec3 hi, CraftLayout& layout) {
    if (kind > 6) panic("room furnishing kind out of range");
    if (hi.x - lo.x < kLeastRoom || hi.z - lo.z < kLeastRoom) return;
    const bool low_wall = std::abs(lo.x) > std::abs(hi.x);
    const Room r{lo, hi, low_wall ? lo.x : hi.x, low_wall ? 1.0f : -1.0f};
    const float cx = 0.5f * (lo.x + hi.x), cz = 0.5f * (lo.z + hi.z);
    const glm::vec3 dark{0.16f, 0.17f, 0.19f};
    switch (kind) {
        case 0:  // bays with bunks
            for (int k = 0; hi.z - lo.z > 2.3f * static_cast<float>(k + 1); ++k) {
                const float z = lo.z + 0.2f + 2.3f * static_cast<float>(k);
                along_wall(build, r, 0.95f, lo.y + 0.25f, lo.y + 0.7f, z, z + 2.0f, {0.55f, 0.56f, 0.6f});
                along_wall(build, r, 0.95f, lo.y + 0.7f, lo.y + 0.82f, z, z + 2.0f, 0.8f * build.accent);
                along_wall(build, r, 0.95f, lo.y + 1.75f, lo.y + 1.87f, z, z + 2.0f, 0.8f * build.accent);
                along_wall(build, r, 0.95f, lo.y + 1.63f, lo.y + 1.69f, z, z + 2.0f, {0.5f, 0.5f, 0.55f});
            }
            break;
        case 1: {  // a table with two benches, a cabinet along the wall
            const float tx = std::min((hi.x - lo.x) * 0.25f, 1.2f), tz = std::min((hi.z - lo.z) * 0.3f, 2.5f);
            fitting(build, {cx - tx, lo.y + 0.72f, cz - tz}, {cx + tx, lo.y + 0.8f, cz + tz},
                    {0.7f, 0.7f, 0.72f});
            fitting(build, {cx - 0.15f, lo.y, cz - 0.15f}, {cx + 0.15f, lo.y + 0.72f, cz + 0.15f}, dark);
            for (const float bx : {cx - (tx + 0.45f), cx + (tx + 0.45f)})
                fitting(build, {bx - 0.22f, lo.y, cz - tz}, {bx + 0.22f, lo.y + 0.45f, cz + tz},
                        0.7f * build.accent);
            along_wall(build, r, 0.6f, lo.y, lo.y + 0.9f, lo.z + 0.2f, hi.z - 0.2f, {0.62f, 0.63f, 0.66f});
            break;
        }
        case 2: {  // freight stacked on a grid
            constexpr glm::vec3 kFreight[] = {
                {0.5f, 0.38f, 0.2f}, {0.3f, 0.35f, 0.4f}, {0.62f, 0.5f, 0.18f}, {0.25f, 0.4f, 0.3f}};
            for (int row = 0; hi.z - lo.z > 1.6f * static_cast<float>(row + 1); ++row)
                for (int cell = 0; hi.x - lo.x > 1.6f * static_cast<float>(cell + 1); ++cell) {
                    const float z = lo.z + 0.3f + 1.6f * static_cast<float>(row);
                    const float x = lo.x + 0.3f + 1.6f * static_cast<float>(cell);
                    if (!(layout_unit(build) < 0.55f)) continue;
                    const uint64_t h = layout_draw(build) & 1u;
                    for (uint64_t b = 0; b <= h; ++b) {
                        const uint64_t k = layout_draw(build) & 3u;
                        const float y = lo.y + 1.1f * static_cast<float>(b);
                        fitting(build, {x, y, z}, {x + 1.1f, y + 1.1f, z + 1.1f}, kFreight[k]);
                    }
                }
            break;
        }
        case 3: {  // a glowing column with its base and cap, a bank along the wall
            const float c = std::min(std::min(hi.x - lo.x, hi.z - lo.z) * 0.22f, 1.4f);
            fitting(build, {cx - 1.3f * c, lo.y, cz - 1.3f * c}, {cx + 1.3f * c, lo.y + 0.5f, cz + 1.3f * c},
                    dark);
            fitting(build, {cx - c, lo.y + 0.5f, cz - c}, {cx + c, hi.y - 0.4f, cz + c}, build.glow, 0, 1);
            fitting(build, {cx - 1.3f * c, hi.y - 0.4f, cz - 1.3f * c}, {cx + 1.3f * c, hi.y, cz + 1.3f * c},
                    dark);
            along_wall(build, r, 0.4f, lo.y, lo.y + 2.2f, lo.z + 0.3f, hi.z - 0.3f, {0.4f, 0.42f, 0.44f});
            layout.lights.push_back({cx, lo.y + 1.4f, cz});
            break;
        }
        case 4:  // berths with a lit panel above each
            for (int k = 0; hi.z - lo.z > 2.6f * static_cast<float>(k + 1); ++k) {
                const float z = lo.z + 0.4f + 2.6f * static_cast<float>(k);
                along_wall(build, r, 0.9f, lo.y, lo.y + 0.7f, z, z + 2.0f, {0.85f, 0.86f, 0.88f});
                fitting(build, {r.wall + 0.02f * r.into - 0.02f, lo.y + 1.3f, z + 0.6f},
                        {r.wall + 0.06f * r.into, lo.y + 1.8f, z + 1.4f}, {0.3f, 0.9f, 0.6f}, 0, 1);
            }
            break;
        case 5:  // tall cabinets
            for (int k = 0; hi.z - lo.z > 1.0f + 0.8f * static_cast<float>(k); ++k) {
                const float z = lo.z + 0.2f + 0.8f * static_cast<float>(k);
                along_wall(build, r, 0.55f, lo.y, lo.y + 2.0f, z, z + 0.7f, {0.3f, 0.32f, 0.3f});
            }
            break;
        default:  // a desk with screens
            along_wall(build, r, 0.8f, lo.y, lo.y + 0.9f, lo.z + 0.3f, hi.z - 0.3f, {0.75f, 0.76f, 0.78f});
            for (int k = 0; hi.z - lo.z > 1.6f + 1.5f * static_cast<float>(k); ++k) {
                const float z = lo.z + 0.6f + 1.5f * static_cast<float>(k);
                along_wall(build, r, 0.8f, lo.y + 0.9f, lo.y + 1.0f, z, z + 0.5f, {0.4f, 0.7f, 1.0f}, 0, 1);
            }
            break;
    }
}
}  // namespace mf::game

namespace mf::game {
namespace {

constexpr glm::vec3 kStrut{0.25f, 0.25f, 0.27f};
constexpr glm::vec3 kPad{0.18f, 0.18f, 0.2f};
constexpr float kGridCell = 8.0f;
constexpr float kLargePart = 48.0f;

float diagonal2(const LayoutPart& p) {
    const glm::vec3 d = p.max - p.min;
    return glm::dot(d, d);
}

// Solid hull parts, largest diagonal first (ties in part order).
std::vector<const LayoutPart*> hull_by_size(const std::vector<LayoutPart>& parts) {
    std::vector<const LayoutPart*> out;
    for (const LayoutPart& p : parts)
        if (p.kind == PartKind::Hull && p.solid == 1) out.push_back(&p);
    std::stable_sort(out.begin(), out.end(),
                     [](const LayoutPart* a, const LayoutPart* b) { return diagonal2(*a) > diagonal2(*b); });
    return out;
}

// The model's boxes scaled to the catalogue length, and engines at its rear face.
void model_hull(LayoutBuilder& build, const CraftEntry& e, const CraftModel& m, CraftLayout& layout) {
    const float s = e.length / std::max(m.max.z - m.min.z, 0.01f);
    const glm::vec3 offset{-(m.min.x + m.max.x) * 0.5f * s, -m.min.y * s, -(m.min.z + m.max.z) * 0.5f * s};
    layout.model_scale = s;
    layout.model_offset = offset;
    for (const auto& b : m.boxes)
        add_craft_box(build, PartKind::Hull, glm::vec3(b[0], b[1], b[2]) * s + offset,
                      glm::vec3(b[3], b[4], b[5]) * s + offset, build.hull, 1, kFinishModel);
    const float w = (m.max.x - m.min.x) * s, h = (m.max.y - m.min.y) * s;
    const uint32_t n = e.engines;
    for (uint32_t i = 0; i < std::max(n, 1u); ++i) {
        const float x =
            n == 0 ? 0.0f : (static_cast<float>(i) - (static_cast<float>(n) - 1.0f) * 0.5f) * 0.18f * w;
        layout.engines.push_back({{x, 0.45f * h, 0.5f * e.length}, std::max(0.08f * h, 0.3f)});
    }
}

void landing_gear(LayoutBuilder& build, float length, float beam, CraftLayout& layout) {
    const float g = layout.gear_height, w = std::max(0.12f * g, 0.1f);
    const std::array<glm::vec2, 3> legs = {glm::vec2{0.0f, -0.3f * length},
                                           glm::vec2{-0.45f * beam * 0.5f, 0.28f * length},
                                           glm::vec2{0.45f * beam * 0.5f, 0.28f * length}};
    for (const glm::vec2 leg : legs) {
        const float x = leg.x, z = leg.y;
        std::optional<float> low;
        for (const LayoutPart& p : build.parts)
            if (p.kind == PartKind::Hull && p.solid == 1 && x - 0.5f <= p.max.x && x + 0.5f >= p.min.x &&
                z - 0.5f <= p.max.z && z + 0.5f >= p.min.z)
                low = low ? std::min(*low, p.min.y) : p.min.y;
        const float top = low ? std::max(*low, 0.0f) + 0.1f : 0.1f;
        add_craft_box(build, PartKind::Gear, {x - w, 0.2f - g, z - w},
                      {x + w, std::max(top, 0.2f - g), z + w}, kStrut, 0, kFinishPlain);
        add_craft_box(build, PartKind::Gear, {x - 3.0f * w, -g, z - 4.0f * w},
                      {x + 3.0f * w, 0.2f - g, z + 4.0f * w}, kPad, 0, kFinishPlain);
        layout.feet.push_back({x, -g, z});
    }
}

void finish_layout(CraftLayout& layout, float length, bool with_model) {
    bool any = false;
    for (const LayoutPart& p : layout.parts) {
        if (p.kind == PartKind::Gear || p.kind == PartKind::RampStep) continue;
        layout.bounds_min = any ? glm::min(layout.bounds_min, p.min) : p.min;
        layout.bounds_max = any ? glm::max(layout.bounds_max, p.max) : p.max;
        any = true;
    }
    const std::vector<const LayoutPart*> hull = hull_by_size(layout.parts);
    for (size_t k = 0; k < std::min<size_t>(hull.size(), 10); ++k)
        for (int c = 0; c < 8; ++c) {
            const LayoutPart& p = *hull[k];
            const glm::vec3 corner{(c & 1) ? p.max.x : p.min.x, (c & 2) ? p.max.y : p.min.y,
                                   (c & 4) ? p.max.z : p.min.z};
            const bool apart = std::all_of(layout.corners.begin(), layout.corners.end(), [&](glm::vec3 q) {
                return glm::distance(q, corner) > 0.05f * length;
            });
            if (apart) layout.corners.push_back(corner);
        }
    const float cy = (layout.bounds_min.y + layout.bounds_max.y) * 0.5f;
    for (const LayoutPart& p : layout.parts)
        for (const glm::vec3 q : {p.min, p.max})
            layout.radius = std::max(layout.radius, glm::length(glm::vec3(q.x, q.y - cy, q.z)));
    if (!with_model)
        for (const LayoutPart* p : hull)
            if (p->max.x - p->min.x > 3.0f && p->max.z - p->min.z > 3.0f)
                layout.walk_boxes.push_back(
                    {{p->min.x, p->max.y - 0.2f, p->min.z}, {p->max.x, p->max.y + 2.5f, p->max.z}});
}

bool has_gear(const CraftEntry& e) {
    const CraftClass c = e.craft_class;
    return c != CraftClass::Carrier && c != CraftClass::Battleship && c != CraftClass::Mothership &&
           e.length <= 360.0f;
}

}  // namespace

void index_layout_parts(CraftLayout& layout) {
    for (size_t i = 0; i < layout.parts.size(); ++i) {
        const LayoutPart& p = layout.parts[i];
        if (p.solid != 1) continue;
        if (p.max.x - p.min.x > kLargePart || p.max.z - p.min.z > kLargePart) {
            layout.large_parts.push_back(static_cast<uint32_t>(i));
            continue;
        }
        const auto x0 = base::saturating_cast<int32_t>(std::floor(p.min.x / kGridCell));
        const auto x1 = base::saturating_cast<int32_t>(std::floor(p.max.x / kGridCell));
        const auto z0 = base::saturating_cast<int32_t>(std::floor(p.min.z / kGridCell));
        const auto z1 = base::saturating_cast<int32_t>(std::floor(p.max.z / kGridCell));
        for (int32_t cx = x0; cx <= x1; ++cx)
            for (int32_t cz = z0; cz <= z1; ++cz)
                layout.grid[{cx, cz}].push_back(static_cast<uint32_t>(i));
    }
}

CraftLayout build_craft_layout(const CraftEntry& e, const CraftModel* model) {
    LayoutBuilder build;
    build.state = static_cast<uint64_t>(e.seed) * 0x10000001ull ^ 0x9e3779b97f4a7c15ull;
    build.hull = e.hull;
    build.accent = e.accent;
    build.glow = e.glow;
    CraftLayout layout;
    layout.model = model;
    HullFrame frame{e.length, e.height, e.beam * 0.5f, 0.0f};
    if (model) {
        model_hull(build, e, *model, layout);
        frame.height = (model->max.y - model->min.y) * layout.model_scale;
        frame.half_beam = (model->max.x - model->min.x) * layout.model_scale * 0.5f;
    } else {
        build_procedural_hull(build, e, layout);
    }
    if (has_gear(e)) layout.gear_height = std::clamp(0.12f * frame.height, 0.6f, 3.5f);
    frame.gear = layout.gear_height;
    build_interior(build, e, frame, layout);
    if (layout.gear_height > 0.0f) landing_gear(build, e.length, 2.0f * frame.half_beam, layout);
    layout.parts = std::move(build.parts);
    finish_layout(layout, e.length, model != nullptr);
    index_layout_parts(layout);
    return layout;
}

CraftLayout build_craft_layout(uint64_t kind) {
    const CraftEntry& entry = spacecraft_entry(kind);
    return build_craft_layout(entry, load_craft_colliders()[kind]);
}

std::vector<CraftLayout> timed_craft_layouts() {
    const size_t types = load_spacecraft_catalog().size();
    if (types == 0) mf::panic("the spacecraft catalog is empty");
    const auto start = std::chrono::system_clock::now();
    std::vector<CraftLayout> layouts;
    layouts.reserve(types);
    size_t parts = 0;
    for (uint64_t kind = 0; kind < types; ++kind) {
        layouts.push_back(build_craft_layout(kind));
        parts += layouts.back().parts.size();
    }
    const auto spent = std::chrono::system_clock::now() - start;
    const auto ms =
        spent.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::milliseconds>(spent).count();
    const bool survey = base::thread_label() == "morrowfen-port-survey";
    diag::add_frame_timing(survey ? "ms_layout_build_survey" : "ms_layout_build", static_cast<uint64_t>(ms));
    // The log keeps the fraction too: the whole catalogue builds in a few milliseconds.
    base::log("[spacecraft] layouts of {} types built in {} ms ({:.3f} ms): {} parts", types, ms,
              std::chrono::duration<double, std::milli>(spent).count(), parts);
    return layouts;
}

const CraftLayout& layout_of(uint64_t index) {
    // Every type's layout is a function of the catalogue and its collider models alone, so the
    // table is built whole on first use and never changes after.
    static const std::vector<CraftLayout> table = timed_craft_layouts();
    return table[std::min<uint64_t>(index, table.size() - 1)];
}

}  // namespace mf::game
