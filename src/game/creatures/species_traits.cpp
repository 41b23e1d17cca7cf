#include "game/creatures/species_traits.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/panic.h"
#include "game/creatures/species.h"
#include "game/records/catalogues/species_sounds.h"
#include "models/creatures/legion.h"

namespace mf::game {
namespace {

// Swim class of the built-in kinds, in kind order.
constexpr std::array<uint8_t, kBuiltinSpecies> kSwimClassOfKind{
    4, 4, 1, 4, 4, 4, 4, 4, 4, 3,  // 0–9
    1, 4, 4, 3, 2, 3, 2, 3, 3, 3,  // 10–19
    1, 3, 3, 3, 3, 3, 0, 0, 0, 0,  // 20–29
    0, 3, 4, 2, 3, 4, 3, 3, 2, 4,  // 30–39
    2, 3, 3, 3, 2, 2, 4, 4, 3, 2,  // 40–49
    4, 1, 1, 1, 3, 3, 2, 1, 3, 3,  // 50–59
    2, 2, 3, 4, 0, 4, 4, 1, 3, 0,  // 60–69
    2, 2, 2, 4, 3, 1, 3,           // 70–76
};

struct HerdRange {
    uint8_t least, most;
    std::initializer_list<uint16_t> kinds;
};
const std::array<HerdRange, 7> kHerds{{
    {2, 3, {0, 6, 13, 15, 17, 76}},
    {1, 2, {1, 5, 11, 18, 20, 24, 32, 35, 36, 42, 50, 64, 65, 72}},
    {2, 4, {9, 21, 40, 41, 47, 48, 58}},
    {3, 5, {16, 22, 23, 26, 27, 28, 61, 69, 71}},
    {4, 6, {19, 38, 55, 57, 70}},
    {6, 9, {29}},
    {1, 3, {31, 34, 37, 39, 43, 46, 53, 60}},
}};

const models::Row& roster_row(uint16_t kind) {
    const auto& rows = models::legion_species();
    const size_t i = size_t(kind) - kBuiltinSpecies;
    if (kind < kBuiltinSpecies || i >= rows.size()) mf::panic("a creature kind past the roster");
    return rows[i];
}

struct ClassSound {
    std::string_view name;
    float volume;
    float factor;  // pitch = species pitch × factor, or the pitch itself when `fixed`
    bool fixed;
};
// Voices by sound class (rows) and event 0..4 (columns); an empty name is no sound.
constexpr std::array<std::array<ClassSound, 5>, 9> kClassSounds{{
    {{{"zombie_groan", 0.72f, 1.0f, false},
      {"zombie_groan", 0.62f, 1.18f, false},
      {"rirarod_impact", 0.78f, 1.0f, false},
      {"zombie_hurt", 0.74f, 1.0f, false},
      {"zombie_hurt", 0.8f, 0.78f, false}}},
    {{{"rirarod_growl", 0.62f, 1.0f, false},
      {"rirarod_attack", 0.7f, 1.0f, false},
      {"rirarod_impact", 0.8f, 1.0f, false},
      {"rirarod_hurt", 0.72f, 1.0f, false},
      {"rirarod_death", 0.76f, 1.0f, false}}},
    {{{"hound_growl", 0.7f, 1.0f, false},
      {"hound_attack", 0.74f, 1.0f, false},
      {"hound_bite", 0.8f, 1.0f, false},
      {"hound_hurt", 0.72f, 1.0f, false},
      {"hound_death", 0.76f, 1.0f, false}}},
    {{{"hound_growl", 0.45f, 1.0f, false},
      {"crab_scuttle", 0.6f, 0.8f, true},
      {"hound_bite", 0.7f, 1.0f, false},
      {"hound_hurt", 0.55f, 1.0f, false},
      {"hound_death", 0.55f, 1.0f, false}}},
    {{{"hound_hurt", 0.52f, 1.0f, false},
      {"hound_attack", 0.5f, 1.0f, false},
      {"weapon_block", 0.7f, 0.7f, true},
      {"hound_hurt", 0.52f, 1.0f, false},
      {"hound_death", 0.55f, 1.0f, false}}},
    {{{"rirarod_growl", 0.64f, 1.0f, false},
      {"rirarod_attack", 0.6f, 0.9f, false},
      {"rirarod_impact", 0.7f, 0.8f, true},
      {"rirarod_hurt", 0.6f, 1.0f, false},
      {"rirarod_death", 0.7f, 1.0f, false}}},
    {{{"water_surface", 0.55f, 0.7f, false},
      {"water_surface", 0.55f, 0.7f, false},
      {"water_enter", 0.7f, 0.8f, false},
      {"water_exit", 0.62f, 1.0f, false},
      {"water_dive", 0.66f, 0.8f, false}}},
    {{{"flight_start", 0.3f, 1.6f, false},
      {"", 0.0f, 0.0f, false},
      {"", 0.0f, 0.0f, false},
      {"forage", 0.4f, 1.5f, true},
      {"forage", 0.4f, 1.5f, true}}},
    {{{"reef_rustle", 0.26f, 1.2f, true},
      {"", 0.0f, 0.0f, false},
      {"", 0.0f, 0.0f, false},
      {"water_surface", 0.42f, 1.3f, true},
      {"water_surface", 0.42f, 1.3f, true}}},
}};

std::optional<std::string> attack_sound_name(uint16_t kind) {
    if (kind >= kBuiltinSpecies) return std::nullopt;
    const SpeciesRecord& s = species_of(kind);
    if (kind <= 15) return s.key + "_attack";
    if (kind >= 31 && s.temper != 2) return species_sound_names()[kind].attack;
    return std::nullopt;
}

}  // namespace

uint8_t swim_class(uint16_t kind) {
    if (kind < kBuiltinSpecies) return kSwimClassOfKind[kind];
    const std::string& t = roster_row(kind).swim;
    if (t == "aquatic") return 0;
    if (t == "amphibious") return 1;
    if (t == "swimmer") return 2;
    if (t == "nonswimmer") return 4;
    return 3;
}

bool tolerates_water(uint16_t kind) {
    if (kind < kBuiltinSpecies) {
        constexpr std::array<uint16_t, 11> kWet{2, 10, 14, 20, 51, 52, 53, 56, 57, 67, 72};
        return std::find(kWet.begin(), kWet.end(), kind) != kWet.end();
    }
    return swim_class(kind) <= 1;
}

uint32_t herd_size(uint16_t kind, float u) {
    uint32_t least = 1, most = 1;
    if (kind < kBuiltinSpecies) {
        for (const HerdRange& h : kHerds)
            if (std::find(h.kinds.begin(), h.kinds.end(), kind) != h.kinds.end()) {
                least = h.least;
                most = h.most;
            }
    } else {
        const auto& g = roster_row(kind).group;
        least = std::max<uint32_t>(g[0], 1);
        most = std::max<uint32_t>(g[1], least);
    }
    const uint32_t n = most - least + 1;
    const float x = u * float(n);
    const uint32_t pick = x > 0.0f ? uint32_t(x) : 0;  // u × n below 0 (or NaN) counts as 0
    return least + pick % n;
}

bool breeds_young(uint16_t kind) {
    const SpeciesRecord& s = species_of(kind);
    return s.temper != 0 && (s.family == 0 || s.family == 1) && s.height >= 0.4f;
}

int32_t roster_fish_depth(uint16_t kind) {
    if (kind < kBuiltinSpecies) return 0;
    const models::Row& r = roster_row(kind);
    if (r.family != "fish") return 0;
    if (r.height > 2.5f) return 6;
    const float need = std::ceil(std::max(r.height, 2.0f * r.half) + 0.3f);
    const int32_t n = std::isnan(need) ? 0 : need >= 2147483647.0f ? INT32_MAX : int32_t(need);
    return std::clamp(n, 1, 6);
}

std::optional<uint16_t> builtin_kind_of_key(std::string_view key) {
    const auto& table = builtin_species();
    for (size_t k = 0; k < table.size(); ++k)
        if (table[k].key == key) return uint16_t(k);
    return std::nullopt;
}

uint8_t spawn_class_of(uint16_t kind) {
    const SpeciesRecord& s = species_of(kind);
    if (s.family == 5) return 2;
    if (s.family == 6) return 3;
    return s.temper == 0 ? 0 : 1;
}

std::optional<VoiceSound> species_sound(uint16_t kind, uint8_t event) {
    const SpeciesRecord& s = species_of(kind);
    if (kind >= kBuiltinSpecies) {
        const models::Row& r = roster_row(kind);
        const std::string& v = r.voice;
        if (!v.empty()) {
            if (event == 0 || event == 8) return VoiceSound{v + "_call", 0.7f, r.pitch};
            if (event == 1 && r.temper != "passive") return VoiceSound{v + "_attack", 0.76f, r.pitch};
            if (event == 3) return VoiceSound{v + "_hurt", 0.74f, r.pitch};
            if (event == 4) return VoiceSound{v + "_death", 0.8f, r.pitch};
        }
    }
    if (event == 1)
        if (auto name = attack_sound_name(kind)) return VoiceSound{*name, 0.78f, 1.0f};
    if ((kind == 5 || kind == 6) && event == 2)
        return VoiceSound{"sword_hit_flesh", 0.82f, kind == 5 ? 0.95f : 1.15f};
    if ((kind == 5 || kind == 6) && event == 5)
        return VoiceSound{"swing_crosscut", 0.58f, kind == 5 ? 0.92f : 1.3f};
    if ((kind == 4 || kind == 6) && event == 6)
        return VoiceSound{"goblin_bow_draw", 0.62f, kind == 4 ? 0.92f : 1.1f};
    if ((kind == 4 || kind == 6) && event == 7)
        return VoiceSound{"goblin_bow_release", 0.74f, kind == 4 ? 0.92f : 1.1f};
    if (kind >= 31 && kind < kBuiltinSpecies) {
        const SpeciesSounds& names = species_sound_names()[kind];
        if (event == 0 || event == 8) return VoiceSound{names.call, 0.7f, 1.0f};
        if (event == 3) return VoiceSound{names.hurt, 0.74f, 1.0f};
        if (event == 4) return VoiceSound{names.death, 0.8f, 1.0f};
    }
    if (event > 4 || s.sound_class >= kClassSounds.size()) return std::nullopt;
    const ClassSound& c = kClassSounds[s.sound_class][event];
    if (c.name.empty()) return std::nullopt;
    return VoiceSound{std::string(c.name), c.volume, c.fixed ? c.factor : s.pitch * c.factor};
}

const RosterSpawnIndex& roster_spawn_index() {
    static const RosterSpawnIndex index = [] {
        RosterSpawnIndex out;
        const auto& rows = models::legion_species();
        for (size_t i = 0; i < rows.size(); ++i) {
            const models::Row& r = rows[i];
            const uint16_t kind = uint16_t(kBuiltinSpecies + i);
            const uint8_t cls = spawn_class_of(kind);
            std::vector<std::string> keys;
            for (const auto& z : r.zones)
                keys.push_back("zone:" + z);
            for (const auto& z : r.seas)
                keys.push_back("sea:" + z);
            for (const auto& z : r.worlds)
                keys.push_back("world:" + z);
            for (const auto& z : r.caves)
                keys.push_back("cave:" + z);
            if (r.hell) keys.push_back("zone:hell");
            for (const std::string& key : keys)
                for (const bool night : {false, true}) {
                    const bool timeless = key.starts_with("cave:") || key == "zone:hell";
                    if (!timeless && ((r.when == "day" && night) || (r.when == "night" && !night))) continue;
                    out[{key, cls, night}].push_back({kind, std::max<uint32_t>(r.weight, 1)});
                }
        }
        return out;
    }();
    return index;
}

}  // namespace mf::game
