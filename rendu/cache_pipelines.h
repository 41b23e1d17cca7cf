#pragma once
// The pipeline cache file: the driver's compiled pipelines kept between runs, one file per adapter
// and driver. A file that fails any check is ignored and replaced at the next write, never handed
// to the driver. Every outcome is a diagnostic line; nothing here fails the program.
//
// The key, stats and store types, and the open and save steps the context calls, are declared in
// contexte.h.
#include <vulkan/vulkan.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rendu/contexte.h"

namespace rendu {

inline constexpr size_t PIPELINE_CACHE_HEADER_SIZE = 56;
// The largest driver data kept: far above what the game's few pipelines make, and the bound that
// lets the reader refuse a file before reading it into memory.
inline constexpr size_t PIPELINE_CACHE_MAX_DATA = size_t{64} << 20;
inline constexpr size_t PIPELINE_CACHE_MAX_FILE = PIPELINE_CACHE_HEADER_SIZE + PIPELINE_CACHE_MAX_DATA;

// The directory rules, with the environment given as a lookup (none = unset). The variable's
// value is taken when valid UTF-8; the fallbacks are paths as they are.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
std::optional<std::string> pipeline_cache_dir_from(const EnvLookup& env);

// The whole file: 56-byte header, then `data` as the driver gave it.
std::vector<uint8_t> encode_pipeline_cache(const PipelineCacheKey& key, std::span<const uint8_t> data);
// The driver data of a file written for `key`, or the reason the file is refused (also a file
// larger than PIPELINE_CACHE_MAX_FILE).
std::expected<std::vector<uint8_t>, std::string> validate_pipeline_cache(const PipelineCacheKey& key,
                                                                         std::span<const uint8_t> file);

// A failed batch: the result code and the pipelines that were made anyway (null where not); the
// caller destroys the non-null ones.
struct PipelineBatchFailure {
    VkResult result = VK_SUCCESS;
    std::vector<VkPipeline> partial;
};
std::expected<std::vector<VkPipeline>, PipelineBatchFailure> create_graphics_pipelines_cached(
    const PipelineStore& store, std::span<const VkGraphicsPipelineCreateInfo> infos);
std::expected<std::vector<VkPipeline>, PipelineBatchFailure> create_compute_pipelines_cached(
    const PipelineStore& store, std::span<const VkComputePipelineCreateInfo> infos);

// Counts `count` pipelines asked for since `start`; once the late flag is set each batch is also
// reported as a "pipeline_tardive" line.
void record_pipeline_creation(PipelineStats& stats, uint64_t count,
                              std::chrono::steady_clock::time_point start);

}  // namespace rendu
