#include "models/trees/tree_physics.h"

#include <embedded/tree_physics.h>

#include "base/documents.h"
#include "base/json.h"

namespace mf::models {

constexpr auto json_record(base::json::Tag<Physics>) {
    namespace j = base::json;
    return j::record<Physics>(
        "Physics", j::field<&Physics::id>("id"), j::field<&Physics::trunk_half>("trunk_half"),
        j::field<&Physics::trunk_height>("trunk_height"), j::field<&Physics::crown_radius>("crown_radius"),
        j::field<&Physics::stump>("stump"), j::field<&Physics::leaf_radius>("leaf_radius").or_default(),
        j::field<&Physics::leaf_bottom>("leaf_bottom").or_default(),
        j::field<&Physics::leaf_top>("leaf_top").or_default());
}

Result<std::vector<Physics>> load_tree_physics(std::string_view text) {
    return base::json::from_text<std::vector<Physics>>(text);
}

const std::vector<Physics>& tree_physics() {
    static const std::vector<Physics> records = base::read_or_stop(
        load_tree_physics(base::document_text(embedded::tree_physics())), "tree model data");
    return records;
}

const Physics* find_tree_physics(std::string_view id) {
    for (const Physics& p : tree_physics())
        if (p.id == id) return &p;
    return nullptr;
}

}  // namespace mf::models
