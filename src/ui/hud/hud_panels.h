#pragma once
// The HUD's panels beside the overlay: the status card that boarded craft, vehicles, ships and
// space flight show in a corner, the energy weapons' reticle and the navigation waypoint. Each
// reads a readout built by the game side and draws only under the panel guard.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ui/hud/hud_paint.h"

namespace mf::ui {

struct UiState;

// One row of a status card.
namespace card {
struct Header {
    std::string title, subtitle;
};
struct BigReadout {
    std::string value, unit;
    std::optional<std::string> note;
};
struct TripleBar {
    std::array<float, 3> fractions{};
};
struct KeyValue {
    std::string label, value;
    Rgba color;
};
struct Gauge {
    std::string label;
    float fraction = 0.0f;
    Rgba color;
};
struct Text {
    std::string text;
    Rgba color;
};
struct Warning {
    std::string text;
    Rgba color;
};
}  // namespace card
using CardRow = std::variant<card::Header, card::BigReadout, card::TripleBar, card::KeyValue, card::Gauge,
                             card::Text, card::Warning>;

struct HudCard {
    std::vector<CardRow> rows;
    float glow = 0.0f;
};
enum class CardAnchor : uint8_t { BottomLeft, TopRight, BottomRight };

// The laid-out card: its rectangle and what goes where (positions relative to the screen).
struct CardText {
    std::string text;
    Font font;
    ImVec2 pos;  // top-left
    Rgba color;
};
struct CardBar {
    Rect rect;
    float fraction = 0.0f;
    Rgba color;
};
struct CardLayout {
    Rect rect;
    std::vector<CardText> texts;
    std::vector<CardBar> bars;
};
// Text sizes come from `measure` so layouts can be checked without a font atlas.
using MeasureText = std::function<ImVec2(const Font&, std::string_view)>;
CardLayout layout_hud_card(const HudCard& card, const Rect& area, float s, CardAnchor anchor, float min_width,
                           float max_width, const MeasureText& measure);
Rgba card_background(float glow);
Rect paint_hud_card(const Painter& p, const HudCard& card, const Rect& area, float s, CardAnchor anchor,
                    float min_width, float max_width);

// The panels draw only while the game shows with nothing open over it.
bool panel_guard(const UiState& ui);

// "1.5 km" from 1000 on, else "999 m".
std::string distance_text(float d);

struct CraftReadout {
    bool visible = false;
    bool seated = false;
    std::string name, class_name;
    float length = 0.0f;
    std::array<float, 3> sections{};
    float hull = 0.0f, alarm = 0.0f, speed = 0.0f, altitude = 0.0f, vertical_speed = 0.0f;
    float throttle = 0.0f, boost = 0.0f, heat = 0.0f, air = 1.0f;
    bool gear_down = false, landed = false, ramp_down = false;
    std::optional<std::string> warning;  // a message key
};
HudCard craft_card(const CraftReadout& r, double t);
void draw_craft_panel(const UiState& ui, UiContext& ctx, const CraftReadout& r);

// The ridden vehicle as its card shows it.
struct VehiclePanel {
    std::string name;
    bool driver = false;
    int8_t gear = 0;
    bool air = false;
    float speed = 0.0f;  // km/h
    float health = 0.0f;
    bool has_fuel = false;
    float fuel = 1.0f;
    float boost = -1.0f;  // −1: no boost
    std::optional<std::string> gauge_key;
    float gauge = 0.0f;
    float altitude = 0.0f, height = 0.0f, climb = 0.0f;
    bool lights = false;
    std::optional<std::string> warning;  // a message key
    float flash = 0.0f;
};
// The rows: name (passenger, gear), speed, health, fuel, boost, the drive's gauge, altitude and
// height in the air, lights, then the warning pulsing with `time`.
HudCard vehicle_card(const VehiclePanel& v, double time);
struct VehicleReadout {
    std::optional<std::string> prompt;
    bool card_shown = false;
    HudCard card;  // the vehicle's card as the vehicles build it
};
void draw_vehicle_panel(const UiState& ui, UiContext& ctx, const VehicleReadout& r);

// The vessel the player rows, stands aboard or steers, as the ship panel shows it.
struct ShipPanel {
    std::string title;                // the translated name of the vessel's item
    float hull = 0.0f;                // 0..1
    std::array<float, 3> sections{};  // bow, midships, stern
    float flash = 0.0f;               // damage flash 0..1
    float fire = 0.0f;
    float flooding = 0.0f;
    float speed = 0.0f;  // forward, m/s, signed
    uint8_t vessel = 0;  // 0 rowboat, 1 sloop, 2 cog, 3 galleon
    int8_t notch = 0;    // −1 astern … 3 full
    bool anchored = false;
    bool at_helm = false;
};
struct ShipReadout {
    bool visible = false;
    ShipPanel panel;
};
// The card's rows: title, hull, the three sections, and one status line (fire, flooding, else the
// sail or oars with the speed in knots); `time` pulses the warnings.
HudCard ship_card(const ShipPanel& panel, double time);
// The bars' colour by health, reddened by the flash.
Rgba ship_section_color(float health, float flash);
// The silhouette's hull colour by overall health.
Rgba ship_hull_color(float hull);
void draw_ship_panel(const UiState& ui, UiContext& ctx, const ShipReadout& r);

struct RocketReadout {
    bool ground_known = false;
    float ground_distance = 0.0f, power = 0.0f, hull = 1.0f, burning = 0.0f, tilt = 0.0f;
    uint8_t chute = 0;
};
struct SpaceReadout {
    bool visible = false;
    bool on_moon = false;
    float altitude = 0.0f, speed = 0.0f, vertical_speed = 0.0f, oxygen = 1.0f, temperature = 15.0f;
    float vacuum = 0.0f, reentry_heat = 0.0f, moon_distance = 0.0f;
    bool fuel_shown = false;
    float fuel_seconds = 0.0f;
    uint16_t coal = 0;
    std::optional<RocketReadout> rocket;
};
HudCard space_card(const SpaceReadout& r);
void draw_space_panel(const UiState& ui, UiContext& ctx, const SpaceReadout& r);

struct EnergyReadout {
    bool visible = false;
    uint8_t style = 0;
    std::array<uint8_t, 3> colour{255, 255, 255};
    bool venting = false, active = false;
    float heat = 0.0f;
    std::optional<float> gauge, charge;
    float aim = 0.0f, spread = 0.0f;
    std::optional<std::string> hint;
};
void draw_energy_reticle(const UiState& ui, UiContext& ctx, const EnergyReadout& r);

// Where the waypoint's badge goes for a target projected to `p` (in front of the camera or not):
// on the point inside the inset screen, else on the inset's edge with an arrow towards it.
struct WaypointPlacement {
    ImVec2 centre;
    std::optional<ImVec2> arrow;  // unit direction, when pinned to the edge
};
WaypointPlacement waypoint_placement(const Rect& screen, float s, ImVec2 p, bool in_front);
// The arrowhead of a pinned waypoint: its tip `reach` from the centre along the unit direction,
// `length` long and `half_width` to each side at its base.
void paint_waypoint_arrow(const Painter& p, ImVec2 centre, ImVec2 dir, float reach, float length,
                          float half_width, Rgba colour);
// The target moved to its copy nearest the player in a world repeating every 16,384 blocks.
std::array<float, 2> nearest_copy(std::array<float, 2> target, std::array<float, 2> player);

struct WaypointView {
    std::array<float, 2> route{};
    std::optional<std::string> icon;  // the marker's icon name, when a marker sits on the route
    std::string label;
    float distance = 0.0f;
    ImVec2 projected;
    bool in_front = false;
};
std::string waypoint_text(const WaypointView& w);
void draw_navigation_waypoint(const UiState& ui, UiContext& ctx, const WaypointView& w);

}  // namespace mf::ui
