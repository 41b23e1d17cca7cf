#pragma once
// The in-game HUD: what the game hands it each frame, the overlay over the 3-D scene (mode badge,
// key hints, crosshair and break bar, target label, status bars, hotbar, notice), its readouts
// (screen effects, clock, gun), the quicksand panel and the tool hint line.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/hud/hud_paint.h"

namespace mf::ui {

struct BarTrails;

// What the crosshair points at: kind 0 a block, 1 a creature.
struct HudTarget {
    uint32_t kind = 0;
    float health = 0.0f;
    std::string name;
};

// Break progress: a fraction 0..1, or a value whose negated fractional part is shown.
struct HudMining {
    std::optional<float> fraction;
    std::optional<float> value;
};

struct HudClock {
    uint32_t day = 0;
    float phase = 0.0f;
    uint16_t minute = 0;
};

// The firearm in hand.
struct HudGun {
    uint8_t reloading = 0;
    float reload = 0.0f;
    uint32_t charging = 0;
    float charge = 0.0f;
    uint64_t modes = 1;
    uint16_t reserve_finite = 0;
    uint16_t reserve = 0;
    float cooldown = 0.0f;
    std::array<float, 3> reticle_rgb{1.0f, 1.0f, 1.0f};
    float spread = 0.0f;
    float fov = 1.2f;
    float aim = 0.0f;
    float hit = 0.0f;
    uint16_t gun_item = 0;
    uint16_t ammo_item = 0;
    std::string gun_name;   // the gun's translated name
    std::string ammo_name;  // the ammunition's name as it reads inside a sentence
    uint16_t rounds = 0, capacity = 0, loaded = 0;
    uint8_t scoped = 0;
    uint8_t mode = 0;
    uint8_t reticle = 0;
};

// The player caught in quicksand; state 2 is none, bit 0 exhausted.
struct QuicksandView {
    uint8_t state = 2;
    bool head_under = false;
    float sink = 0.0f;
    float pull_window = 0.0f;
    float grip = 0.0f;
    float head_under_in = 0.0f;
    float sink_rate = 0.0f;
    float breath = 0.0f;
    float stamina = 0.0f;
    float pull_cost = 0.14f;
    uint8_t key = 255;  // 0 up, 1 left, 2 down, 3 right, 4 Space, 255 none
    bool exhausted() const { return (state & 1) != 0; }
};

// The HUD's fields of the frame snapshot, filled by the game side.
struct HudFrame {
    bool dreamer = false;
    bool flying = false;
    bool swimming = false;
    bool rowing = false;
    // Seated in a vehicle or at the controls of a craft or a rocket: the hands hold the controls,
    // so the held item's hints are not shown.
    bool at_controls = false;
    bool murk = false;
    bool danger = false;
    bool breath_shown = false;
    float health = 1.0f, stamina = 1.0f, breath = 1.0f;
    float darkness = 0.0f, heat = 0.0f;
    uint8_t crosshair = 0;  // 2: no crosshair and no gun readout
    std::optional<HudGun> gun;
    std::optional<HudTarget> target;
    HudMining mining;
    std::optional<std::string> notice;
    std::optional<HudClock> clock;
    std::array<uint16_t, 9> bar_items{500, 500, 500, 500, 500, 500, 500, 500, 500};
    std::array<std::pair<int16_t, uint16_t>, 9> pack_bar{};  // item (−1 empty), count
    uint32_t selected = 0;
    uint16_t wood = 0;
    std::optional<QuicksandView> quicksand;
    std::optional<std::string> hint_override;
    // A beast on the alert or a creature that has noticed the player nearby.
    bool threat = false;
    // The held item: its name as the hotbar label shows it, its saved name ("Berries") and its
    // melee rig ("sword", "bow" …) when it has one.
    std::string held_name;
    std::string held_slot;
    std::optional<std::string> held_rig;
};

// Paints an item's icon centred at `centre`, `s` sized, at `opacity`; the inventory screens own it.
using ItemIconPainter =
    std::function<void(const Painter& p, ImVec2 centre, float s, uint16_t item, float opacity)>;

struct HudPictures {
    ItemIconPainter item_icon = nullptr;
    std::optional<Texture> heart;
};

void draw_hud(const Painter& p, const Rect& screen, float s, const HudFrame& hud, bool chat_open,
              const HudPictures& pictures, const BarTrails& trails, double now);

// Readouts.
void hud_screen_effects(const Painter& p, const Rect& r, float darkness, float heat);
// "Day {day}  {time}" with the time as HH:MM.
std::string clock_text(const HudClock& clock);
void hud_clock(const Painter& p, float x, float y, float s, const HudClock& clock);
// The shaded rows of the clock's dial: each a segment (y offset from the centre, x from, x to).
struct DialRow {
    float dy = 0.0f, xa = 0.0f, xb = 0.0f;
};
std::vector<DialRow> dial_shading(float phase, float r);
void hud_gun(const Painter& p, const Rect& r, float s, const HudGun& gun);

// One primitive of a reticle, in pixels at interface scale 1 around the aim point (x right, y
// down): tag 0 a line (width, from a to b), 1 a ring (radius, width, centre a), 2 a dot (radius,
// centre a).
struct ReticlePrim {
    uint32_t kind = 0;
    float size = 0.0f;
    ImVec2 a{}, b{};
    float width = 0.0f;
};
void paint_reticle_shapes(const Painter& p, ImVec2 centre, float scale,
                          const std::vector<ReticlePrim>& shapes, Rgba color, bool outline);
Rgba reticle_color(const std::array<float, 3>& rgb, float alpha);
// A sight's reticle name to its code: "dot" 1 … "triangle" 15, any other name 0.
uint8_t reticle_kind(std::string_view name);
// Four arms of the given width from distance r to r + length along +x, +y, -x, -y.
void reticle_ticks(std::vector<ReticlePrim>& out, float r, float length, float width);
// The crosshair of a held firearm by its reticle code, opening with the spread radius (pixels)
// and the aim amount.
std::vector<ReticlePrim> reticle_shape(uint8_t kind, float spread_px, float aim);
// The scope's own reticle of radius b for a sight's reticle code.
std::vector<ReticlePrim> scope_reticle_shape(uint8_t kind, float b);

// The quicksand panel.
void quicksand_panel(const Painter& p, ImVec2 centre, float s, double now, const QuicksandView& q);
std::string quicksand_key_text(uint8_t key);

// Tool hints: the English hint for the frame, and its text in the interface language.
std::string tool_hint_english(const HudFrame& hud);
// "Right click to eat · E for inventory" → "right_click_to_eat_e_for_inventory".
std::string text_slug(std::string_view text);
std::string hint_text(std::string_view english);
// The English hint the frame shows: the prompt or weapon hint, else the tool hint; none while at
// the controls of a vehicle, craft or rocket.
std::optional<std::string> shown_hint_english(const HudFrame& hud);
void tool_hint(const Painter& p, const Rect& screen, float s, const HudFrame& hud);

// Hotbar geometry.
struct HotbarLayout {
    float xl = 0, xr = 0, yt = 0, width = 0;
};
HotbarLayout hotbar_layout(const Rect& screen, float s);
// A cell's icon opacity and the count shown under it ("" for none).
float hotbar_opacity(const HudFrame& hud, size_t cell);
std::string hotbar_count_text(const HudFrame& hud, size_t cell);
// The break bar's fill 0..1, or none when no bar shows.
std::optional<float> break_bar_value(const HudMining& mining);
// The target plate: its rectangle for a name of `text_width`.
Rect target_panel_rect(const Rect& screen, float s, const HudTarget& target, float text_width);

}  // namespace mf::ui
