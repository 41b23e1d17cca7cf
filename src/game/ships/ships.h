#pragma once
// The sailing ships' record and frame: the handling table of each kind, a new ship, its display
// name, the hull frame and its transforms, the two hull-against-world tests, and the helm's wheel.
#include <array>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <string_view>

#include "game/records/saved/world_objects.h"
#include "world/stream/world_fwd.h"

namespace mf::world {
enum class Block : uint8_t;
}  // namespace mf::world

namespace mf::game {

struct Ship;
struct ShipsState;
struct HullSpec;
struct MovingDeck;

// The handling constants of one ship kind.
struct ShipSpec {
    std::string_view name;
    float camera_back = 0.0f;  // m behind the helm camera's anchor before zoom and pitch
    float camera_up = 0.0f;    // m above it
    float top_speed = 0.0f;    // m/s at full sail, wind factor 1, best point of sail
    float accel_time = 0.0f;   // s; thrust per unit sail = 2.2 top_speed / accel_time
    float turn_radius = 0.0f;  // m at full rudder and top speed
    float turn_time = 0.0f;    // s, time constant of the yaw rate
    float upwind = 0.0f;       // share of sail power kept beating into the wind
    float hull_strength = 0.0f;
    float burn_time = 0.0f;  // s
    uint16_t planks = 0;
};

const ShipSpec& ship_spec(saved::ShipKind kind);
// The hull of a ship's kind.
const HullSpec& hull_spec(const saved::Ship& ship);
// A ship at rest on the water: no motion, whole sections, dry samples, afloat with no orders.
Ship new_ship(saved::ShipKind kind, glm::vec3 position, float yaw);
// The display name of a ship kind (0 sloop, 1 fishing cog, 2 galleon).
std::string_view ship_display_name(uint8_t kind);
// The chat command's word of a kind: the last word of its name ("cog" for the fishing cog).
std::string_view ship_kind_word(saved::ShipKind kind);

// The hull frame's turn: Ry(−yaw)·Rz(roll)·Rx(pitch); x starboard, y up from the keel, −z bow.
glm::quat ship_rotation(const saved::Ship& ship);
// The ship's turn in world axes (radians per second): its pitch and roll rates turned by the hull
// frame, less its yaw rate about the vertical. A point on the ship moves at its velocity plus this
// turn crossed with the point's offset from the ship's place (the decks the avatar walks on).
glm::vec3 ship_angular_velocity(const saved::Ship& ship);
// The ships' hulls as the decks the avatar walks on, deck i for ship i (`decks` holds one for each
// ship): near ones (within 200 m of the player) with their boxes, ladders and deck plan in the
// deck frame, whose origin is the ship's place on the waterline; far ones with an empty plan. A
// deck whose plan already fits its hull keeps its boxes.
void fill_ship_decks(const ShipsState& ships, glm::vec3 player, std::span<MovingDeck> decks);
// The player's place aboard, in the hull's frame, as a save keeps it; none when aboard no ship.
void note_ship_berth(ShipsState& ships, glm::vec3 player);
// Hull frame to the world: turned about the ship's place on its waterline.
glm::mat4 ship_model_matrix(const saved::Ship& ship);
glm::vec3 ship_local_to_world(const saved::Ship& ship, glm::vec3 local);
glm::vec3 ship_world_to_local(const saved::Ship& ship, glm::vec3 world_point);
// The world directions of the bow (local −z) and of starboard (local +x) on the level.
glm::vec2 ship_forward(float yaw);
glm::vec2 ship_starboard(float yaw);

// Where the hull's rim touches a solid block: the probe point in the hull frame and the cell.
struct RimContact {
    bool hit = false;
    glm::vec3 local{0.0f};
    glm::ivec3 cell{0};
};
RimContact hull_contact_ahead(const saved::Ship& ship, const world::World& world);
// Whether the ship can float where it is: every sample column clear and in water, no rim contact.
bool ship_fits_at(const saved::Ship& ship, const world::World& world);
// Ground a fast ship slides onto instead of striking.
bool is_soft_ground(world::Block block);

// When ship `removed` leaves the list, an index naming it is cleared and a later one lowered.
void forget_ship_index(std::optional<uint32_t>& index, uint32_t removed);
// Removes ship `index` (a valid index), keeping the aboard and helm indices on their ships.
void remove_ship(ShipsState& ships, uint32_t index);

// The wheel of a ship's helm, in its hull frame.
glm::vec3 ship_wheel_point(const saved::Ship& ship);
// The two world points the player's right and left hands hold while steering a ship at its helm;
// none when the player is not at a helm.
std::optional<std::array<glm::vec3, 2>> helm_grips(const ShipsState& ships);

// What the ship panel shows of the vessel the player rows, stands aboard or steers.
struct ShipPanelModel {
    bool shown = false;
    uint8_t vessel = 0;  // 0 rowboat, 1 sloop, 2 cog, 3 galleon
    float hull = 0.0f;
    std::array<float, 3> sections{};
    float flash = 0.0f;
    float fire = 0.0f;
    float flooding = 0.0f;
    float speed = 0.0f;  // forward, m/s
    int8_t notch = 0;
    bool anchored = false;
    bool at_helm = false;
};
ShipPanelModel ship_panel_model(const ShipsState& ships);

}  // namespace mf::game
