#pragma once
// The chunk cache's and the far-voxel cache's files keep their bodies in a zstd frame, which
// almost every mutation of a file breaks: the fuzzer would never get past the frame to the body
// parsers. So the targets also read their input "unpacked" — the frame replaced by the bytes it
// holds, without the seal — and pack it as the writers do before decoding. The corpus writer
// keeps unpacked copies of its files for that path.
#include <zstd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "world/lod/far_voxel_tiles.h"

namespace mf::fuzz {

// A chunk file: a 26-byte header whose last byte counts the palette entries, each a length byte
// and that many bytes; the body follows. Where the body starts, or none when the head is cut.
inline std::optional<size_t> chunk_body_start(std::string_view file) {
    constexpr size_t kHead = 26;
    if (file.size() < kHead) return std::nullopt;
    size_t at = kHead;
    for (size_t p = 0, n = static_cast<uint8_t>(file[kHead - 1]); p < n; ++p) {
        if (at >= file.size()) return std::nullopt;
        at += 1 + static_cast<uint8_t>(file[at]);
        if (at > file.size()) return std::nullopt;
    }
    return at;
}

// An unpacked chunk file packed: its body compressed into one frame, then sealed.
inline std::string pack_chunk_file(std::string_view unpacked) {
    const auto start = chunk_body_start(unpacked);
    if (!start) return std::string(unpacked);
    const std::string_view body = unpacked.substr(*start);
    std::string out(unpacked.substr(0, *start));
    std::string frame(ZSTD_compressBound(body.size()), '\0');
    const size_t n = ZSTD_compress(frame.data(), frame.size(), body.data(), body.size(), 1);
    if (ZSTD_isError(n)) return std::string(unpacked);
    out.append(frame.data(), n);
    out.append(8, '\0');
    return resealed(out);
}

// A chunk file as the cache writes it, unpacked: the frame opened, the seal dropped; empty when
// it does not open.
inline std::string unpack_chunk_file(std::string_view file) {
    if (file.size() < 8) return {};
    const std::string_view sealed = file.substr(0, file.size() - 8);
    const auto start = chunk_body_start(sealed);
    if (!start) return {};
    const std::string_view frame = sealed.substr(*start);
    const unsigned long long size = ZSTD_getFrameContentSize(frame.data(), frame.size());
    if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN) return {};
    std::string body(size, '\0');
    const size_t n = ZSTD_decompress(body.data(), body.size(), frame.data(), frame.size());
    if (ZSTD_isError(n) || n != size) return {};
    return std::string(sealed.substr(0, *start)) + body;
}

// A far tile of a level with face detail ends with its five detail planes, one byte a column,
// in a frame after the frame's length (u32, little-endian); the seal starts from `basis`.
inline constexpr size_t kFarDetailBytes = 5 * world::kFarColumnCount;

inline std::string pack_far_tile(std::string_view unpacked, uint64_t basis) {
    if (unpacked.size() < kFarDetailBytes) return std::string(unpacked);
    const size_t split = unpacked.size() - kFarDetailBytes;
    const std::string_view planes = unpacked.substr(split);
    std::string frame(ZSTD_compressBound(planes.size()), '\0');
    const size_t n = ZSTD_compress(frame.data(), frame.size(), planes.data(), planes.size(), 1);
    if (ZSTD_isError(n)) return std::string(unpacked);
    std::string out(unpacked.substr(0, split));
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    out.append(frame.data(), n);
    out.append(8, '\0');
    return resealed(out, basis);
}

// A far tile with face detail as the cache writes it, unpacked; empty when it does not open.
inline std::string unpack_far_tile(std::string_view file) {
    if (file.size() < 8 + 4) return {};
    const std::string_view sealed = file.substr(0, file.size() - 8);
    // The frame ends the sealed bytes; its length sits just before it.
    for (size_t frame = 1; frame + 4 <= sealed.size(); ++frame) {
        const size_t at = sealed.size() - frame - 4;
        uint32_t length = 0;
        for (int i = 0; i < 4; ++i)
            length |= uint32_t{static_cast<uint8_t>(sealed[at + i])} << (8 * i);
        if (length != frame) continue;
        std::string planes(kFarDetailBytes, '\0');
        const size_t n = ZSTD_decompress(planes.data(), planes.size(), sealed.data() + at + 4, frame);
        if (ZSTD_isError(n) || n != kFarDetailBytes) continue;
        return std::string(sealed.substr(0, at)) + planes;
    }
    return {};
}

}  // namespace mf::fuzz
