#include "audio/bank.h"

#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "base/pages.h"
#include "base/panic.h"
#include "embedded/sound_pack.h"

namespace mf::audio {
namespace {

uint16_t le16(std::span<const std::byte> b, size_t at) {
    return static_cast<uint16_t>(std::to_integer<uint16_t>(b[at]) |
                                 (std::to_integer<uint16_t>(b[at + 1]) << 8));
}
uint32_t le32(std::span<const std::byte> b, size_t at) {
    return static_cast<uint32_t>(le16(b, at)) | (static_cast<uint32_t>(le16(b, at + 2)) << 16);
}
bool tag_is(std::span<const std::byte> b, size_t at, const char (&tag)[5]) {
    return std::memcmp(b.data() + at, tag, 4) == 0;
}

// Byte order, a shorter name before a longer one that starts with it.
int compare_names(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    if (const int c = n ? std::memcmp(a.data(), b.data(), n) : 0; c != 0) return c;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The unpacked pack and the table over it, built once.
struct EmbeddedTable {
    std::vector<std::byte> bytes;
    std::vector<SoundEntry> entries;
    std::optional<std::string> error;
};

constexpr uint64_t kMaxPackBytes = 64ull << 20;

EmbeddedTable unpack(std::span<const std::byte> packed) {
    EmbeddedTable t;
    const unsigned long long size = ZSTD_getFrameContentSize(packed.data(), packed.size());
    if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN || size > kMaxPackBytes) {
        t.error = "unreadable sound pack";
        return t;
    }
    t.bytes.resize(size);
    const size_t got = ZSTD_decompress(t.bytes.data(), t.bytes.size(), packed.data(), packed.size());
    if (ZSTD_isError(got) || got != size) {
        t.error = "unreadable sound pack";
        return t;
    }
    const std::span<const std::byte> b(t.bytes);
    if (b.size() < 8 || !tag_is(b, 0, "MFSB")) {
        t.error = "not a sound pack";
        return t;
    }
    const uint32_t count = le32(b, 4);
    size_t at = 8;
    for (uint32_t i = 0; i < count; ++i) {
        if (at + 2 > b.size()) break;
        const uint16_t name_len = le16(b, at);
        at += 2;
        if (at + name_len + 4 > b.size()) break;
        const std::string_view name(reinterpret_cast<const char*>(b.data() + at), name_len);
        at += name_len;
        const uint32_t len = le32(b, at);
        at += 4;
        if (at + len > b.size()) break;
        t.entries.push_back({name, b.subspan(at, len)});
        at += len;
    }
    if (t.entries.size() != count) {
        t.entries.clear();
        t.error = "truncated sound pack";
    }
    return t;
}

}  // namespace

std::vector<float> pcm16_to_float(std::span<const std::byte> bytes) {
    std::vector<float> out(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float>(static_cast<int16_t>(le16(bytes, i * 2))) * 0x1p-15f;
    return out;
}

namespace {

// A checked WAV's format and where its samples lie.
struct WavLayout {
    size_t start = 0, size = 0;
    uint16_t channels = 0, align = 0;
    uint32_t rate = 0;
};

std::expected<WavLayout, std::string> wav_layout(std::span<const std::byte> b) {
    const size_t n = b.size();
    if (n < 12 || !tag_is(b, 0, "RIFF") || !tag_is(b, 8, "WAVE"))
        return std::unexpected("Expected a WAV container");
    if (n < 20) return std::unexpected("Missing audio format");
    bool have_fmt = false;
    std::optional<std::pair<size_t, size_t>> data;
    uint16_t tag = 0, channels = 0, align = 0, bits = 0;
    uint32_t rate = 0;
    size_t h = 12;
    while (h + 8 <= n) {
        const size_t d = h + 8;
        const size_t s = le32(b, h + 4);
        if (s > n - d) return std::unexpected("Truncated WAV chunk");
        if (tag_is(b, h, "data")) {
            data = {{d, s}};
        } else if (tag_is(b, h, "fmt ")) {
            if (s < 16) return std::unexpected("Truncated audio format");
            tag = le16(b, d);
            channels = le16(b, d + 2);
            rate = le32(b, d + 4);
            align = le16(b, d + 12);
            bits = le16(b, d + 14);
            have_fmt = true;
        }
        h = d + s + (s & 1);
    }
    if (!have_fmt) return std::unexpected("Missing audio format");
    if (!data) return std::unexpected("Missing audio data");
    const auto [start, size] = *data;
    const bool ok = tag == 1 && (channels == 1 || channels == 2) && rate >= 8000 && rate <= 192000 &&
                    bits == 16 && align == 2 * channels && size % align == 0 && size / align >= 2;
    if (!ok) return std::unexpected("Expected mono/stereo PCM16 audio");
    return WavLayout{start, size, channels, align, rate};
}

BankRow row_of(std::string_view name, const WavLayout& w) {
    BankRow row;
    row.name = std::string(name);
    row.frames = w.size / w.align;
    row.channels = w.channels;
    row.sample_rate = w.rate;
    return row;
}

// The game's form of read_wav: the samples kept as their 16-bit values, or as their high bytes
// when every low byte is zero (the generated set's samples carry eight significant bits).
std::expected<BankRow, std::string> read_wav_pcm16(std::string_view name, std::span<const std::byte> b) {
    const auto w = wav_layout(b);
    if (!w) return std::unexpected(w.error());
    BankRow row = row_of(name, *w);
    const size_t count = w->size / 2;
    bool high_only = true;
    for (size_t i = 0; i < count && high_only; ++i)
        high_only = b[w->start + i * 2] == std::byte{0};
    if (high_only) {
        row.pcm8.resize(count);
        for (size_t i = 0; i < count; ++i)
            row.pcm8[i] = static_cast<int8_t>(std::to_integer<uint8_t>(b[w->start + i * 2 + 1]));
    } else {
        row.pcm.resize(count);
        for (size_t i = 0; i < count; ++i)
            row.pcm[i] = static_cast<int16_t>(le16(b, w->start + i * 2));
    }
    return row;
}

}  // namespace

std::expected<BankRow, std::string> read_wav(std::string_view name, std::span<const std::byte> b) {
    const auto w = wav_layout(b);
    if (!w) return std::unexpected(w.error());
    BankRow row = row_of(name, *w);
    row.samples = pcm16_to_float(b.subspan(w->start, w->size));
    return row;
}

std::optional<size_t> find_row(const SoundBank& bank, std::string_view name) {
    size_t lo = 0, hi = bank.rows.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        const int c = compare_names(bank.rows[mid].name, name);
        if (c == 0) return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return std::nullopt;
}

uint32_t variant_count(const SoundBank& bank, size_t row) {
    if (row >= bank.rows.size()) panic("variant_count: row past the end of the sound bank");
    const size_t last = bank.rows.size() - 1;
    if (row == last) return 1;
    const std::string& base = bank.rows[row].name;
    if (bank.rows[row + 1].name != base + "_2") return 1;
    if (row + 1 == last) return 2;
    return bank.rows[row + 2].name == base + "_3" ? 3 : 2;
}

Result<SoundBank> load_sound_bank(std::span<const SoundEntry> table) {
    SoundBank bank;
    bank.rows.reserve(table.size());
    for (const SoundEntry& e : table) {
        auto row = read_wav_pcm16(e.name, e.bytes);
        if (!row) return fail(Error(row.error()).context("Morrowfen sound " + std::string(e.name)));
        bank.rows.push_back(std::move(*row));
    }
    return bank;
}

Result<SharedBank> load_sound_bank() {
    // The unpacked table lives only while the bank is read (the bank keeps its own samples), and
    // the game reads the packed one only here.
    const EmbeddedTable table = unpack(embedded::sound_pack());
    base::release_embedded_pages(embedded::sound_pack());
    if (table.error) return fail(*table.error);
    auto bank = load_sound_bank(table.entries);
    if (!bank) return fail(std::move(bank.error()));
    return std::make_shared<const SoundBank>(std::move(*bank));
}

Result<std::span<const SoundEntry>> embedded_sound_table() {
    static const EmbeddedTable table = unpack(embedded::sound_pack());
    if (table.error) return fail(*table.error);
    return std::span<const SoundEntry>(table.entries);
}

}  // namespace mf::audio
