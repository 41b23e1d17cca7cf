#pragma once
// Developer switches of the tree drawing, read once from the environment, and the parser of the
// unsigned number switches they share with the renderer.
#include <cstdint>
#include <optional>
#include <string_view>

namespace mf::world {

// An unsigned 32-bit decimal number, optionally led by "+"; none for empty text, a lone sign,
// any other character or a value beyond the 32-bit range.
std::optional<uint32_t> parse_unsigned_switch(std::string_view text);

// The rules of each switch for one value of its variable (none when unset).
uint8_t tree_lod_from(std::optional<std::string_view> value);  // 0..3, 255 for no override
float tree_ao_from(std::optional<std::string_view> value);     // 0.55 unless a number
bool tree_detail_from(std::optional<std::string_view> value);  // off only for a trimmed "0"

// MORROWFEN_TREE_LOD: the tree level override, 0..3 or 255 for none. The tree probe writes it.
uint8_t tree_lod_override();
void set_tree_lod_override(uint8_t level);
// MORROWFEN_TREE_AO: the strength of the occlusion baked into model trees.
float tree_ao_strength();
// MORROWFEN_TREE_DETAIL: whether coded tree vertices carry their texture tile.
bool tree_detail_enabled();

}  // namespace mf::world
