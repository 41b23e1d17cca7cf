#include "world/towns/templates.h"

#include <zstd.h>

#include <array>
#include <cstring>
#include <string_view>

#include "base/panic.h"
#include "embedded/structure_archive.h"
#include "embedded/town_archive_0.h"
#include "embedded/town_archive_1.h"
#include "embedded/town_archive_2.h"
#include "embedded/town_archive_3.h"
#include "embedded/town_archive_4.h"
#include "embedded/town_archive_5.h"
#include "embedded/town_archive_6.h"
#include "embedded/town_archive_7.h"
#include "world/relief/palette.h"

namespace mf::world {
namespace {

// A template never has more columns than this; a larger claim is a damaged record, and
// honouring it would allocate gigabytes before the data runs out.
constexpr uint64_t kMaxTemplateColumns = 1u << 20;

// Every frame in turn (skippable ones skipped), stopping at kMaxArchiveBytes. Empty on failure.
std::vector<uint8_t> decompress(std::span<const std::byte> in) {
    std::vector<uint8_t> out;
    ZSTD_DStream* ds = ZSTD_createDStream();
    if (ds == nullptr) return out;
    ZSTD_initDStream(ds);
    ZSTD_inBuffer input{in.data(), in.size(), 0};
    std::array<uint8_t, 1 << 16> chunk{};
    size_t last = 0;
    bool failed = false;
    for (;;) {
        ZSTD_outBuffer output{chunk.data(), chunk.size(), 0};
        last = ZSTD_decompressStream(ds, &output, &input);
        if (ZSTD_isError(last) || out.size() + output.pos > kMaxArchiveBytes) {
            failed = true;
            break;
        }
        out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(output.pos));
        // All input read and the decoder had room to spare: nothing more will come.
        if (input.pos == input.size && output.pos < output.size) break;
    }
    // A frame cut short leaves the decoder waiting for more.
    if (last != 0) failed = true;
    ZSTD_freeDStream(ds);
    if (failed) out.clear();
    return out;
}

// Checked little-endian reads; running past the end is a broken record.
struct Reader {
    const std::vector<uint8_t>& data;
    size_t pos = 0;

    const uint8_t* take(size_t n) {
        if (n > data.size() - pos) mf::panic("template archive record runs past the end of the data");
        const uint8_t* p = data.data() + pos;
        pos += n;
        return p;
    }
    size_t remaining() const { return data.size() - pos; }
    uint8_t u8() { return *take(1); }
    int8_t i8() { return static_cast<int8_t>(u8()); }
    uint16_t u16() {
        const uint8_t* p = take(2);
        return static_cast<uint16_t>(p[0] | (p[1] << 8));
    }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    uint32_t u32() {
        const uint8_t* p = take(4);
        return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
    }
    float f32() {
        const uint32_t bits = u32();
        float v = 0.0f;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    std::string text() {
        const uint8_t n = u8();
        const uint8_t* p = take(n);
        return valid_utf8(std::string_view(reinterpret_cast<const char*>(p), n));
    }

    // Invalid sequences become U+FFFD.
    static std::string valid_utf8(std::string_view s) {
        std::string out;
        size_t i = 0;
        while (i < s.size()) {
            const auto c = static_cast<uint8_t>(s[i]);
            size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
            bool ok = len != 0 && i + len <= s.size();
            for (size_t k = 1; ok && k < len; ++k)
                ok = (static_cast<uint8_t>(s[i + k]) & 0xC0) == 0x80;
            if (ok && len == 2) ok = c >= 0xC2;
            if (ok && len == 3) {
                const auto c1 = static_cast<uint8_t>(s[i + 1]);
                ok = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0);
            }
            if (ok && len == 4) {
                const auto c1 = static_cast<uint8_t>(s[i + 1]);
                ok = c <= 0xF4 && !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
            }
            if (ok) {
                out.append(s.substr(i, len));
                i += len;
            } else {
                out.append("\xEF\xBF\xBD");
                ++i;
            }
        }
        return out;
    }
};

Template read_template(Reader& r, const std::vector<Block>& palette) {
    Template t;
    t.kind = r.u8();
    t.name = r.text();
    t.category = r.u8();
    t.width = r.u16();
    t.depth = r.u16();
    (void)r.i16();  // lowest level, unused
    (void)r.u16();  // height, unused
    const uint64_t columns = uint64_t(t.width) * uint64_t(t.depth);
    if (columns > kMaxTemplateColumns) mf::panic("template archive record claims too many columns");
    const auto from_palette = [&](uint8_t i, Block fallback) {
        return i < palette.size() ? palette[i] : fallback;
    };
    if (t.kind == 0) {
        if (columns * 5 > r.remaining()) mf::panic("template archive record runs past the end of the data");
        t.ground.reserve(columns);
        for (uint64_t c = 0; c < columns; ++c) {
            GroundCell g;
            g.height = r.i16();
            g.block = from_palette(r.u8(), Block::Grass);
            const int16_t water = r.i16();
            if (water != -32768) g.water = water;
            t.ground.push_back(g);
        }
    }
    const uint32_t n = r.u32();
    if (uint64_t{n} * 9 > r.remaining()) mf::panic("template archive record runs past the end of the data");
    // Group the runs by column, keeping archive order within a column.
    std::vector<uint32_t> counts(columns + 1, 0);
    std::vector<std::pair<uint32_t, BlockRun>> read;
    read.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint16_t x = r.u16();
        const uint16_t z = r.u16();
        BlockRun run;
        run.y = r.i16();
        run.length = r.u16();
        run.block = from_palette(r.u8(), Block::Stone);
        if (x >= t.width || z >= t.depth) continue;
        const uint32_t c = x + uint32_t{z} * static_cast<uint32_t>(t.width);
        ++counts[c];
        read.emplace_back(c, run);
    }
    t.column_starts.assign(columns + 1, 0);
    for (uint64_t c = 0; c < columns; ++c)
        t.column_starts[c + 1] = t.column_starts[c] + counts[c];
    t.runs.resize(read.size());
    std::vector<uint32_t> next(t.column_starts.begin(), t.column_starts.end() - 1);
    for (const auto& [c, run] : read)
        t.runs[next[c]++] = run;

