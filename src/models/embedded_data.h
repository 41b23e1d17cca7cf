#pragma once
// The model data the build generates and embeds (see tools/gen_models). The archives are read once,
// at start-up: each call decompresses them afresh and the caller drops the bytes once parsed. The
// legion tiles are read tile by tile all game long and never held whole: each read inflates the
// packed archive from its start up to the bytes asked for and keeps only those.
#include <cstddef>
#include <cstdint>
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
// The inflated size of the legion tiles archive.
uint64_t embedded_legion_tiles_size();
// Bytes [offset, offset + length) of the inflated legion tiles archive; none when they pass its end.
std::optional<std::vector<std::byte>> embedded_legion_tiles_range(uint64_t offset, uint64_t length);
// The tree bakes made at build time (one zstd frame); none in the tool that makes them, which
// links without them and bakes instead.
std::optional<std::span<const std::byte>> embedded_tree_bakes();

}  // namespace mf::models
