#include "game/records/catalogues/vehicle_catalogue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "base/documents.h"
#include "base/json.h"
#include "base/log.h"
#include "base/panic.h"
#include "embedded/vehicles.h"
#include "game/records/text.h"
#include "models/animated.h"

namespace mf::game {

constexpr auto json_record(base::json::Tag<VehicleSeat>) {
    namespace j = base::json;
    return j::record<VehicleSeat>("Seat", j::field<&VehicleSeat::pos>("pos"),
                                  j::field<&VehicleSeat::door>("door").or_default());
}

constexpr auto json_record(base::json::Tag<VehicleDoor>) {
    namespace j = base::json;
    return j::record<VehicleDoor>("Door", j::field<&VehicleDoor::pos>("pos"),
                                  j::field<&VehicleDoor::side>("side").or_default(),
                                  j::field<&VehicleDoor::kind>("kind").or_default(),
                                  j::field<&VehicleDoor::hinge>("hinge").or_default(),
                                  j::field<&VehicleDoor::open_deg>("open_deg").or_default(),
                                  j::field<&VehicleDoor::slide>("slide").or_default(),
                                  j::field<&VehicleDoor::bone>("bone").or_default());
}

constexpr auto json_record(base::json::Tag<EntryStats>) {
    namespace j = base::json;
    using S = EntryStats;
    return j::record<S>("EntryStats", j::field<&S::top_speed>("top_speed").or_default(),
                        j::field<&S::accel>("accel").or_default(), j::field<&S::brake>("brake").or_default(),
                        j::field<&S::handling>("handling").or_default(),
                        j::field<&S::grip>("grip").or_default(), j::field<&S::health>("health").or_default(),
                        j::field<&S::armor>("armor").or_default(), j::field<&S::fuel>("fuel").or_default(),
                        j::field<&S::consumption>("consumption").or_default(),
                        j::field<&S::offroad>("offroad").or_default(),
                        j::field<&S::boost>("boost").or_default(), j::field<&S::cargo>("cargo").or_default());
}

constexpr auto json_record(base::json::Tag<EntrySpawn>) {
    namespace j = base::json;
    return j::record<EntrySpawn>("EntrySpawn", j::field<&EntrySpawn::where>("where").or_default(),
                                 j::field<&EntrySpawn::rarity>("rarity").or_default());
}

constexpr auto json_record(base::json::Tag<EntryBone>) {
    namespace j = base::json;
    return j::record<EntryBone>("EntryBone", j::field<&EntryBone::name>("name").or_default(),
                                j::field<&EntryBone::kind>("kind").or_default(),
                                j::field<&EntryBone::pivot>("pivot").or_default(),
                                j::field<&EntryBone::size>("size").or_default());
}

constexpr auto json_record(base::json::Tag<EntryParts>) {
    namespace j = base::json;
    return j::record<EntryParts>("EntryParts", j::field<&EntryParts::bones>("bones").or_default());
}

constexpr auto json_record(base::json::Tag<VehicleEntry>) {
    namespace j = base::json;
    using E = VehicleEntry;
    return j::record<E>(
        "Entry", j::field<&E::id>("id"), j::field<&E::name_key>("name_key").or_default(),
        j::field<&E::vehicle_class>("class").or_default(), j::field<&E::model>("model").or_default(),
        j::field<&E::size>("size"), j::field<&E::mass>("mass").or_default(),
        j::field<&E::seats>("seats").or_default(), j::field<&E::doors>("doors").or_default(),
        j::field<&E::stats>("stats").or_default(), j::field<&E::medium>("medium").or_default(),
        j::field<&E::drive>("drive").or_default(), j::field<&E::sound>("sound").or_default(),
        j::field<&E::spawn>("spawn").or_default(), j::field<&E::era>("era").or_default(),
        j::field<&E::model_forward>("model_forward").or_default(), j::field<&E::parts>("parts").or_default());
}

namespace {

// The length of a Unicode white-space character at the start of `s` (UTF-8), else 0.
size_t space_at(std::string_view s) {
    if (s.empty()) return 0;
    const auto c = static_cast<unsigned char>(s[0]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    if (s.size() >= 2 && c == 0xC2 && (uint8_t(s[1]) == 0x85 || uint8_t(s[1]) == 0xA0)) return 2;
    if (s.size() >= 3) {
        const auto b = static_cast<unsigned char>(s[1]), d = static_cast<unsigned char>(s[2]);
        if (c == 0xE1 && b == 0x9A && d == 0x80) return 3;  // U+1680
        if (c == 0xE2 && b == 0x80 && (d <= 0x8A || d == 0xA8 || d == 0xA9 || d == 0xAF)) return 3;
        if (c == 0xE2 && b == 0x81 && d == 0x9F) return 3;  // U+205F
        if (c == 0xE3 && b == 0x80 && d == 0x80) return 3;  // U+3000
    }
    return 0;
}

// The length of a white-space character ending `s`, else 0.
size_t space_before_end(std::string_view s) {
    for (size_t n = 1; n <= 3 && n <= s.size(); ++n)
        if (space_at(s.substr(s.size() - n)) == n) return n;
    return 0;
}

}  // namespace

// Trimmed of Unicode white space at both ends, ASCII letters lower-cased.
std::string folded_word(std::string_view text) {
    while (const size_t n = space_at(text))
        text.remove_prefix(n);
    while (const size_t n = space_before_end(text))
        text.remove_suffix(n);
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

namespace {

MediumKind medium_of(std::string_view word) {
    const std::string w = folded_word(word);
    if (w == "air") return MediumKind::Air;
    if (w == "snow") return MediumKind::Snow;
    if (w == "water") return MediumKind::Water;
    if (w == "underwater") return MediumKind::Underwater;
    return MediumKind::Ground;
}

DriveKind drive_of(std::string_view word) {
    const std::string w = folded_word(word);
    struct Row {
        std::string_view word;
        DriveKind kind;
    };
    static constexpr Row rows[] = {
        {"bike", DriveKind::Bike},           {"bicycle", DriveKind::Bike},
        {"motorbike", DriveKind::Bike},      {"track", DriveKind::Tracks},
        {"tracks", DriveKind::Tracks},       {"tracked", DriveKind::Tracks},
        {"hover", DriveKind::Hover},         {"cushion", DriveKind::Hover},
        {"boat", DriveKind::Propeller},      {"screw", DriveKind::Propeller},
        {"propeller", DriveKind::Propeller}, {"jet_water", DriveKind::Propeller},
        {"rotor", DriveKind::Rotor},         {"helicopter", DriveKind::Rotor},
        {"wing", DriveKind::Wing},           {"plane", DriveKind::Wing},
        {"fixed_wing", DriveKind::Wing},     {"balloon", DriveKind::Balloon},
        {"airship", DriveKind::Balloon},     {"buoyancy", DriveKind::Balloon},
        {"legs", DriveKind::Legs},           {"walker", DriveKind::Legs},
        {"horse", DriveKind::Animal},        {"drawn", DriveKind::Animal},
        {"animal", DriveKind::Animal},
    };
    for (const Row& r : rows)
        if (w == r.word) return r.kind;
    return DriveKind::Wheels;
}

float clamped(float v, float lo, float hi) {
    return std::clamp(v, lo, hi);  // NaN stays NaN: a JSON number is never one
}

}  // namespace

void normalise_vehicle_entry(VehicleEntry& e) {
    e.medium_kind = medium_of(e.medium);
    e.drive_kind = drive_of(e.drive);
    for (int k = 0; k < 3; ++k)
        e.size[k] = std::isfinite(e.size[k]) ? clamped(e.size[k], 0.4f, 200.0f) : 2.0f;
    e.mass = std::isfinite(e.mass) ? clamped(e.mass, 20.0f, 500000.0f) : 1200.0f;
    if (e.seats.empty()) e.seats.push_back({{0.0f, 0.3f * e.height(), 0.0f}, 0});
    EntryStats& s = e.stats;
    s.top_speed = clamped(s.top_speed, 0.5f, 400.0f);
    s.accel = clamped(s.accel, 0.0f, 60.0f);
    s.brake = clamped(s.brake, 0.5f, 60.0f);
    s.handling = clamped(s.handling, 0.0f, 1.0f);
    s.grip = clamped(s.grip, 0.05f, 1.0f);
    s.health = clamped(s.health, 10.0f, 1000000.0f);
    s.armor = clamped(s.armor, 0.0f, 0.95f);
    s.offroad = clamped(s.offroad, 0.0f, 1.0f);
    s.fuel = std::max(s.fuel, 0.0f);
    s.consumption = std::max(s.consumption, 0.0f);
    s.boost = std::max(s.boost, 0.0f);
}

std::vector<VehicleEntry> load_vehicle_catalogue(std::string_view text) {
    // The reader allows only white space after the closing bracket.
    auto read = base::json::from_text<std::vector<VehicleEntry>>(text);
    if (!read) {
        base::log("vehicles: catalogue.json unreadable ({})", read.error().message());
        return {};
    }
    for (VehicleEntry& e : *read)
        normalise_vehicle_entry(e);
    return std::move(*read);
}

std::span<const VehicleEntry> vehicle_catalogue() {
    static const std::vector<VehicleEntry> catalogue =
        load_vehicle_catalogue(base::document_text(embedded::vehicles()));
    return catalogue;
}

const VehicleEntry& vehicle_entry(uint16_t index) {
    const auto catalogue = vehicle_catalogue();
    if (catalogue.empty()) panic("vehicle entry " + std::to_string(index) + " of an empty catalogue");
    return catalogue[std::min<size_t>(index, catalogue.size() - 1)];
}

std::span<const bool> vehicle_model_flags() {
    // A plain array of bools: std::vector<bool> gives no span.
    static const std::unique_ptr<bool[]> flags = [] {
        const auto catalogue = vehicle_catalogue();
        auto out = std::make_unique<bool[]>(catalogue.size() + 1);
        const auto& models = models::animated_models();
        for (size_t i = 0; i < catalogue.size(); ++i) {
            const std::string& m = catalogue[i].model;
            out[i] = !m.empty() && std::any_of(models.begin(), models.end(),
                                               [&](const models::Model& x) { return x.id == m; });
        }
        return out;
    }();
    return {flags.get(), vehicle_catalogue().size()};
}

std::string vehicle_display_name(const VehicleEntry& e) {
    if (e.name_key.empty()) return e.id;
    std::string text = translate_key(e.name_key);
    return text == e.name_key ? e.id : text;
}

std::string_view medium_kind_name(MediumKind kind) {
    static constexpr std::array<std::string_view, 5> names{"ground", "snow", "water", "underwater", "air"};
    return names[std::min<size_t>(size_t(kind), names.size() - 1)];
}

std::string_view drive_kind_name(DriveKind kind) {
    static constexpr std::array<std::string_view, 10> names{"wheels", "bike", "tracks",  "hover", "propeller",
                                                            "rotor",  "wing", "balloon", "legs",  "animal"};
    return names[std::min<size_t>(size_t(kind), names.size() - 1)];
}

BoardingClass boarding_class_of(std::string_view vehicle_class, std::string_view drive,
                                std::string_view medium, std::optional<std::string_view> door_side,
                                float seat_height) {
    std::string c(vehicle_class);
    for (char& ch : c)
        if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
    const auto has = [&](std::string_view w) { return c.find(w) != std::string::npos; };
    if (drive == "animal" || drive == "bike") return BoardingClass::Saddle;
    static constexpr std::string_view saddle_words[] = {"bike",    "bicycle", "moto",  "scooter",
                                                        "chopper", "quad",    "atv",   "snowmobile",
                                                        "jet_ski", "jetski",  "horse", "sidecar"};
    for (const auto w : saddle_words)
        if (has(w)) return BoardingClass::Saddle;
    if (medium == "air") return has("balloon") ? BoardingClass::Open : BoardingClass::Cockpit;
    if (door_side && *door_side == "top") return BoardingClass::Hatch;
    static constexpr std::string_view hatch_words[] = {"tank", "armored", "armoured", "mech", "submarine"};
    for (const auto w : hatch_words)
        if (has(w)) return BoardingClass::Hatch;
    if (seat_height > 1.2f) return BoardingClass::Cab;
    if (!door_side || *door_side == "none" || *door_side == "rear") return BoardingClass::Open;
    return BoardingClass::Car;
}

std::optional<uint16_t> find_vehicle_entry(std::string_view text) {
    const std::string w = folded_word(text);
    const auto catalogue = vehicle_catalogue();
    for (size_t i = 0; i < catalogue.size(); ++i)
        if (catalogue[i].id == w) return uint16_t(i);
    for (size_t i = 0; i < catalogue.size(); ++i)
        if (catalogue[i].vehicle_class == w) return uint16_t(i);
    return std::nullopt;
}

std::vector<uint32_t> door_seats(const VehicleEntry& entry, int32_t door) {
    std::vector<uint32_t> out;
    for (size_t s = 0; s < entry.seats.size(); ++s)
        if (std::max(entry.seats[s].door, 0) == door) out.push_back(uint32_t(s));
    return out;
}

}  // namespace mf::game
