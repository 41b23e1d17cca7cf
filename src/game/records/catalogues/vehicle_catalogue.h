#pragma once
// The vehicle catalogue: every land, water and air vehicle as one entry of the embedded
// catalogue.json, read once and shared read-only by the vehicles, the commands and the HUD. A
// vehicle names its entry by position (a 16-bit index); saves and typed names use the `id`.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mf::game {

enum class MediumKind : uint8_t { Ground, Snow, Water, Underwater, Air };
enum class DriveKind : uint8_t { Wheels, Bike, Tracks, Hover, Propeller, Rotor, Wing, Balloon, Legs, Animal };
enum class BoardingClass : uint8_t { Car, Cab, Saddle, Open, Cockpit, Hatch };

struct VehicleSeat {
    glm::vec3 pos{0.0f};
    int32_t door = 0;  // a negative number serves as door 0, one beyond the doors as none
};

struct VehicleDoor {
    glm::vec3 pos{0.0f};
    std::string side;  // "left", "right", "top", "rear"
    std::string kind;  // "hinge", "opening", "slide"
    std::optional<glm::vec3> hinge;
    float open_deg = 70.0f;
    float slide = 0.0f;
    std::optional<std::string> bone;
};

struct EntryStats {
    float top_speed = 30.0f;
    float accel = 4.0f;
    float brake = 8.0f;
    float handling = 0.5f;
    float grip = 0.7f;
    float health = 800.0f;
    float armor = 0.1f;
    float fuel = 50.0f;
    float consumption = 0.1f;
    float offroad = 0.3f;
    float boost = 0.0f;
    float cargo = 2.0f;
};

struct EntrySpawn {
    std::vector<std::string> where;
    float rarity = 0.0f;
};

struct EntryBone {
    std::string name;
    std::optional<std::string> kind;
    std::optional<glm::vec3> pivot;
    std::optional<glm::vec3> size;
};

struct EntryParts {
    std::vector<EntryBone> bones;
};

struct VehicleEntry {
    std::string id;
    std::string name_key;
    std::string vehicle_class;  // "class" in the document
    std::string model;
    glm::vec3 size{0.0f};  // length (x), width (z), height (y)
    float mass = 1200.0f;
    std::vector<VehicleSeat> seats;
    std::vector<VehicleDoor> doors;
    EntryStats stats;
    std::string medium;
    std::string drive;
    std::string sound;
    EntrySpawn spawn;
    std::string era;
    std::optional<std::string> model_forward;
    EntryParts parts;
    // Set at load from `medium` and `drive`.
    MediumKind medium_kind = MediumKind::Ground;
    DriveKind drive_kind = DriveKind::Wheels;

    float length() const { return size.x; }
    float width() const { return size.y; }
    float height() const { return size.z; }
};

// The catalogue, built on first use; empty for the whole run when the document is unreadable
// (with one log line).
std::span<const VehicleEntry> vehicle_catalogue();
// The entry at min(index, last); the catalogue must not be empty.
const VehicleEntry& vehicle_entry(uint16_t index);
// Per entry: its model exists in the animated model archive.
std::span<const bool> vehicle_model_flags();
// Reads a catalogue document: the normalised entries, or the empty list with the log line.
std::vector<VehicleEntry> load_vehicle_catalogue(std::string_view text);
// The one-entry normalisation of the load (kinds from words, clamps, a seat for a seatless entry).
void normalise_vehicle_entry(VehicleEntry& entry);

// The translated `name_key`, else the `id`.
std::string vehicle_display_name(const VehicleEntry& entry);
std::string_view medium_kind_name(MediumKind kind);
std::string_view drive_kind_name(DriveKind kind);
// How a seat is entered, from the entry's class, drive and medium words, the side of the seat's
// door (none when it has no usable door) and the seat's height.
BoardingClass boarding_class_of(std::string_view vehicle_class, std::string_view drive,
                                std::string_view medium, std::optional<std::string_view> door_side,
                                float seat_height);
// A text trimmed of Unicode white space at both ends, its ASCII letters lower-cased.
std::string folded_word(std::string_view text);
// A typed name (trimmed, ASCII lower-cased) as the first entry of that id, else of that class.
std::optional<uint16_t> find_vehicle_entry(std::string_view text);
// The seats a door serves (a negative seat door counts as 0), in seat order.
std::vector<uint32_t> door_seats(const VehicleEntry& entry, int32_t door);

}  // namespace mf::game
