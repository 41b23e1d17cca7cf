#include "furnace.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <vector>

namespace mf::modelgen {
namespace {

using glm::vec3;

// An axis-aligned box, its faces wound outward.
void fu_box(Mesh& m, vec3 lo, vec3 hi, vec3 shade) {
    const vec3 c = 0.5f * (lo + hi), h = 0.5f * (hi - lo);
    const auto p = [&](float a, float b, float d) { return c + vec3(a * h.x, b * h.y, d * h.z); };
    quad(m, p(-1, -1, -1), p(-1, 1, -1), p(1, 1, -1), p(1, -1, -1), shade);  // −z
    quad(m, p(-1, -1, 1), p(1, -1, 1), p(1, 1, 1), p(-1, 1, 1), shade);      // +z
    quad(m, p(-1, -1, -1), p(-1, -1, 1), p(-1, 1, 1), p(-1, 1, -1), shade);  // −x
    quad(m, p(1, -1, -1), p(1, 1, -1), p(1, 1, 1), p(1, -1, 1), shade);      // +x
    quad(m, p(-1, 1, -1), p(-1, 1, 1), p(1, 1, 1), p(1, 1, -1), shade);      // +y
    quad(m, p(-1, -1, -1), p(1, -1, -1), p(1, -1, 1), p(-1, -1, 1), shade);  // −y
}

// A stone shade varied by a fixed pattern, so that the courses read as laid stones.
vec3 fu_stone(int course, int column) {
    static const float kShades[5] = {0.5f, 0.44f, 0.54f, 0.47f, 0.41f};
    const float s = kShades[(course * 3 + column * 2) % 5];
    return {s, 0.97f * s, 0.93f * s};
}

// A wall of stone courses between lo and hi: `courses` rows, each split into blocks along the
// wall's longer level side, alternate rows offset by half a block.
void fu_wall(Mesh& m, vec3 lo, vec3 hi, int courses, int blocks) {
    const bool along_x = hi.x - lo.x >= hi.z - lo.z;
    const float course_h = (hi.y - lo.y) / float(courses);
    for (int c = 0; c < courses; ++c) {
        const float y0 = lo.y + course_h * float(c), y1 = y0 + course_h;
        const float a0 = along_x ? lo.x : lo.z, a1 = along_x ? hi.x : hi.z;
        const float step = (a1 - a0) / float(blocks);
        const float shift = c % 2 ? 0.5f * step : 0.0f;
        // The joints of this course, then the blocks between them.
        std::vector<float> cuts = {a0};
        for (int b = 1; b <= blocks; ++b)
            if (const float at = a0 + shift + step * float(b - 1) + (c % 2 ? 0.0f : step);
                at < a1 - 1e-4f && at > a0 + 1e-4f)
                cuts.push_back(at);
        cuts.push_back(a1);
        for (size_t b = 0; b + 1 < cuts.size(); ++b) {
            const vec3 l = along_x ? vec3(cuts[b], y0, lo.z) : vec3(lo.x, y0, cuts[b]);
            const vec3 h = along_x ? vec3(cuts[b + 1], y1, hi.z) : vec3(hi.x, y1, cuts[b + 1]);
            fu_box(m, l, h, fu_stone(c, int(b)));
        }
    }
}

Rig fu_body() {
    Mesh x;
    const vec3 dark(0.3f, 0.29f, 0.28f), soot(0.08f, 0.07f, 0.065f), iron(0.2f, 0.2f, 0.22f);
    // The plinth and the chamber's floor.
    fu_box(x, {-0.5f, 0.0f, -0.5f}, {0.5f, 0.12f, 0.5f}, dark);
    fu_box(x, {-0.25f, 0.12f, -0.5f}, {0.25f, 0.16f, 0.0f}, soot);
    // The side walls, the back wall, the chamber's roof and the lintel over the mouth.
    fu_wall(x, {-0.5f, 0.12f, -0.5f}, {-0.25f, 0.9f, 0.5f}, 6, 3);
    fu_wall(x, {0.25f, 0.12f, -0.5f}, {0.5f, 0.9f, 0.5f}, 6, 3);
    fu_wall(x, {-0.25f, 0.12f, 0.0f}, {0.25f, 0.9f, 0.5f}, 6, 2);
    fu_box(x, {-0.25f, 0.86f, -0.5f}, {0.25f, 0.9f, 0.0f}, soot);
    fu_wall(x, {-0.25f, 0.56f, -0.5f}, {0.25f, 0.9f, -0.44f}, 3, 2);
    // The soot-blackened inside of the chamber.
    fu_box(x, {-0.25f, 0.16f, -0.01f}, {0.25f, 0.86f, 0.0f}, soot);
    // The iron frame of the mouth.
    fu_box(x, {-0.29f, 0.12f, -0.52f}, {-0.25f, 0.6f, -0.5f}, iron);
    fu_box(x, {0.25f, 0.12f, -0.52f}, {0.29f, 0.6f, -0.5f}, iron);
    fu_box(x, {-0.29f, 0.56f, -0.52f}, {0.29f, 0.6f, -0.5f}, iron);
    // The top slab, a little proud of the walls.
    fu_box(x, {-0.52f, 0.9f, -0.52f}, {0.52f, 1.0f, 0.52f}, vec3(0.56f, 0.54f, 0.5f));
    // The chimney over the back: a tapering stack of courses, its cap and its sooty flue.
    const float zc = 0.1875f;
    for (int k = 0; k < 6; ++k) {
        const float y0 = 1.0f + 0.13f * float(k), y1 = y0 + 0.13f;
        const float h = 0.17f - 0.01f * float(k);
        fu_box(x, {-h, y0, zc - h}, {h, y1, zc + h}, fu_stone(k, 1));
    }
    // The cap: a ring of stones round the sooty flue.
    fu_box(x, {-0.17f, 1.78f, zc - 0.17f}, {0.17f, 1.85f, zc - 0.09f}, dark);
    fu_box(x, {-0.17f, 1.78f, zc + 0.09f}, {0.17f, 1.85f, zc + 0.17f}, dark);
    fu_box(x, {-0.17f, 1.78f, zc - 0.09f}, {-0.09f, 1.85f, zc + 0.09f}, dark);
    fu_box(x, {0.09f, 1.78f, zc - 0.09f}, {0.17f, 1.85f, zc + 0.09f}, dark);
    fu_box(x, {-0.09f, 1.76f, zc - 0.09f}, {0.09f, 1.83f, zc + 0.09f}, soot);
    return one_part_rig("furnace-body", 1.85f, std::move(x));
}

Rig fu_door() {
    Mesh x;
    const vec3 iron(0.24f, 0.24f, 0.26f), edge(0.34f, 0.34f, 0.36f), slot(0.05f, 0.045f, 0.04f),
        brass(0.62f, 0.48f, 0.22f);
    // The plate, its rim, and the three vent slots across it.
    fu_box(x, {0.0f, 0.0f, -0.0125f}, {0.5625f, 0.44f, 0.0125f}, iron);
    fu_box(x, {0.0f, 0.0f, -0.02f}, {0.5625f, 0.03f, -0.0125f}, edge);
    fu_box(x, {0.0f, 0.41f, -0.02f}, {0.5625f, 0.44f, -0.0125f}, edge);
    for (const float y : {0.195f, 0.25125f, 0.3075f})
        fu_box(x, {0.1375f, y - 0.0069f, -0.0135f}, {0.3938f, y + 0.0069f, -0.012f}, slot);
    // Two hinge knuckles at the hinge edge and the handle at the free edge.
    for (const float y : {0.06f, 0.34f})
        fu_box(x, {-0.015f, y, -0.03f}, {0.015f, y + 0.06f, 0.0f}, edge);
    fu_box(x, {0.49f, 0.14f, -0.05f}, {0.52f, 0.3f, -0.035f}, brass);
    fu_box(x, {0.49f, 0.14f, -0.035f}, {0.52f, 0.16f, -0.0125f}, brass);
    fu_box(x, {0.49f, 0.28f, -0.035f}, {0.52f, 0.3f, -0.0125f}, brass);
    return one_part_rig("furnace-door", 0.44f, std::move(x));
}

}  // namespace

std::vector<Rig> furnace_models() {
    std::vector<Rig> out;
    out.push_back(fu_body());
    out.push_back(fu_door());
    return out;
}

}  // namespace mf::modelgen
