#include "world/towns/block_shape.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>
#include <limits>

#include "base/panic.h"
#include "models/posed_part.h"

namespace mf::world {

namespace {

// A quarter turn q = 0..3 about the cell's vertical axis.
ShapeBox turned(ShapeBox b, int q) {
    switch (q & 3) {
        case 1:
            return {16 - b.z1, b.y0, b.x0, 16 - b.z0, b.y1, b.x1};
        case 2:
            return {16 - b.x1, b.y0, 16 - b.z1, 16 - b.x0, b.y1, 16 - b.z0};
        case 3:
            return {b.z0, b.y0, 16 - b.x1, b.z1, b.y1, 16 - b.x0};
        default:
            return b;
    }
}

struct ShapeBuilder {
    BlockShape shape;
    void add(const ShapeBox& b) {
        if (shape.count >= kMaxShapeBoxes) mf::panic("a block shape has more than 10 boxes");
        shape.boxes[shape.count++] = b;
    }
};

void posts_and_arms(ShapeBuilder& s, int m, const ShapeBox& post, std::initializer_list<ShapeBox> arms) {
    s.add(post);
    for (int q = 0; q < 4; ++q) {
        if ((m >> q & 1) == 0) continue;
        for (const auto& arm : arms)
            s.add(turned(arm, q));
    }
}

void sloped_rail(ShapeBuilder& s, int f) {
    const int g = (f % 3) * 8;
    const int h = (f / 3) * 8;
    const std::array<int, 5> p = {h, h + ((g - h) >> 2), h + ((g - h) >> 1), h + ((3 * (g - h)) >> 2), g};
    for (int k = 0; k < 4; ++k) {
        const int lo_min = std::min(p[k], p[k + 1]);
        const int hi_max = std::max(p[k], p[k + 1]);
        const int lo = lo_min == 0 ? 0 : lo_min - 1;
        const int hi = hi_max == 16 ? 16 : hi_max + 1;
        s.add({7, lo, 4 * k, 9, hi, 4 * k + 4});
    }
}

// Bits: 0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z.
void beam(ShapeBuilder& s, int b) {
    if (b == 0) {
        s.add({4, 0, 4, 12, 16, 12});
        return;
    }
    static constexpr std::array<ShapeBox, 3> kThrough = {
        {{0, 4, 4, 16, 12, 12}, {4, 0, 4, 12, 16, 12}, {4, 4, 0, 12, 12, 16}}};
    bool through = false;
    std::array<bool, 3> complete{};
    for (int axis = 0; axis < 3; ++axis) {
        if ((b >> (2 * axis) & 3) == 3) {
            s.add(kThrough[static_cast<std::size_t>(axis)]);
            complete[static_cast<std::size_t>(axis)] = true;
            through = true;
        }
    }
    bool first_arm = true;
    for (int bit = 0; bit < 6; ++bit) {
        const int axis = bit / 2;
        if ((b >> bit & 1) == 0 || complete[static_cast<std::size_t>(axis)]) continue;
        const bool positive = bit % 2 == 0;
        int lo = positive ? 12 : 0;
        int hi = positive ? 16 : 4;
        if (!through && first_arm) {
            lo = positive ? 4 : 0;
            hi = positive ? 16 : 12;
        }
        first_arm = false;
        std::array<int, 6> c = {4, 4, 4, 12, 12, 12};
        c[static_cast<std::size_t>(axis)] = lo;
        c[static_cast<std::size_t>(axis + 3)] = hi;
        s.add({c[0], c[1], c[2], c[3], c[4], c[5]});
    }
}

void low_base(ShapeBuilder& s, int f) {
    s.add({4, 0, 4, 12, 6, 12});
    if (f & 1) s.add({12, 0, 5, 16, 5, 11});
    if (f & 2) s.add({0, 0, 5, 4, 5, 11});
    if (f & 16) s.add({5, 0, 12, 11, 5, 16});
    if (f & 32) s.add({5, 0, 0, 11, 5, 4});
    if (f & 4) s.add({5, 6, 5, 11, 16, 11});
}

void stub(ShapeBuilder& s, int d) {
    std::array<int, 6> c = {7, 7, 7, 9, 9, 9};
    const int axis = d / 2;
    c[static_cast<std::size_t>(axis)] = d % 2 == 0 ? 13 : 0;
    c[static_cast<std::size_t>(axis + 3)] = d % 2 == 0 ? 16 : 3;
    s.add({c[0], c[1], c[2], c[3], c[4], c[5]});
}

}  // namespace

BlockShape block_shape(uint8_t code) {
    ShapeBuilder s;
    const int c = code;
    if (c == 1) {
        s.add({0, 0, 0, 16, 8, 16});
    } else if (c == 2) {
        s.add({0, 8, 0, 16, 16, 16});
    } else if (c >= 3 && c <= 6) {
        s.add({0, 0, 0, 16, 8, 16});
        s.add(turned({0, 8, 0, 16, 16, 8}, c - 3));
    } else if (c >= 7 && c <= 10) {
        s.add({0, 8, 0, 16, 16, 16});
        s.add(turned({0, 0, 0, 16, 8, 8}, c - 7));
    } else if (c >= 11 && c <= 14) {
        s.add(turned({0, 0, 13, 16, 16, 16}, c - 11));
    } else if (c >= 15 && c <= 30) {
        posts_and_arms(s, c - 15, {7, 0, 7, 9, 16, 9}, {{7, 0, 0, 9, 16, 7}});
    } else if (c >= 31 && c <= 46) {
        posts_and_arms(s, c - 31, {6, 0, 6, 10, 16, 10}, {{7, 6, 0, 9, 9, 6}, {7, 12, 0, 9, 15, 6}});
    } else if (c >= 47 && c <= 62) {
        posts_and_arms(s, c - 47, {4, 0, 4, 12, 16, 12}, {{4, 0, 0, 12, 13, 4}});
    } else if (c == 63) {
        s.add({7, 0, 7, 9, 16, 9});
    } else if (c == 64) {
        s.add({4, 2, 4, 12, 12, 12});
        s.add({6, 12, 6, 10, 16, 10});
        s.add({5, 0, 5, 11, 2, 11});
    } else if (c == 65) {
        s.add({0, 0, 0, 16, 1, 16});
    } else if (c >= 66 && c <= 69) {
        for (const ShapeBox& b :
             {ShapeBox{3, 0, 14, 5, 16, 16}, ShapeBox{11, 0, 14, 13, 16, 16}, ShapeBox{5, 2, 14, 11, 4, 16},
              ShapeBox{5, 8, 14, 11, 10, 16}, ShapeBox{5, 14, 14, 11, 16, 16}}) {
            s.add(turned(b, c - 66));
        }
    } else if (c == 70) {
        s.add({0, 0, 0, 16, 3, 16});
    } else if (c == 71) {
        s.add({0, 13, 0, 16, 16, 16});
    } else if (c >= 72 && c <= 80) {
        sloped_rail(s, c - 72);
    } else if (c >= 81 && c <= 82) {
        for (const ShapeBox& b :
             {ShapeBox{0, 3, 7, 16, 12, 9}, ShapeBox{3, 12, 7, 5, 16, 9}, ShapeBox{11, 12, 7, 13, 16, 9}}) {
            s.add(turned(b, c - 81));
        }
    } else if (c >= 83 && c <= 146) {
        beam(s, c - 83);
    } else if (c >= 147 && c <= 210) {
        low_base(s, c - 147);
    } else if (c >= 211 && c <= 217) {
        s.add({3, 3, 3, 13, 13, 13});
        if (c <= 216) stub(s, c - 211);
    } else if (c >= 218 && c <= 221) {
        s.add({0, 0, 0, 16, 2 * (c - 217), 16});
    }
    return s.shape;
}

void block_shape_overlaps(uint8_t code, const std::array<float, 3>& origin,
                          const std::array<float, 3>& query_min, const std::array<float, 3>& query_max,
                          bool& hit) {
    const BlockShape shape = block_shape(code);
    for (std::size_t i = 0; i < shape.count; ++i) {
        const ShapeBox& b = shape.boxes[i];
        bool overlaps = true;
        for (int axis = 0; axis < 3; ++axis) {
            const auto a = static_cast<std::size_t>(axis);
            const float lo = origin[a] + static_cast<float>(b.min(axis)) / 16.0f;
            const float hi = origin[a] + static_cast<float>(b.max(axis)) / 16.0f;
            overlaps = overlaps && lo < query_max[a] && hi > query_min[a];
        }
        hit = hit || overlaps;
    }
}

void block_shape_ray_hit(uint8_t code, const std::array<float, 3>& origin, const std::array<float, 3>& start,
                         const std::array<float, 3>& direction, ShapeRayHit& record) {
    const BlockShape shape = block_shape(code);
    for (std::size_t i = 0; i < shape.count; ++i) {
        const ShapeBox& b = shape.boxes[i];
        float tmin = 0.0f;
        float tmax = std::numeric_limits<float>::infinity();
        int entry = -1;
        bool missed = false;
        for (int axis = 0; axis < 3 && !missed; ++axis) {
            const auto a = static_cast<std::size_t>(axis);
            const float lo = origin[a] + static_cast<float>(b.min(axis)) / 16.0f;
            const float hi = origin[a] + static_cast<float>(b.max(axis)) / 16.0f;
            if (std::fabs(direction[a]) < 1e-7f) {
                missed = start[a] < lo || start[a] > hi;
                continue;
            }
            const float t0 = (lo - start[a]) / direction[a];
            const float t1 = (hi - start[a]) / direction[a];
            if (std::min(t0, t1) > tmin) {
                tmin = std::min(t0, t1);
                entry = axis;
            }
            tmax = std::min(tmax, std::max(t0, t1));
        }
        if (missed || tmin > tmax) continue;
        if (record.hit == 1 && record.t <= tmin) continue;
        record.hit = 1;
        record.t = tmin;
        record.normal = {0, 0, 0};
        if (entry >= 0) {
            const auto a = static_cast<std::size_t>(entry);
            record.normal[a] = direction[a] <= 0.0f ? 1 : -1;
        } else {
            record.t = 0.0f;
        }
    }
}

std::pair<float, float> shape_centre_span(uint8_t code) {
    const BlockShape shape = block_shape(code);
    int32_t bottom = 16;
    int32_t top = 0;
    bool any = false;
    for (std::size_t i = 0; i < shape.count; ++i) {
        const ShapeBox& b = shape.boxes[i];
        if (b.x0 <= 8 && 8 <= b.x1 && b.z0 <= 8 && 8 <= b.z1) {
            bottom = std::min(bottom, b.y0);
            top = std::max(top, b.y1);
            any = true;
        }
    }
    if (!any) return {0.0f, 1.0f};
    return {static_cast<float>(bottom) / 16.0f, static_cast<float>(top) / 16.0f};
}

uint8_t block_item_shape(Block block) {
    switch (block) {
        case Block::Ladder:
            return 66;
        case Block::Shutter:
            return 11;
        case Block::HangingIron:
            return 63;
        case Block::Rug:
            return 65;
        case Block::Branch:
        case Block::BirchBranch:
            return 86;
        case Block::Root:
            return 150;
        case Block::Twig:
        case Block::GoldTwig:
            return 217;
        default:
            return 0;
    }
}

void block_item_instances(Block block, std::vector<models::PosedPart>& out, const glm::mat4& transform,
                          const glm::vec4& tint, uint32_t value) {
    const auto part = [&](const glm::mat4& m) {
        models::PosedPart p;
        p.model = m;
        p.tint = tint;
        p.packed_material = value;
        p.shape = 0;
        out.push_back(p);
    };
    const uint8_t code = block_item_shape(block);
    if (code == 0) {
        part(transform);
        return;
    }
    const BlockShape shape = block_shape(code);
    glm::vec3 lo(1.0f), hi(0.0f);
    for (std::size_t i = 0; i < shape.count; ++i) {
        const ShapeBox& b = shape.boxes[i];
        lo = glm::min(lo, glm::vec3(float(b.x0), float(b.y0), float(b.z0)) / 16.0f);
        hi = glm::max(hi, glm::vec3(float(b.x1), float(b.y1), float(b.z1)) / 16.0f);
    }
    // Each box keeps its place about the centre of the bounds, which sits at the origin.
    for (std::size_t i = 0; i < shape.count; ++i) {
        const ShapeBox& b = shape.boxes[i];
        const glm::vec3 a(float(b.x0), float(b.y0), float(b.z0)), c(float(b.x1), float(b.y1), float(b.z1));
        const glm::vec3 centre = ((a + c) / 16.0f - (lo + hi)) / 2.0f;
        part(glm::scale(glm::translate(transform, centre), (c - a) / 16.0f));
    }
}

}  // namespace mf::world
