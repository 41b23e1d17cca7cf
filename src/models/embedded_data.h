#pragma once
// The model data the build generates and embeds (see tools/gen_models). The archives are read once,
// at start-up: each call decompresses them afresh and the caller drops the bytes once parsed. The
// legion tiles are decompressed on first use and their span stays valid for the life of the process.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mf::models {

std::vector<std::byte> embedded_shape_archive(int number);  // 1 to 11
std::vector<std::byte> embedded_quad_table();
std::string embedded_animated_archive();
std::string embedded_legion_archive();
std::span<const std::byte> embedded_legion_tiles();
// The tree bakes made at build time (one zstd frame); none in the tool that makes them, which
// links without them and bakes instead.
std::optional<std::span<const std::byte>> embedded_tree_bakes();

}  // namespace mf::models
