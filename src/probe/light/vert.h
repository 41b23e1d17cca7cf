#pragma once
// The vert scene: walks through places where the light changes fast, every frame measured for
// its colour balance, green and shade and the renderer's exposure and light field, the greenest
// frame of each walk kept as a shot; then a cave sealed from the sky, which must render dark.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "probe/light/vert_walks.h"
#include "probe/shared/context.h"

namespace mf::probe {

// The switches, as the scene reads them.
struct VertSwitches {
    float clock = 330.0f;
    bool field_off = false;
    std::optional<std::string> only;
};
// From the three texts (none when unset or not valid Unicode).
VertSwitches vert_switches(const std::optional<std::string>& clock, const std::optional<std::string>& field,
                           const std::optional<std::string>& only);
// Whether a walk (or "sealed") runs: no list, or an element of it equal byte for byte.
bool vert_selected(const std::optional<std::string>& only, std::string_view name);

struct VertFrame {
    std::vector<std::array<uint8_t, 4>> rgba;
    std::vector<uint8_t> geometry;
};

// What one frame shows.
struct VertMeasure {
    std::array<double, 3> rgb{};
    std::optional<std::array<double, 3>> rgb_geometry;
    double depth_coverage = 0.0;
    double g_over_r = 0.0;
    double green_share = 0.0;
    double luma = 0.0;
    std::optional<std::array<double, 3>> shade_rgb;
    double shade_share = 0.0;
};
// G ≥ 25, G > 1.25 R and G > 1.15 B.
bool vert_green(const std::array<uint8_t, 4>& p);
VertMeasure measure_vert_frame(const VertFrame& frame);

// The running maxima of a walk and its frames.
struct VertWalkLog {
    std::optional<double> g_over_r_at_top;
    std::array<double, 2> max_green{0.0, 0.0}, max_g_over_r{0.0, 0.0}, max_jump{0.0, 0.0};
    std::optional<uint64_t> png_frame;
    std::optional<double> last_luma;
};
// Takes frame k's measure in; true when it is the greenest so far (its shot is to be saved).
bool log_vert_frame(VertWalkLog& log, uint64_t k, const VertMeasure& m, double& luma_jump);

// The sealed-cave figures of a frame: {"mean_luma", "share_above_8", "max_luma"}.
base::json::Value sealed_cave_figures(std::span<const std::array<uint8_t, 4>> rgba);

Result<base::json::Value> run_vert_probe(ProbeContext& ctx);

}  // namespace mf::probe
