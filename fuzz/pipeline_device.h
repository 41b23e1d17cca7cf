#pragma once
// The device the pipeline cache target and its corpus are written for.
#include <cstdint>

#include "rendu/contexte.h"

namespace mf::fuzz {

inline rendu::PipelineCacheKey corpus_pipeline_device() {
    rendu::PipelineCacheKey key;
    for (size_t i = 0; i < key.pipeline_cache_uuid.size(); ++i)
        key.pipeline_cache_uuid[i] = static_cast<uint8_t>(0xA0 + i);
    key.vendor_id = 0x10005;
    key.device_id = 0;
    key.driver_version = 0x5801000;
    return key;
}

}  // namespace mf::fuzz
