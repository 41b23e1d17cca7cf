// Fuzz target of the pipeline cache file: any bytes as the file read at start for this device
// (validate_pipeline_cache), and as the driver's data of a file written for it (so that the checks
// behind the header and its checksum are reached). What a file yields is exactly its data, and
// written again it is the same file.
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_support.h"
#include "pipeline_device.h"
#include "rendu/cache_pipelines.h"

namespace {

using mf::fuzz::broken;

constexpr const char* kName = "pipeline_cache";

void validate(const rendu::PipelineCacheKey& key, std::span<const uint8_t> file) {
    const auto data = rendu::validate_pipeline_cache(key, file);
    if (!data) return;
    const std::vector<uint8_t> again = rendu::encode_pipeline_cache(key, *data);
    if (!std::equal(again.begin(), again.end(), file.begin(), file.end()))
        broken(kName, "a file that validates writes back different");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mf::fuzz::quiet_log();
    static const rendu::PipelineCacheKey key = mf::fuzz::corpus_pipeline_device();
    validate(key, std::span(data, size));
    const std::vector<uint8_t> file = rendu::encode_pipeline_cache(key, std::span(data, size));
    const auto back = rendu::validate_pipeline_cache(key, file);
    if (back && !std::equal(back->begin(), back->end(), data, data + size))
        broken(kName, "a written file yields other data");
    validate(key, file);
    return 0;
}
