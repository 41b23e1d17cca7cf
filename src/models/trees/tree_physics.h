#pragma once
// The tree physics document: trunk, crown and leaf measures of the 22 tree models, one record per
// species, embedded and parsed once on first use. The model code reads it to bake the tree
// shapes; the world's tree code reads it to place and fell trees.
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace mf::models {

// One record of the tree physics document. The document's `height` key is not kept.
struct Physics {
    std::string id;
    float trunk_half = 0.0f;    // half thickness of the trunk at its foot, blocks
    float trunk_height = 0.0f;  // height of the bare trunk
    float crown_radius = 0.0f;  // horizontal radius of the whole crown
    float stump = 0.0f;
    float leaf_radius = 0.0f;  // 0 for a tree without leaves
    float leaf_bottom = 0.0f;  // heights of the leaf mass above the foot
    float leaf_top = 0.0f;
};

// Reads a tree physics document: an array of records, each an object (any key order, unknown
// keys skipped) or an array of five to eight values in field order.
Result<std::vector<Physics>> load_tree_physics(std::string_view text);
// The embedded document, parsed on first call; a document that does not parse is a panic.
const std::vector<Physics>& tree_physics();
// The first record with that id, or null.
const Physics* find_tree_physics(std::string_view id);

}  // namespace mf::models
