#pragma once
// The JSON form of a world's generator options and its forest generator, kept beside their types:
// saves write them, and the caches name a world's folder after their text.
#include <array>
#include <string_view>

#include "base/json.h"
#include "world/seeds/world_kind.h"

namespace mf::world {

constexpr std::array<std::string_view, 3> json_names(base::json::Tag<WorldType>) {
    return {"default", "flat", "islands"};
}
constexpr std::array<std::string_view, 3> json_names(base::json::Tag<Difficulty>) {
    return {"easy", "normal", "hard"};
}
constexpr std::array<std::string_view, 3> json_names(base::json::Tag<ForestGenerator>) {
    return {"Legacy", "Grovemark", "Models"};
}
constexpr std::array<std::string_view, 5> json_names(base::json::Tag<StartTime>) {
    return {"default", "dawn", "noon", "sunset", "night"};
}
constexpr std::array<std::string_view, 3> json_names(base::json::Tag<OreAbundance>) {
    return {"rare", "normal", "rich"};
}
constexpr auto json_record(base::json::Tag<GeneratorOptions>) {
    namespace j = base::json;
    using G = GeneratorOptions;
    return j::record<G>(
        "GeneratorOptions", j::field<&G::world_type>("world_type").or_default(),
        j::field<&G::single_biome>("single_biome").or_default().omit_when_none(),
        j::field<&G::hell>("hell").or_default(), j::field<&G::space>("space").or_default(),
        j::field<&G::structures>("structures").or_default(), j::field<&G::caves>("caves").or_default(),
        j::field<&G::map_limit>("map_limit").or_default().omit_when_none(),
        j::field<&G::hostile_creatures>("hostile_creatures").or_default(),
        j::field<&G::day_cycle>("day_cycle").or_default(), j::field<&G::weather>("weather").or_default(),
        j::field<&G::difficulty>("difficulty").or_default(),
        j::field<&G::start_time>("start_time").or_default(), j::field<&G::ores>("ores").or_default(),
        j::field<&G::starter_kit>("starter_kit").or_default(), j::field<&G::cities>("cities").or_default());
}

}  // namespace mf::world
