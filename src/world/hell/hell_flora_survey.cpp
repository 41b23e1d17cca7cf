#include "world/hell/hell_flora_survey.h"

#include <cmath>
#include <map>
#include <string>

#include "base/num.h"
#include "world/biomes/flora_catalogue.h"
#include "world/hell/hell.h"
#include "world/hell/hell_flora.h"

namespace mf::world {

base::json::Value survey_hell_flora(uint64_t seed, int32_t x, int32_t z, int32_t radius) {
    using base::json::Value;
    const auto& catalogue = flora_catalogue();
    const int32_t cx = base::floor_div(x, 12), cz = base::floor_div(z, 12);
    uint64_t props = 0, hanging = 0, on_decks = 0, solid = 0;
    std::map<std::string, uint64_t> by_species;
    for (int32_t tz = cz - radius; tz <= cz + radius; ++tz) {
        for (int32_t tx = cx - radius; tx <= cx + radius; ++tx) {
            for (const FloraProp& p : hell_flora_at(seed, tx, tz)) {
                ++props;
                hanging += p.hanging ? 1 : 0;
                if (!p.hanging) {
                    const HellColumn c =
                        hell_column(seed, base::floor_to<int32_t>(p.x), base::floor_to<int32_t>(p.z));
                    on_decks += c.has_span == 1 && c.span_top == p.level ? 1 : 0;
                }
                const FloraPropEntry& e = catalogue[p.entry];
                solid += e.collide == 2 ? 1 : 0;
                ++by_species[e.id];
            }
        }
    }
    uint64_t baked = 0;
    for (const FloraPropEntry& e : catalogue)
        baked += e.hell_weights.empty() ? 0 : 1;
    const double side = 12.0 * (2.0 * radius + 1.0);
    const double per_km2 = std::round(static_cast<double>(props) * 1'000'000.0 / (side * side));
    Value::Object species;
    for (const auto& [id, n] : by_species)
        species[id] = Value(n);
    Value::Object o;
    o["species_baked"] = Value(baked);
    o["props"] = Value(props);
    o["per_km2"] = std::isfinite(per_km2) ? Value(per_km2) : Value(nullptr);
    o["hanging"] = Value(hanging);
    o["on_decks"] = Value(on_decks);
    o["solid"] = Value(solid);
    o["by_species"] = Value(std::move(species));
    return Value(std::move(o));
}

}  // namespace mf::world
