#pragma once
// The model data the build generates and embeds (see tools/gen_models), decompressed on first
// use; the spans stay valid for the life of the process.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace mf::models {

std::span<const std::byte> embedded_shape_archive(int number);  // 1 to 11
std::span<const std::byte> embedded_quad_table();
std::string_view embedded_animated_archive();
std::string_view embedded_legion_archive();
std::span<const std::byte> embedded_legion_tiles();
// The tree bakes made at build time (one zstd frame); none in the tool that makes them, which
// links without them and bakes instead.
std::optional<std::span<const std::byte>> embedded_tree_bakes();

}  // namespace mf::models
