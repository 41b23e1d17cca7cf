#pragma once
// Where the far land certainly covers the view, so that the sky is not drawn there. Around the eye
// the azimuth is cut into bins, each holding a slope under which every sight line of the bin meets
// far ground that is drawn: the ground squares (every column opaque from below the view up to the
// square's top) raise the bins their azimuth span holds wholly, by the lowest slope from the eye to
// their top anywhere over the square (lowered by the curvature drop of the farthest corner). A sight
// line of such a bin under that slope lies beneath the top somewhere over the square, so it has met
// the far land's surface, or something nearer, on its way there.
#include <vulkan/vulkan.h>

#include <array>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "gpu/terrain/far_cull.h"

namespace mf::gpu {

inline constexpr int32_t far_sky_bins = 2048;
static_assert(far_sky_bins % far_horizon_bins == 0 || far_horizon_bins % far_sky_bins == 0);

struct FarSkyCover {
    std::array<float, 3> eye{};
    // far_sky_bins slopes (far_no_top where nothing is known to cover), bin k holding the
    // azimuths whose number (azimuth / 2π + 0.5) · far_sky_bins lies in [k, k + 1); empty for none.
    std::vector<float> slopes;
    // What it was made from, for the cache (far_sky_cover_cached): the far plan's walk and the
    // land depth's drawing it was cut by, and a number of its own, different for every cover made.
    uint64_t walk = 0;
    uint64_t drawing = 0;
    uint64_t serial = 0;
};

// The sky's scissors cut with a cover, kept for a view that stays: the land depth's drawing, the
// cover's serial and the picture's size they were cut for (0 for none).
struct FarSkyScissors {
    uint64_t drawing = 0;
    uint64_t serial = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<VkRect2D> scissors;
};

// A cover with no ground yet around `eye`, with a serial of its own.
FarSkyCover empty_far_sky_cover(const std::array<float, 3>& eye);

// Raises the bins that the square's azimuth span holds wholly to the square's slope. A square
// holding the eye, or nearer than a block to it, raises none.
void cover_far_sky(FarSkyCover& cover, const FarGroundSquare& square, float curvature);

// The lowest slope of the bins the square's azimuth span may reach: a square (or a group of
// squares within it) whose slope lies no higher raises none. −infinity for a square holding the
// eye or a cover without bins.
float far_sky_lowest(const FarSkyCover& cover, float x0, float z0, float x1, float z1);

// The sight lines through the pixels of a picture: the direction through the point (x, y) of the
// picture, in pixels from its top left corner, is origin + x · per_x + y · per_y.
struct PixelRays {
    glm::dvec3 origin{0.0};
    glm::dvec3 per_x{0.0};
    glm::dvec3 per_y{0.0};
};

// For a camera whose `view_projection` maps the world to clip space with the depth 0 at infinity
// (a picture width × height pixels, clip y = −1 at its top).
PixelRays pixel_rays(const glm::mat4& view_projection, uint32_t width, uint32_t height);

// The sight line through a point of the picture: its slope and its azimuth's bin number, unknown
// for a line straight up or down.
struct FarSkyCorner {
    float slope = 0.0f;
    float bin = 0.0f;
    bool known = false;
};
FarSkyCorner far_sky_corner(const PixelRays& rays, double x, double y);

// Whether every sight line through the rectangle [x0, x1] × [y0, y1] of the picture (in pixels)
// meets the far land under the cover: the rectangle's corners, which bound every line through it,
// all lie under the slopes of every bin their azimuths reach. The second form takes the corners'
// lines made beforehand, in any order.
bool far_sky_covers(const FarSkyCover& cover, const PixelRays& rays, double x0, double y0, double x1,
                    double y1);
bool far_sky_covers(const FarSkyCover& cover, const std::array<FarSkyCorner, 4>& corners);

}  // namespace mf::gpu
