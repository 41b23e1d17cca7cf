// Fuzz target of the building template archives: the input is an archive as it is before
// compression ("TVS1" …). The target compresses it and decodes it as the world decodes its
// embedded archives (decode_schematics), then hands the raw input to the decoder too, for its
// refusal of what does not decompress. A broken record stopping the decoder with a panic is its
// documented error path; anything else it gives must hold together.
#include "world/towns/templates.h"

#include <zstd.h>

#include <cstdint>
#include <span>
#include <vector>

#include "base/panic.h"
#include "fuzz_support.h"

namespace {

using mf::fuzz::broken;

constexpr const char* kName = "templates";

void check(const std::vector<mf::world::Template>& templates) {
    for (const auto& t : templates) {
        if (t.column_starts.size() != size_t(t.width) * size_t(t.depth) + 1)
            broken(kName, "a template's column index does not match its size", t.name);
        if (t.kind == 0 && t.ground.size() != size_t(t.width) * size_t(t.depth))
            broken(kName, "a town's ground does not match its size", t.name);
        for (int32_t z = 0; z < t.depth; ++z)
            for (int32_t x = 0; x < t.width; ++x)
                (void)t.column(x, z);  // panics when its runs lie outside the list
    }
}

// Outside the decoder a panic is a fault: check() runs past the catch.
void decode(std::span<const std::byte> compressed) {
    std::vector<mf::world::Template> templates;
    try {
        templates = mf::world::decode_schematics(compressed);
    } catch (const mf::Panic&) {
        return;
    }
    check(templates);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mf::fuzz::quiet_log();
    std::vector<std::byte> packed(ZSTD_compressBound(size));
    const size_t n = ZSTD_compress(packed.data(), packed.size(), data, size, 1);
    if (ZSTD_isError(n)) broken(kName, "the input does not compress");
    packed.resize(n);
    decode(packed);
    decode(mf::fuzz::bytes_of(data, size));
    return 0;
}
