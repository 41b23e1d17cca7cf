// Fuzz target of the model archives, each read as the game reads it once its embedded bytes are
// inflated: the "MFO2" shape archives (read_shape_archive), the animated and creature model
// documents (decode_animated_archive, decode_legion_archive), the baked energy model table
// (read_energy_models) and the "MFLT" creature tiles (read_legion_tile_from, for the first tiles
// the header lists). Every input goes to every reader: each refuses what is not its own at once.
// The shape reader's panic on a broken archive is its documented error path.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/panic.h"
#include "fuzz_support.h"
#include "models/animated.h"
#include "models/creatures/legion.h"
#include "models/creatures/legion_tiles.h"
#include "models/held/energy_models.h"
#include "models/shapes.h"

namespace {

using mf::fuzz::broken;

constexpr const char* kName = "model_archives";
// A tile inflates to a 512 × 512 mip chain: a few per input keep the runs quick.
constexpr uint32_t kTilesRead = 3;

void read_shapes(std::span<const std::byte> bytes) {
    try {
        (void)mf::models::read_shape_archive(bytes);
    } catch (const mf::Panic&) {
    }
}

void read_tiles(std::span<const std::byte> bytes) {
    uint32_t count = 0;
    if (bytes.size() >= 8) std::memcpy(&count, bytes.data() + 4, 4);
    for (uint32_t tile = 0; tile < std::min(count, kTilesRead) + 1; ++tile) {
        const auto chain = mf::models::read_legion_tile_from(bytes, tile);
        if (chain && chain->size() != mf::models::legion_tile_chain_bytes)
            broken(kName, "a creature tile decodes to a chain of another size");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mf::fuzz::quiet_log();
    const auto bytes = mf::fuzz::bytes_of(data, size);
    const auto text = mf::fuzz::text_of(data, size);
    read_shapes(bytes);
    read_tiles(bytes);
    (void)mf::models::decode_animated_archive(text);
    (void)mf::models::decode_legion_archive(text);
    (void)mf::models::read_energy_models(text);
    return 0;
}
