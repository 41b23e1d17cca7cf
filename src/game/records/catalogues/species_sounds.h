#pragma once
// The four reaction sound names of each of the 77 built-in creature species, beside the vehicle
// catalogue: built once, shared read-only.
#include <span>
#include <string>

namespace mf::game {

struct SpeciesSounds {
    std::string call;
    std::string hurt;
    std::string death;
    std::string attack;
};

// One record a built-in kind, in kind order: the species key with "_call", "_hurt", "_death" and
// "_attack".
std::span<const SpeciesSounds> species_sound_names();

}  // namespace mf::game
