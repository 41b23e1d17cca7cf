#pragma once
// The sound bank: every embedded WAV sound decoded once into float samples, sorted by name.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace mf::audio {

struct BankRow {
    std::string name;
    std::vector<float> samples;  // interleaved when stereo; frames × channels values
    uint64_t frames = 0;         // at least 2
    uint32_t channels = 1;       // 1 or 2
    uint32_t sample_rate = 0;    // 8000..192000
    // The game's bank keeps the WAV's own 16-bit values instead (half the bytes; sample k is
    // pcm[k] / 32768, exactly what `samples` would hold) and leaves `samples` empty.
    std::vector<int16_t> pcm;
    // Or, when every 16-bit value is a multiple of 256, their high bytes alone (a quarter of the
    // float bytes; sample k is pcm8[k] / 128, still exactly the float) and `pcm` stays empty.
    std::vector<int8_t> pcm8;
};

struct SoundBank {
    std::vector<BankRow> rows;  // byte order of the names
};
using SharedBank = std::shared_ptr<const SoundBank>;

// One (name, WAV bytes) entry of the embedded sound table.
struct SoundEntry {
    std::string_view name;
    std::span<const std::byte> bytes;
};

// Signed little-endian 16-bit values as s / 32768; a trailing odd byte is ignored.
std::vector<float> pcm16_to_float(std::span<const std::byte> bytes);

// Decodes one RIFF/WAVE mono or stereo PCM16 file; the error is one of the reader's fixed texts.
std::expected<BankRow, std::string> read_wav(std::string_view name, std::span<const std::byte> bytes);

// The row of exactly that name, by binary search over the byte-ordered rows.
std::optional<size_t> find_row(const SoundBank& bank, std::string_view name);

// How many variant rows (1..3) start at `row`: the row itself, then "<name>_2" and "<name>_3"
// when they follow it. A row past the end is a broken invariant.
uint32_t variant_count(const SoundBank& bank, size_t row);

// Decodes the entries in order into 16-bit rows (`pcm`, or `pcm8` when no value has low bits);
// the first failure is the error, with the context "Morrowfen sound <name>".
Result<SoundBank> load_sound_bank(std::span<const SoundEntry> table);
// The same over the embedded sound table.
Result<SharedBank> load_sound_bank();

// The embedded table: the generated pack, unpacked once (its bytes live for the process).
Result<std::span<const SoundEntry>> embedded_sound_table();

}  // namespace mf::audio
