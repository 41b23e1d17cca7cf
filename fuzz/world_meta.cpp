// Fuzz target of a world's metadata: any bytes as "wilderness-<key>.meta.json" (read_world_meta),
// and the same bytes as the world's save read for the metadata it stands in for when the
// metadata file is missing (read_save_head). Metadata that reads must write and read back the same.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "save/worlds.h"

namespace {

using mf::fuzz::broken;

constexpr const char* kName = "world_meta";
constexpr const char* kKey = "4242";
constexpr uint64_t kSeed = mf::fuzz::kCorpusSeed;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mf::fuzz::quiet_log();
    static const mf::fuzz::Scratch scratch(kName);
    const auto& folder = scratch.folder();
    const std::string_view bytes = mf::fuzz::text_of(data, size);

    scratch.clear();
    scratch.put(mf::save::save_path(folder, kKey).filename().native(), bytes);
    (void)mf::save::read_save_head(folder, kKey, kSeed);

    scratch.clear();
    scratch.put(mf::save::meta_path(folder, kKey).filename().native(), bytes);
    const auto meta = mf::save::read_world_meta(folder, kKey);
    if (!meta) return 0;
    if (auto written = mf::save::write_world_meta(folder, kKey, *meta); !written)
        broken(kName, "metadata that reads does not write", written.error().chain());
    const auto again = mf::save::read_world_meta(folder, kKey);
    if (!again) broken(kName, "written metadata does not read");
    if (*again != *meta) broken(kName, "written metadata reads back different");
    return 0;
}
