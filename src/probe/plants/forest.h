#pragma once
// The forest scene: trees standing by the woodland spot with their roots on the ground, ground
// props free of grass, and the nearest tree photographed from nine metres ("woodland-trees").
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "models/posed_part.h"
#include "probe/shared/context.h"

namespace mf::world {
struct PlacedTree;
}

namespace mf::probe {

struct ProbeWorldReport;

// The root survey of the trees within 80 m of a point: how many, how many on uneven ground, the
// largest and mean root gap and the largest gap without drape (each largest −FLT_MAX with none).
struct RootSurvey {
    uint64_t trees = 0;
    uint64_t on_uneven_ground = 0;
    float max_gap = -3.4028235e38f;
    float sum_gap = 0.0f;
    float max_gap_without_drape = -3.4028235e38f;
};
// A tree's root gap and gap without drape, in metres; −FLT_MAX both for a tree whose root cannot
// be measured.
struct RootGaps {
    float gap = -3.4028235e38f;
    float without_drape = -3.4028235e38f;
};
RootGaps tree_root_gaps(const world::PlacedTree& tree);
RootSurvey survey_roots(std::span<const world::PlacedTree> trees, std::array<float, 3> point,
                        RootGaps (*gaps)(const world::PlacedTree&) = &tree_root_gaps);
// Fails with "A tree root hangs <gap> m above the ground near the woodland probe" from 0.03 m.
Result<void> check_root_gap(float max_gap);

// The forest camera on the tree nearest `point` among the parts (the point itself without one):
// nine metres from the tree toward the point, 2.5 m above the higher of the two, kept 1.7 m over
// the ground under the eye.
ProbeCamera forest_camera(std::span<const models::PosedPart> trees, std::array<float, 3> point,
                          int32_t (*ground)(const void* world, int32_t x, int32_t z), const void* world);

// The scene; the report value "forest".
Result<base::json::Value> run_forest_probe(ProbeContext& ctx, const ProbeWorldReport& spots);

}  // namespace mf::probe
