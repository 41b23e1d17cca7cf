#pragma once
// What the crafts show and sound like for one frame: the panel of the craft the player pilots or
// rides, and the engine, hum, re-entry and fire loops of the crafts near the listener.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mf::game {

struct SpacecraftState;

struct CraftHudPanel {
    std::string name;
    std::string class_name;
    std::optional<std::string_view> warning;  // a message key
    float length = 0.0f;
    float sections[3]{};
    float hull = 0.0f;
    float hit_flash = 0.0f;
    float speed = 0.0f;
    float altitude = 0.0f;
    float climb = 0.0f;
    float throttle = 0.0f;
    float heat = 0.0f;
    float tank = 0.0f;
    float air = 0.0f;
    bool present = false;
    bool piloting = false;
    bool gear = false;
    bool ramp = false;
    bool landed = false;
};

// The panel of the piloted craft, else of the craft aboard; `player_y` is the player's height.
CraftHudPanel craft_hud_panel(const SpacecraftState& s, float player_y);

// The rocket at whose helm the player sits, for the flight card: the ground below as the pilot's
// ground check last found it, the engine, the hull, its fire, the lean (degrees) and the chute
// (0 packed, 1 open, 2 torn). None away from a rocket's helm.
struct RocketHudPanel {
    bool ground_known = false;
    float ground_distance = 0.0f;
    float power = 0.0f;
    float hull = 1.0f;
    float burning = 0.0f;
    float tilt = 0.0f;
    uint8_t chute = 0;
};
std::optional<RocketHudPanel> rocket_hud_panel(const SpacecraftState& s);

struct CraftLoop {
    std::string_view name;
    float volume = 0.0f;
};
// Every loop the crafts make at the listener, each name once at its loudest.
std::vector<CraftLoop> craft_loop_sounds(const SpacecraftState& s, glm::vec3 listener);

}  // namespace mf::game
