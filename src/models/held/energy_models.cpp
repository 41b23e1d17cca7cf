#include "models/held/energy_models.h"

#include "base/documents.h"
#include "base/log.h"
#include "embedded/energy_models.h"

namespace mf::models {

Result<std::vector<BakedEnergyModel>> read_energy_models(std::string_view text) {
    return base::json::from_text<std::vector<BakedEnergyModel>>(text);
}

EnergyModelMap energy_model_map(std::vector<BakedEnergyModel> rows) {
    EnergyModelMap map;
    for (BakedEnergyModel& row : rows) {
        std::string key = row.id;
        map.insert_or_assign(std::move(key), std::move(row));
    }
    return map;
}

const EnergyModelMap& load_energy_models() {
    static const EnergyModelMap map = [] {
        auto rows = read_energy_models(base::document_text(embedded::energy_models()));
        if (!rows) {
            base::log(
                "[models] the energy model table does not read ({}): energy weapons are drawn from their "
                "part recipes",
                rows.error().message());
            return EnergyModelMap{};
        }
        return energy_model_map(std::move(*rows));
    }();
    return map;
}

const BakedEnergyModel* baked_energy_model(std::string_view id) {
    const EnergyModelMap& map = load_energy_models();
    const auto it = map.find(absl::string_view(id.data(), id.size()));
    return it == map.end() ? nullptr : &it->second;
}

}  // namespace mf::models
