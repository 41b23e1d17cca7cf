// The energy catalogue: the embedded energy.json read once into its weapons and gadgets.
#include "game/records/catalogues/energy_catalogue.h"

#include <fmt/format.h>

#include "base/documents.h"
#include "base/json.h"
#include "base/panic.h"
#include "embedded/energy.h"

namespace mf::game {

constexpr std::array<std::string_view, 10> json_names(base::json::Tag<EnergyFamily>) {
    return {"beam",   "pulse",         "plasma", "rail",     "arc",
            "charge", "disintegrator", "cryo",   "graviton", "scatter"};
}
constexpr std::array<std::string_view, 11> json_names(base::json::Tag<EnergyEffect>) {
    return {"scorch", "melt", "acid", "pierce", "chain", "blast", "erase", "freeze", "pull", "lift", "push"};
}

constexpr auto json_record(base::json::Tag<EnergyWeapon>) {
    namespace j = base::json;
    using W = EnergyWeapon;
    return j::record<W>(
        "Weapon", j::field<&W::index>("index"), j::field<&W::slot>("slot"), j::field<&W::id>("id"),
        j::field<&W::name>("name"), j::field<&W::family>("family"), j::field<&W::class_name>("class"),
        j::field<&W::tier>("tier"), j::field<&W::rgb>("rgb"), j::field<&W::width>("width"),
        j::field<&W::glow>("glow"), j::field<&W::damage>("damage"), j::field<&W::rate>("rate"),
        j::field<&W::heat>("heat"), j::field<&W::cool>("cool"), j::field<&W::range>("range"),
        j::field<&W::speed>("speed"), j::field<&W::spread>("spread"), j::field<&W::pellets>("pellets"),
        j::field<&W::charge>("charge"), j::field<&W::splash>("splash"), j::field<&W::chain>("chain"),
        j::field<&W::effect>("effect"), j::field<&W::sound>("sound"), j::field<&W::pitch>("pitch"),
        j::field<&W::reticle>("reticle"), j::field<&W::zoom>("zoom"), j::field<&W::units>("units"));
}

constexpr auto json_record(base::json::Tag<GadgetSpec>) {
    namespace j = base::json;
    using G = GadgetSpec;
    return j::record<G>("GadgetSpec", j::field<&G::index>("index"), j::field<&G::slot>("slot"),
                        j::field<&G::id>("id"), j::field<&G::name>("name"), j::field<&G::help>("help"));
}

constexpr auto json_record(base::json::Tag<EnergyCatalog>) {
    namespace j = base::json;
    return j::record<EnergyCatalog>("Catalog", j::field<&EnergyCatalog::weapons>("weapons"),
                                    j::field<&EnergyCatalog::gadgets>("gadgets"));
}

Result<EnergyCatalog> read_energy_catalog(std::string_view text) {
    return base::json::from_text<EnergyCatalog>(text);
}

const EnergyCatalog& energy_catalog() {
    static const EnergyCatalog cat =
        base::read_or_stop(read_energy_catalog(base::document_text(embedded::energy())), "energy catalog");
    return cat;
}

const EnergyWeapon& energy_weapon(Slot item) {
    const EnergyCatalog& cat = energy_catalog();
    if (item < kFirstEnergy || item > kLastEnergy || size_t(item - kFirstEnergy) >= cat.weapons.size())
        panic(fmt::format("energy catalog: no weapon row for item {}", item));
    return cat.weapons[item - kFirstEnergy];
}

const GadgetSpec& gadget_spec(size_t index) {
    const EnergyCatalog& cat = energy_catalog();
    if (index >= cat.gadgets.size()) panic(fmt::format("energy catalog: no gadget row {}", index));
    return cat.gadgets[index];
}

}  // namespace mf::game
