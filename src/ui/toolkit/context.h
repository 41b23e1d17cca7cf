#pragma once
// The interface's toolkit context: the Dear ImGui context of the run, the pictures uploaded by
// name, the font set, boolean animations and temporary data kept by widget id, and the frame's
// input time. Colours are RGBA bytes with the alpha already multiplied in.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "imgui.h"

namespace mf::gpu {
struct UiDrawList;
}

namespace mf::ui {

struct FontSet;

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// An opaque colour.
constexpr Rgba opaque(uint8_t r, uint8_t g, uint8_t b) {
    return {r, g, b, 255};
}
// (r, g, b) at alpha a: each channel multiplied by a / 255 and rounded.
Rgba at_alpha(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// Every byte (alpha included) multiplied by `f` (clamped to 0..1), rounded.
Rgba scaled(Rgba c, float f);
// (1 − t)·a + t·b per channel, rounded to nearest.
Rgba mix(Rgba a, Rgba b, float t);

// The brand palette of the menus and the launcher.
inline constexpr Rgba kCream = opaque(254, 242, 211);
inline constexpr Rgba kNavy = opaque(6, 10, 40);
inline constexpr Rgba kInk = opaque(11, 18, 64);
inline constexpr Rgba kIndigo = opaque(28, 38, 104);
inline constexpr Rgba kMist = opaque(176, 186, 230);
inline constexpr Rgba kSky = opaque(140, 220, 255);
inline constexpr Rgba kOrange = opaque(254, 117, 27);
inline constexpr Rgba kGold = opaque(254, 163, 54);
inline constexpr Rgba kYellow = opaque(255, 221, 3);
inline constexpr Rgba kWhite = opaque(255, 255, 255);

struct Rect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    static Rect from_size(float x, float y, float w, float h) { return {x, y, x + w, y + h}; }
    static Rect centered(ImVec2 c, float w, float h) {
        return {c.x - w / 2, c.y - h / 2, c.x + w / 2, c.y + h / 2};
    }
    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
    ImVec2 center() const { return {(x0 + x1) / 2, (y0 + y1) / 2}; }
    ImVec2 min() const { return {x0, y0}; }
    ImVec2 max() const { return {x1, y1}; }
    Rect moved(float dx, float dy) const { return {x0 + dx, y0 + dy, x1 + dx, y1 + dy}; }
    Rect shrunk(float dx, float dy) const { return {x0 + dx, y0 + dy, x1 - dx, y1 - dy}; }
    Rect shrunk(float d) const { return shrunk(d, d); }
    Rect intersect(const Rect& o) const;
    bool contains(ImVec2 p) const { return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// A picture uploaded to the painter, with its pixel size. Id 0 is no picture.
struct Texture {
    uint32_t id = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    explicit operator bool() const { return id != 0; }
};

// Where pictures go: the app backs it with the GPU painter, tests with a recorder.
struct TextureStore {
    std::function<uint32_t(std::string_view name, uint32_t width, uint32_t height,
                           std::span<const uint8_t> rgba)>
        upload;
    std::function<void(uint32_t id)> release;
    // Samples a picture just uploaded with nearest filtering; absent where the store cannot.
    std::function<void(uint32_t id)> nearest;
};

// Widget ids: the toolkit's hash of a text, and ids derived from an id and a value.
using Id = ImGuiID;
Id make_id(std::string_view text);
Id id_with(Id id, std::string_view text);
Id id_with(Id id, int64_t value);

struct UiContext {
    UiContext();
    ~UiContext();
    UiContext(const UiContext&) = delete;
    UiContext& operator=(const UiContext&) = delete;

    ImGuiContext* imgui = nullptr;
    TextureStore textures;
    std::unique_ptr<FontSet> fonts;
    // Boolean animations: the value moving linearly towards its target.
    std::unordered_map<Id, float> animations;
    // Temporary data kept by id for the context's life.
    std::unordered_map<Id, std::shared_ptr<void>> temp;
    // Input time of the frame (seconds) and the time since the last frame.
    double time = 0.0;
    float dt = 0.0f;
    // The frame's root draw list, valid between begin_ui_frame and end_ui_frame.
    ImDrawList* draw_list = nullptr;
    // Vertical scroll of this frame in points (positive when scrolling up), smoothed.
    float scroll_y = 0.0f;
    float scroll_left = 0.0f;
    // Presses seen since the last frame: a press and its release between two frames still show
    // the button or key down for one frame (the toolkit only sees the state at each frame).
    std::array<bool, 3> mouse_pressed{};
    std::array<bool, 3> mouse_released{};
    std::array<bool, 3> mouse_release_next{};
    std::vector<int> keys_pressed;
    std::vector<int> keys_to_release;
    std::vector<int> keys_release_next;
    // Modifiers held at any key press since the last frame (Ctrl+V tapped between two frames).
    uint16_t mods_pressed = 0;

    // Uploads a picture by name (premultiplied RGBA).
    Texture upload(std::string_view name, uint32_t width, uint32_t height, std::span<const uint8_t> rgba);
    // The same, drawn with nearest filtering so its pixels stay crisp when enlarged.
    Texture upload_nearest(std::string_view name, uint32_t width, uint32_t height,
                           std::span<const uint8_t> rgba);
    void release(Texture& texture);
};

// The toolkit's boolean animation under `id`: moves towards 1 or 0 over `seconds`.
float animate_bool(UiContext& ctx, Id id, bool target, float seconds);

template <class T>
std::shared_ptr<T> temp_get(UiContext& ctx, Id id) {
    auto it = ctx.temp.find(id);
    return it == ctx.temp.end() ? nullptr : std::static_pointer_cast<T>(it->second);
}
template <class T>
void temp_set(UiContext& ctx, Id id, std::shared_ptr<T> value) {
    ctx.temp[id] = std::move(value);
}

// Starts the toolkit's frame with the screen size (points) and the input time; the whole screen is
// one borderless window whose draw list is the frame's painter.
void begin_ui_frame(UiContext& ctx, float width, float height, double time);
// Ends the frame and flattens the toolkit's triangle lists for the GPU painter.
void end_ui_frame(UiContext& ctx, gpu::UiDrawList& out);

// The screen rectangle of the current frame.
Rect screen_rect(const UiContext& ctx);

}  // namespace mf::ui
