#pragma once
// The baked energy model table: for each energy weapon and gadget, by its catalogue key, the
// shape that draws it (among the energy shapes of the atlas), its material and its muzzle point.
#include <absl/container/flat_hash_map.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"

namespace mf::models {

struct BakedEnergyModel {
    std::string id;
    uint16_t shape = 0;                          // among the energy shapes
    uint32_t material = 0;                       // the mesh's material
    std::optional<std::array<float, 3>> muzzle;  // as held, metres (pointing along −z)
};

constexpr auto json_record(base::json::Tag<BakedEnergyModel>) {
    namespace j = base::json;
    using B = BakedEnergyModel;
    return j::record<B>("Baked", j::field<&B::id>("id"), j::field<&B::shape>("shape"),
                        j::field<&B::material>("material"), j::field<&B::muzzle>("muzzle"));
}

using EnergyModelMap = absl::flat_hash_map<std::string, BakedEnergyModel>;

// Reads a table text: a list of rows; whitespace may trail it.
Result<std::vector<BakedEnergyModel>> read_energy_models(std::string_view text);
// Rows keyed by `id`, a later row replacing an earlier one.
EnergyModelMap energy_model_map(std::vector<BakedEnergyModel> rows);
// The embedded table, built on first use; a table that does not read leaves the map empty (every
// weapon is then drawn from its family's part recipe) and says so in the log.
const EnergyModelMap& load_energy_models();
// The baked model of a catalogue key, or none.
const BakedEnergyModel* baked_energy_model(std::string_view id);

}  // namespace mf::models