    const uint8_t doors = r.u8();
    for (uint8_t i = 0; i < doors; ++i) {
        Door d;
        d.x = r.u16();
        d.z = r.u16();
        d.dx = r.i8();
        d.dz = r.i8();
        t.doors.push_back(d);
    }
    if (t.kind == 0) {
        SpawnMarker s;
        s.x = r.f32();
        s.level = r.f32();
        s.z = r.f32();
        t.heading = r.f32();
        t.spawn = s;
        const uint8_t exits = r.u8();
        for (uint8_t i = 0; i < exits; ++i) {
            Exit e;
            e.x = r.i16();
            e.z = r.i16();
            e.dx = r.i8();
            e.dz = r.i8();
            e.height = r.i16();
            t.exits.push_back(e);
        }
        t.footprint = {0, 0, t.width, t.depth};
    } else {
        t.footprint.x = r.i16();
        t.footprint.z = r.i16();
        t.footprint.width = r.u16();
        t.footprint.depth = r.u16();
    }
    return t;
}

}  // namespace

std::span<const BlockRun> Template::column(int32_t x, int32_t z) const {
    if (x < 0 || z < 0 || x >= width || z >= depth ||
        column_starts.size() != size_t(width) * size_t(depth) + 1)
        mf::panic("template column outside the template");
    const auto c = static_cast<size_t>(x) + static_cast<size_t>(z) * static_cast<size_t>(width);
    const uint32_t a = column_starts[c];
    const uint32_t b = column_starts[c + 1];
    if (a > b || b > runs.size()) mf::panic("template column runs lie outside the run list");
    return std::span<const BlockRun>(runs).subspan(a, b - a);
}

std::vector<Template> decode_schematics(std::span<const std::byte> compressed) {
    const std::vector<uint8_t> data = decompress(compressed);
    if (data.size() < 8 || std::memcmp(data.data(), "TVS1", 4) != 0) return {};
    Reader r{data, 4};
    const uint16_t p = r.u16();
    std::vector<Block> palette;
    palette.reserve(p);
    for (uint16_t i = 0; i < p; ++i)
        palette.push_back(palette_block(r.text()));
    const uint16_t count = r.u16();
    std::vector<Template> out;
    out.reserve(count);
    for (uint16_t i = 0; i < count; ++i)
        out.push_back(read_template(r, palette));
    return out;
}

const std::vector<Template>& town_templates() {
    static const std::vector<Template> table = [] {
        std::vector<Template> all;
        for (const auto archive :
             {embedded::town_archive_0(), embedded::town_archive_1(), embedded::town_archive_2(),
              embedded::town_archive_3(), embedded::town_archive_4(), embedded::town_archive_5(),
              embedded::town_archive_6(), embedded::town_archive_7()}) {
            for (Template& t : decode_schematics(archive))
                all.push_back(std::move(t));
        }
        return all;
    }();
    return table;
}

const std::vector<Template>& structure_templates() {
    static const std::vector<Template> table = decode_schematics(embedded::structure_archive());
    return table;
}

}  // namespace mf::world
