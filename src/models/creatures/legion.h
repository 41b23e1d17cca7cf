#pragma once
// The creature model archive ("legion"): one animated model and one species record per creature.
// Model i, species i and tile i describe one creature (creature kind 77 + i).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "models/animated.h"

namespace mf::models {

struct Row {
    std::string id;
    std::string name;
    std::string family;
    std::string archetype;
    std::string temper;
    bool alien = false;
    float height = 0.0f;
    float half = 0.0f;
    uint16_t health = 0;
    float walk = 0.0f;
    float run = 0.0f;
    float reach = 0.0f;
    float damage = 0.0f;
    float sight = 0.0f;
    std::vector<std::string> attacks;
    bool undead = false;
    std::string swim;
    std::string voice;
    float pitch = 0.0f;
    std::string drops;
    std::array<uint8_t, 2> group{};
    std::string when;
    uint32_t weight = 0;
    std::vector<std::string> zones;
    std::vector<std::string> caves;
    std::vector<std::string> seas;
    std::vector<std::string> worlds;
    bool hell = false;
};

struct Archive {
    std::vector<Model> models;
    std::vector<Row> species;
};

constexpr auto json_record(base::json::Tag<Row>) {
    namespace j = base::json;
    return j::record<Row>(
        "Row", j::field<&Row::id>("id"), j::field<&Row::name>("name"), j::field<&Row::family>("family"),
        j::field<&Row::archetype>("archetype"), j::field<&Row::temper>("temper"),
        j::field<&Row::alien>("alien"), j::field<&Row::height>("height"), j::field<&Row::half>("half"),
        j::field<&Row::health>("health"), j::field<&Row::walk>("walk"), j::field<&Row::run>("run"),
        j::field<&Row::reach>("reach"), j::field<&Row::damage>("damage"), j::field<&Row::sight>("sight"),
        j::field<&Row::attacks>("attacks"), j::field<&Row::undead>("undead"), j::field<&Row::swim>("swim"),
        j::field<&Row::voice>("voice"), j::field<&Row::pitch>("pitch"), j::field<&Row::drops>("drops"),
        j::field<&Row::group>("group"), j::field<&Row::when>("when"), j::field<&Row::weight>("weight"),
        j::field<&Row::zones>("zones"), j::field<&Row::caves>("caves"), j::field<&Row::seas>("seas"),
        j::field<&Row::worlds>("worlds"), j::field<&Row::hell>("hell"));
}
constexpr auto json_record(base::json::Tag<Archive>) {
    namespace j = base::json;
    return j::record<Archive>("Archive", j::field<&Archive::models>("models"),
                              j::field<&Archive::species>("species"));
}

inline constexpr size_t legion_creature_count = 1343;

// Decodes a creature archive document.
Result<Archive> decode_legion_archive(std::string_view text);

// Hands back the spare room the decoder's growing lists left in the records.
void fit_to_size(Row& row);
void fit_to_size(Archive& archive);

// The embedded archive, parsed once on first use; a decoding error stops the program with
// "legion archive" and the reader's error.
const Archive& load_legion_archive();
const std::vector<Row>& legion_species();

}  // namespace mf::models
