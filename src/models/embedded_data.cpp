#include "models/embedded_data.h"

#include <embedded/models_animated.h>
#include <embedded/models_archive_1.h>
#include <embedded/models_archive_10.h>
#include <embedded/models_archive_11.h>
#include <embedded/models_archive_2.h>
#include <embedded/models_archive_3.h>
#include <embedded/models_archive_4.h>
#include <embedded/models_archive_5.h>
#include <embedded/models_archive_6.h>
#include <embedded/models_archive_7.h>
#include <embedded/models_archive_8.h>
#include <embedded/models_archive_9.h>
#include <embedded/models_legion.h>
#include <embedded/models_quad_table.h>
#include <embedded/models_tiles.h>
#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/pages.h"
#include "base/panic.h"

// Linked into everything but the tool that bakes them (see src/models/CMakeLists.txt).
extern "C" {
__attribute__((weak)) extern const std::byte mf_embed_tree_bakes_begin[];
__attribute__((weak)) extern const std::byte mf_embed_tree_bakes_end[];
}

namespace mf::models {

namespace {

// One zstd frame with its content size, as gen_models writes it.
std::vector<std::byte> inflate(std::span<const std::byte> packed, size_t slot) {
    const unsigned long long size = ZSTD_getFrameContentSize(packed.data(), packed.size());
    if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN || size > (1ull << 30))
        panic("embedded model data " + std::to_string(slot) + " is damaged");
    std::vector<std::byte> out(size);
    const size_t n = ZSTD_decompress(out.data(), out.size(), packed.data(), packed.size());
    if (ZSTD_isError(n) || n != size) panic("embedded model data " + std::to_string(slot) + " is damaged");
    base::release_embedded_pages(packed);  // each file is decompressed once in the game
    return out;
}

// Slots 0..10 are the shape archives, then the quad table, the two JSON archives and the tiles.
std::string inflated_text(size_t slot, std::span<const std::byte> packed) {
    const std::vector<std::byte> bytes = inflate(packed, slot);
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::span<const std::byte> packed_shape_archive(int number) {
    switch (number) {
        case 1:
            return embedded::models_archive_1();
        case 2:
            return embedded::models_archive_2();
        case 3:
            return embedded::models_archive_3();
        case 4:
            return embedded::models_archive_4();
        case 5:
            return embedded::models_archive_5();
        case 6:
            return embedded::models_archive_6();
        case 7:
            return embedded::models_archive_7();
        case 8:
            return embedded::models_archive_8();
        case 9:
            return embedded::models_archive_9();
        case 10:
            return embedded::models_archive_10();
        case 11:
            return embedded::models_archive_11();
        default:
            panic("no shape archive " + std::to_string(number));
    }
}

}  // namespace

std::vector<std::byte> embedded_shape_archive(int number) {
    return inflate(packed_shape_archive(number), size_t(number - 1));
}
std::vector<std::byte> embedded_quad_table() {
    return inflate(embedded::models_quad_table(), 11);
}
std::string embedded_animated_archive() {
    return inflated_text(12, embedded::models_animated());
}
std::string embedded_legion_archive() {
    return inflated_text(13, embedded::models_legion());
}
uint64_t embedded_legion_tiles_size() {
    const std::span<const std::byte> packed = embedded::models_tiles();
    const unsigned long long size = ZSTD_getFrameContentSize(packed.data(), packed.size());
    if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN || size > (1ull << 30))
        panic("embedded model data 14 is damaged");
    return size;
}

std::optional<std::vector<std::byte>> embedded_legion_tiles_range(uint64_t offset, uint64_t length) {
    const uint64_t size = embedded_legion_tiles_size();
    if (offset > size || length > size - offset) return std::nullopt;
    const std::span<const std::byte> packed = embedded::models_tiles();
    const std::unique_ptr<ZSTD_DCtx, size_t (*)(ZSTD_DCtx*)> stream(ZSTD_createDCtx(), ZSTD_freeDCtx);
    if (!stream) panic("no memory for a zstd stream");
    std::vector<std::byte> out(length);
    std::vector<std::byte> scratch(ZSTD_DStreamOutSize());
    const uint64_t end = offset + length;
    uint64_t produced = 0;  // bytes of the whole archive inflated so far
    size_t released = 0;    // packed bytes before this are dropped from memory again
    ZSTD_inBuffer in{packed.data(), 0, 0};
    while (produced < end) {
        // The packed bytes go in by the mebibyte, each dropped from memory once read, so a read
        // near the end of the archive never holds the whole packed file.
        if (in.pos == in.size) {
            if (in.size == packed.size()) panic("embedded model data 14 is damaged");
            base::release_embedded_pages(packed.subspan(released, in.pos - released));
            released = in.pos;
            in.size = std::min(packed.size(), in.size + (size_t{1} << 20));
        }
        ZSTD_outBuffer piece{scratch.data(), size_t(std::min<uint64_t>(scratch.size(), end - produced)), 0};
        const size_t r = ZSTD_decompressStream(stream.get(), &piece, &in);
        if (ZSTD_isError(r) || (r == 0 && produced + piece.pos < end))
            panic("embedded model data 14 is damaged");
        const uint64_t from = std::max(produced, offset), to = std::min(produced + piece.pos, end);
        if (from < to) std::memcpy(out.data() + (from - offset), scratch.data() + (from - produced), to - from);
        produced += piece.pos;
    }
    base::release_embedded_pages(packed.subspan(released, in.pos - released));
    return out;
}

std::optional<std::span<const std::byte>> embedded_tree_bakes() {
    if (mf_embed_tree_bakes_begin == nullptr || mf_embed_tree_bakes_end == nullptr) return std::nullopt;
    return std::span<const std::byte>(mf_embed_tree_bakes_begin, mf_embed_tree_bakes_end);
}

}  // namespace mf::models
