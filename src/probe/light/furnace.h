#pragma once
// A furnace in six states of burning, in a stone tunnel under the spawn: each state is run for its
// time from a cold start with 64 raw pork, drawn, shot and measured. Nothing is judged.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "game/items/items_view.h"
#include "game/records/items/slot.h"
#include "models/posed_part.h"
#include "probe/shared/context.h"
#include "world/stream/world.h"

namespace mf::probe {

// The ticks of 1/60 s (as a 32-bit float) a run of `seconds` takes, truncated.
uint64_t furnace_ticks(float seconds);

// The 300 cells of the tunnel (5 x 6 x 10 of stone, hollow inside) with the furnace at
// (sx, h - 14, sz - 6).
std::vector<world::BlockEdit> furnace_tunnel_edits(int32_t sx, int32_t h, int32_t sz);

// A furnace run for `seconds` from cold with the fuel given, its door moving towards open or shut,
// and the parts it is drawn with.
struct FurnaceProbeView {
    std::vector<models::PosedPart> parts;
    game::FurnaceView view;
    float heat = 0.0f;
};
FurnaceProbeView furnace_probe_view(const std::array<int32_t, 3>& cell, std::optional<game::Slot> fuel,
                                    uint16_t amount, float seconds, bool door_open);

// The mean luma of the centre window (the middle fifth of the rows, the middle sixth of the
// columns); none on a frame narrower than 12 or lower than 10.
std::optional<double> mouth_luma(std::span<const double> luma, uint32_t width, uint32_t height);

// The share of `luma`'s pixels brighter than `cold`'s by more than 5; none for an empty frame.
std::optional<double> share_brighter(std::span<const double> cold, std::span<const double> luma);

// A state's object from its view, frame lumas and render statistics.
base::json::Value furnace_case(const FurnaceProbeView& v, std::span<const double> luma, uint32_t width,
                               uint32_t height, std::optional<std::span<const double>> cold,
                               uint32_t active_lights, std::optional<float> gpu_ms);

// The scene ("furnace") on a world of its own from the run's seed.
Result<base::json::Value> run_furnace_probe(ProbeContext& ctx);

}  // namespace mf::probe
