#pragma once
// Per-kind questions the living creatures ask of the species tables: swim class, water tolerance,
// herd size, young, the water a fish needs, the voice of an event and the roster's spawn index.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace mf::game {

// 0 aquatic, 1 amphibious, 2 swimmer, 3 paddler, 4 nonswimmer.
uint8_t swim_class(uint16_t kind);
// Kinds that may spawn where the spot has water.
bool tolerates_water(uint16_t kind);
// The number of a herd of the kind for the draw u in [0, 1).
uint32_t herd_size(uint16_t kind, float u);
// Not hostile, biped or quadruped, at least 0.4 tall.
bool breeds_young(uint16_t kind);
// The water depth a roster fish needs (0 for any other roster kind); kinds below 77 need none here.
int32_t roster_fish_depth(uint16_t kind);
// The built-in kind whose key is exactly this text.
std::optional<uint16_t> builtin_kind_of_key(std::string_view key);

// Spawn class of a kind: 0 hostile, 1 animal, 2 bird, 3 fish.
uint8_t spawn_class_of(uint16_t kind);

// What a creature's voice event plays. Events: 0 call, 1 attack swing, 2 blow landing, 3 hurt,
// 4 death, 5 weapon swing, 6 bow drawn, 7 arrow released, 8 call of a calm animal.
struct VoiceSound {
    std::string name;
    float volume = 0.0f;
    float pitch = 1.0f;
};
std::optional<VoiceSound> species_sound(uint16_t kind, uint8_t event);

struct SpawnEntry {
    uint16_t kind = 0;
    uint32_t weight = 0;
};
using SpawnList = std::vector<SpawnEntry>;
// (habitat key, spawn class, night) → roster kinds; keys "zone:", "sea:", "world:", "cave:".
using RosterSpawnIndex = std::map<std::tuple<std::string, uint8_t, bool>, SpawnList, std::less<>>;
const RosterSpawnIndex& roster_spawn_index();

}  // namespace mf::game
