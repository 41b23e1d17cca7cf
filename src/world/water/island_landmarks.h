#pragma once
// Landmark shapes of the large relief features in island columns: the height a column blends
// toward inside a feature, and the queries that say where a feature's water, lava and plank
// bridges lie. The island column and the finished island column call the same queries, so
// both agree on every column.
#include <cstdint>

namespace mf::world {

struct ExtremeFeature;

// The feature whose 256-block cell holds the point, if any; features live for the whole process.
const ExtremeFeature* landmark_at(uint64_t seed, float x, float z);

struct FeatureWater {
    bool inside = false;  // in the water course (the lava pool for the caldera)
    int32_t level = 0;    // water or lava surface; only when inside
    int32_t bed = 0;      // only when inside
    float height = 0.0f;  // the bed when inside, else the dry ground
};

struct RiftSample {
    bool on_bridge = false;
    int32_t deck = 0;  // only on a bridge
    float rim = 0.0f;
    float floor = 0.0f;
    float side = 0.0f;
    float half_width = 0.0f;
};

// The landmark height of a column at (x, z) whose height before the landmark is t.
float landmark_height(uint64_t seed, const ExtremeFeature& feature, float x, float z, float t);
FeatureWater caldera_lava_at(uint64_t seed, const ExtremeFeature& feature, float x, float z);
FeatureWater terrace_water_at(uint64_t seed, const ExtremeFeature& feature, float x, float z);
FeatureWater cataract_water_at(uint64_t seed, const ExtremeFeature& feature, float x, float z);
RiftSample rift_bridge_at(uint64_t seed, const ExtremeFeature& feature, float x, float z);

}  // namespace mf::world
