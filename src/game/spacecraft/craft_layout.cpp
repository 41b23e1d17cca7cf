#include "game/spacecraft/craft_layout.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>

#include "base/panic.h"

namespace mf::game {
namespace {

constexpr float kLeastExtent = 0.005f;
constexpr float kLeastRoom = 1.6f;

bool overlaps(const CraftBox& b, glm::vec3 lo, glm::vec3 hi) {
    for (int a = 0; a < 3; ++a)
        if (!(b.min[a] < hi[a] && lo[a] < b.max[a])) return false;
    return true;
}

// The pieces of `b` outside [lo, hi]: slabs below and above along x, then y, then z.
void split_outside(const CraftBox& b, glm::vec3 lo, glm::vec3 hi, std::vector<CraftBox>& out) {
    CraftBox rest = b;
    for (int a = 0; a < 3; ++a) {
        if (rest.min[a] < lo[a]) {
            CraftBox piece = rest;
            piece.max[a] = lo[a];
            out.push_back(piece);
            rest.min[a] = lo[a];
        }
        if (rest.max[a] > hi[a]) {
            CraftBox piece = rest;
            piece.min[a] = hi[a];
            out.push_back(piece);
            rest.max[a] = hi[a];
        }
    }
}

uint64_t xorshift(uint64_t& state) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

float fraction_draw(CraftBuild& build) {
    return static_cast<float>(xorshift(build.random) >> 40) * 0x1p-24f;
}

// A room's fittings stand against its wall farther from the centre line.
struct Room {
    glm::vec3 lo, hi;
    float wall;  // x of that wall
    float into;  // +1 or -1, from the wall into the room
};

void fitting(CraftBuild& build, glm::vec3 a, glm::vec3 b, glm::vec3 colour, uint8_t tag0 = 1,
             uint8_t tag1 = 0) {
    add_craft_box(build, CraftBoxKind::Fitting, a, b, colour, tag0, tag1);
}

// A fitting along the wall, `depth` into the room.
void along_wall(CraftBuild& build, const Room& r, float depth, float y0, float y1, float z0, float z1,
                glm::vec3 colour, uint8_t tag0 = 1, uint8_t tag1 = 0) {
    fitting(build, {r.wall, y0, z0}, {r.wall + depth * r.into, y1, z1}, colour, tag0, tag1);
}

}  // namespace

void add_craft_box(CraftBuild& build, CraftBoxKind kind, glm::vec3 a, glm::vec3 b, glm::vec3 colour,
                   uint8_t tag0, uint8_t tag1) {
    const glm::vec3 lo = glm::min(a, b), hi = glm::max(a, b);
    const glm::vec3 size = hi - lo;
    if (!(std::min({size.x, size.y, size.z}) > kLeastExtent)) return;
    build.boxes.push_back({kind, 0, lo, hi, colour, tag0, tag1});
}

void subtract_box_from_kinds(CraftBuild& build, glm::vec3 a, glm::vec3 b,
                             std::initializer_list<CraftBoxKind> kinds) {
    const glm::vec3 lo = glm::min(a, b), hi = glm::max(a, b);
    std::vector<CraftBox> out;
    out.reserve(build.boxes.size());
    for (const CraftBox& box : build.boxes) {
        const bool cut =
            std::find(kinds.begin(), kinds.end(), box.kind) != kinds.end() && overlaps(box, lo, hi);
        if (cut)
            split_outside(box, lo, hi, out);
        else
            out.push_back(box);
    }
    build.boxes = std::move(out);
}

void craft_part_fit(CraftBuild& build, glm::vec3 p, float x1, float y1) {
    const float x0 = p.x, y0 = p.y, z = p.z;
    // The channel runs out through the nose: 2 beyond the frontmost hull box on the centre line.
    float front = 0.0f;
    for (const CraftBox& b : build.boxes)
        if (b.kind == CraftBoxKind::Hull && b.min.x <= 0.0f && 0.0f <= b.max.x)
            front = std::min(front, b.min.z);
    front -= 2.0f;
    subtract_box_from_kinds(build, {x0, y0, front}, {x1, y1, z + 0.01f}, {CraftBoxKind::Hull});
    subtract_box_from_kinds(build, {x0, y0, z - 0.31f}, {x1, y1, z + 0.01f}, {CraftBoxKind::Fitting});
    fitting(build, {std::min(x0, x1), std::min(y0, y1), z - 0.3f},
            {std::max(x0, x1), std::max(y0, y1), z - 0.24f}, {0.1f, 0.17f, 0.24f}, 1, 2);
    const float parts = std::ceil((x1 - x0) / 1.4f);
    const uint32_t n = parts > 0.0f ? static_cast<uint32_t>(std::min(parts, 1e6f)) : 0u;
    if (n < 2) return;
    for (uint32_t i = 1; i < n; ++i) {
        const float xi = x0 + static_cast<float>(i) * (x1 - x0) / static_cast<float>(n);
        fitting(build, {xi - 0.05f, std::min(y0, y1), z - 0.3f}, {xi + 0.05f, std::max(y0, y1), z},
                {0.2f, 0.21f, 0.23f});
    }
}

void craft_part_pack(CraftBuild& build, uint8_t kind, glm::vec3 lo, glm::vec3 hi, CraftLayout& layout) {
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
                    if (!(fraction_draw(build) < 0.55f)) continue;
                    const uint64_t h = xorshift(build.random) & 1u;
                    for (uint64_t b = 0; b <= h; ++b) {
                        const uint64_t k = xorshift(build.random) & 3u;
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
            layout.glow_points.push_back({cx, lo.y + 1.4f, cz});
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

CraftLayout build_craft_layout(uint64_t seed) {
    CraftBuild build;
    build.random = seed == 0 ? 0x9E3779B97F4A7C15ull : seed;  // xorshift never leaves 0
    build.accent = {0.7f, 0.35f, 0.2f};
    build.glow = {0.4f, 0.8f, 1.0f};
    CraftLayout layout;
    const glm::vec3 hull_colour{0.55f, 0.57f, 0.6f};
    add_craft_box(build, CraftBoxKind::Hull, {-3.0f, 0.0f, -15.0f}, {3.0f, 4.0f, 15.0f}, hull_colour, 1, 0);
    // The cabin's front wall, then the windscreen through it and out through the nose.
    add_craft_box(build, CraftBoxKind::Fitting, {-2.8f, 0.2f, -12.3f}, {2.8f, 3.8f, -12.0f}, hull_colour, 1,
                  0);
    craft_part_fit(build, {-1.6f, 1.2f, -12.0f}, 1.6f, 2.4f);
    // Rooms along both sides behind the cabin, 3.6 long each.
    for (uint8_t kind = 0; kind < 7; ++kind) {
        const float z0 = -11.0f + 3.6f * static_cast<float>(kind / 2);
        const bool left = kind % 2 == 0;
        craft_part_pack(build, kind, {left ? -2.9f : 0.4f, 0.2f, z0}, {left ? -0.4f : 2.9f, 3.8f, z0 + 3.4f},
                        layout);
    }
    layout.boxes = std::move(build.boxes);
    return layout;
}

}  // namespace mf::game
