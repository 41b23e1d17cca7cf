// Bakes the tree shapes of the shape atlas and writes them as one zstd frame:
//   gen_tree_bakes <out file>
// The bytes depend only on the embedded model data, never on the machine or its thread count.
#include <zstd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.h"
#include "models/animated.h"
#include "models/shapes.h"
#include "models/trees/tree_bake.h"

int main(int argc, char** argv) {
    using namespace mf;
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_tree_bakes <out file>\n");
        return 2;
    }
    const std::vector<std::byte> raw =
        models::write_tree_bakes(models::embedded_atlas_sources(), models::animated_models());
    std::vector<std::byte> packed(ZSTD_compressBound(raw.size()));
    const size_t n = ZSTD_compress(packed.data(), packed.size(), raw.data(), raw.size(), 9);
    if (ZSTD_isError(n)) {
        std::fprintf(stderr, "gen_tree_bakes: %s\n", ZSTD_getErrorName(n));
        return 1;
    }
    packed.resize(n);
    // A build output: written unsynced through the one safe writer.
    const auto written = base::write_file_atomic(
        argv[1], base::raw_bytes(std::string_view(reinterpret_cast<const char*>(packed.data()), n)), false);
    if (!written) {
        std::fprintf(stderr, "gen_tree_bakes: %s\n", written.error().chain().c_str());
        return 1;
    }
    std::printf("gen_tree_bakes: %zu bytes of tree bakes, %zu packed\n", raw.size(), n);
    return 0;
}
