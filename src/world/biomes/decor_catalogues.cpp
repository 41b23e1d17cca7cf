#include "world/biomes/decor_catalogues.h"

#include "base/documents.h"
#include "base/json.h"
#include "embedded/cave_props.h"
#include "embedded/flora_props.h"
#include "embedded/sea_life.h"
#include "embedded/sea_props.h"

namespace mf::world {

// Every record type is named "Spec" in the reader's messages ("struct Spec with 9 elements").
constexpr auto json_record(base::json::Tag<CavePropSpec>) {
    namespace j = base::json;
    using S = CavePropSpec;
    return j::record<S>("Spec", j::field<&S::id>("id"), j::field<&S::name>("name"),
                        j::field<&S::mount>("mount"), j::field<&S::glow>("glow"),
                        j::field<&S::material>("material"), j::field<&S::habitats>("habitats"));
}

constexpr auto json_record(base::json::Tag<FloraPropSpec>) {
    namespace j = base::json;
    using S = FloraPropSpec;
    return j::record<S>(
        "Spec", j::field<&S::id>("id"), j::field<&S::name>("name"), j::field<&S::layer>("layer"),
        j::field<&S::collide>("collide"), j::field<&S::material>("material"), j::field<&S::biomes>("biomes"),
        j::field<&S::light>("light"), j::field<&S::moist>("moist"), j::field<&S::clump>("clump"));
}

constexpr auto json_record(base::json::Tag<SeaLifeSpec>) {
    namespace j = base::json;
    using S = SeaLifeSpec;
    return j::record<S>("Spec", j::field<&S::id>("id"), j::field<&S::material>("material"),
                        j::field<&S::glow>("glow"), j::field<&S::sway>("sway"), j::field<&S::cover>("cover"),
                        j::field<&S::habitats>("habitats"));
}

constexpr auto json_record(base::json::Tag<SeaPropSpec>) {
    namespace j = base::json;
    using S = SeaPropSpec;
    return j::record<S>("Spec", j::field<&S::id>("id"), j::field<&S::material>("material"),
                        j::field<&S::habitats>("habitats"));
}

Result<std::vector<CavePropSpec>> read_cave_props(std::string_view text) {
    return read_catalogue_records<CavePropSpec>(text);
}
Result<std::vector<FloraPropSpec>> read_flora_props(std::string_view text) {
    return read_catalogue_records<FloraPropSpec>(text);
}
Result<std::vector<SeaLifeSpec>> read_sea_life(std::string_view text) {
    return read_catalogue_records<SeaLifeSpec>(text);
}
Result<std::vector<SeaPropSpec>> read_sea_props(std::string_view text) {
    return read_catalogue_records<SeaPropSpec>(text);
}

const std::vector<CavePropSpec>& cave_prop_specs() {
    static const auto list =
        base::read_or_stop(read_cave_props(base::document_text(embedded::cave_props())), "cave-props.json");
    return list;
}
const std::vector<FloraPropSpec>& flora_prop_specs() {
    static const auto list = base::read_or_stop(
        read_flora_props(base::document_text(embedded::flora_props())), "flora-props.json");
    return list;
}
const std::vector<SeaLifeSpec>& sea_life_specs() {
    static const auto list =
        base::read_or_stop(read_sea_life(base::document_text(embedded::sea_life())), "sea-life.json");
    return list;
}
const std::vector<SeaPropSpec>& sea_prop_specs() {
    static const auto list =
        base::read_or_stop(read_sea_props(base::document_text(embedded::sea_props())), "sea-props.json");
    return list;
}

}  // namespace mf::world
