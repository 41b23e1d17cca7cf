#pragma once
// The woodland scene: how densely the land around a woodland spot carries ground props and trees,
// the deep-forest core nearest it, and what a viewer standing in that core sees and draws.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "base/error.h"
#include "base/json.h"
#include "gpu/frame/renderer.h"
#include "world/stream/world_fwd.h"

namespace rendu {
struct Contexte;
struct CibleRendu;
struct Tampon;
}  // namespace rendu

namespace mf::probe {

struct ProbeContext;

// The scene's stages that read only the generator: the density survey and its whole
// milliseconds, the core search, and the flora placement survey around the core (null without
// one). They may run on a thread of their own, ahead of the frames.
struct WoodlandSurveys {
    base::json::Value density;
    uint64_t survey_ms = 0;
    std::optional<std::array<int32_t, 2>> core;
    base::json::Value flora_placement;
};
WoodlandSurveys survey_woodland(uint64_t seed, int32_t x, int32_t z);

// The deep-forest switch as the environment holds it now (not the switch read once at start):
// off only when `MORROWFEN_DEEP_FOREST` is exactly "0".
bool deep_forest_switch_now();

// The scene's warm-up frames at most before it measures.
inline constexpr uint32_t kWoodlandWarmUpFrames = 96;
// Renders warm-up frames while the last one still reports uploads waiting, `limit` frames at
// most; a frame's error ends the loop with it. Returns the number of frames rendered.
Result<uint32_t> warm_up_uploads(const std::function<Result<gpu::RenderStats>()>& frame, uint32_t limit);

// What the scene draws with: the GPU context, the renderer and its target; the measured frame is
// copied into `readback` when one is given.
struct WoodlandHandles {
    const rendu::Contexte* gpu = nullptr;
    gpu::Renderer* renderer = nullptr;
    const rendu::CibleRendu* target = nullptr;
    const rendu::Tampon* readback = nullptr;
};

// The scene in the world, from its surveys: fails without a core within 1.5 km ("No deep forest
// core within 1.5 km of the woodland probe"), when grass grows through the footprint of a ground
// prop near the viewer, or with a frame's error. Returns the "deep_forest" object.
Result<base::json::Value> deep_forest_at(const WoodlandHandles& handles, world::World& world,
                                         WoodlandSurveys surveys);

// The whole scene at the woodland spot (only its x and z are read).
Result<base::json::Value> run_deep_forest_probe(const WoodlandHandles& handles, world::World& world,
                                                std::array<int32_t, 3> spot);

}  // namespace mf::probe
