#pragma once
// The app's side of trips between places: the pending trip of the game is taken, a trip into or
// out of Hell veils the screen for 1.7 s before the switch and 2.4 s after it, any other trip
// switches at once; at the switch the world being left is stored with the save and the place's
// world opens around the player.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace mf::gpu {
struct UiTexture;
}
namespace mf::ui {
struct UiContext;
}

namespace mf::app {

// A thumbnail of the view being left: one RGBA value per pixel.
struct CrossfadePicture {
    std::vector<uint32_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
};

// The two crossfade slots through which the view being left fades into the new world: the
// picture the next crossfade fades from, and the texture a running crossfade holds.
struct CrossfadeSlots {
    std::optional<CrossfadePicture> picture;
    std::shared_ptr<gpu::UiTexture> texture;
};

struct App;

struct TripTimeline {
    enum class Phase : uint8_t { None, Capture, VeilIn, VeilOut, Crossfade };
    Phase phase = Phase::None;
    float t = 0.0f;      // seconds in the phase, at most 0.1 s a frame
    uint8_t target = 8;  // 0..7 a planet, 8 the home surface, 9 the depths, 10 the Moon
    bool capture_wanted = false;  // the next drawn frame keeps a still picture of the view
    uint32_t crossfade_texture = 0;  // the interface's texture of the running crossfade
    CrossfadeSlots crossfade;
};

// The still picture of a drawn frame (B8G8R8A8 or R8G8B8A8 bytes, 4 a pixel) becomes the crossfade
// picture at half the size.
void keep_crossfade_capture(CrossfadeSlots& slots, std::span<const uint8_t> pixels, uint32_t width,
                            uint32_t height, bool bgr);

// The place code of the open world (8 the home surface, 9 the depths, 10 the Moon, 0..7 a planet).
uint8_t open_place_code(const App& app);

// One frame of the trip sequence: takes a pending trip, advances the phases and carries the trip
// out at the switch.
void advance_trip(App& app, double frame_seconds);

// Draws the veil of a running trip over the interface.
void draw_trip_overlay(App& app, ui::UiContext& ctx);

}  // namespace mf::app
