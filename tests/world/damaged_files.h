#pragma once
// Damaged copies of a valid cache file: what a failing disk, a torn copy or a renamed file leaves,
// for the tests that every decoder of a cache file refuses them.
#include <cstddef>
#include <string>
#include <vector>

namespace mf::test {

struct DamagedFile {
    std::string what;
    std::string bytes;
    bool through_loader = false;  // one of each kind is also read through the cache's loader
};

// Every single-bit flip at each of `header_at` and at the first, middle and last bytes of the
// payload (from `payload_at` to the 8 checksum bytes at the end) and of the checksum, four bits
// flipped at once across the payload, cuts, the payload zeroed, and `foreign`, the valid file of
// another key.
inline std::vector<DamagedFile> damaged_files(const std::string& good, std::size_t payload_at,
                                              const std::vector<std::size_t>& header_at,
                                              const std::string& foreign) {
    const std::size_t n = good.size();
    const std::size_t payload_end = n - 8;
    std::vector<DamagedFile> out;
    std::vector<std::size_t> flip_at = header_at;
    const std::size_t middle = payload_at + (payload_end - payload_at) / 2;
    for (const std::size_t at : {payload_at, middle, payload_end - 1, payload_end, n - 1})
        flip_at.push_back(at);
    for (const std::size_t at : flip_at) {
        for (int bit = 0; bit < 8; ++bit) {
            std::string bytes = good;
            bytes[at] = static_cast<char>(bytes[at] ^ (1 << bit));
            out.push_back({"bit " + std::to_string(bit) + " of byte " + std::to_string(at), std::move(bytes),
                           at == middle && bit == 3});
        }
    }
    std::string four = good;
    for (std::size_t k = 1; k <= 4; ++k) {
        const std::size_t at = payload_at + k * (payload_end - payload_at) / 5;
        four[at] = static_cast<char>(four[at] ^ (1 << ((3 * k) % 8)));
    }
    out.push_back({"four bits across the payload", std::move(four), true});
    for (const std::size_t cut : {n - 1, payload_end, middle, payload_at}) {
        out.push_back({"cut to " + std::to_string(cut) + " of " + std::to_string(n) + " bytes",
                       good.substr(0, cut), cut == n - 1});
    }
    std::string zeroed = good;
    for (std::size_t i = payload_at; i < n; ++i)
        zeroed[i] = '\0';
    out.push_back({"payload zeroed", std::move(zeroed), true});
    out.push_back({"the file of another key", foreign, true});
    return out;
}

}  // namespace mf::test
