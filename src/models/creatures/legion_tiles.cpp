#include "models/creatures/legion_tiles.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <utility>

#include "base/channel.h"
#include "base/panic.h"
#include "base/thread.h"
#include "models/embedded_data.h"
#include "world/core/srgb.h"

namespace mf::models {

namespace {

constexpr uint16_t not_resident = 0xFFFF;

struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

void read_png_bytes(png_structp png, png_bytep out, png_size_t n) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (n > src->size - src->pos) png_error(png, "short PNG");
    std::memcpy(out, src->data + src->pos, n);
    src->pos += n;
}

void png_silent_warning(png_structp, png_const_charp) {}
[[noreturn]] void png_quiet_error(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

// Reads an 8-bit RGB or RGBA tile of 512 x 512 into `rows` (512 rows of 512 x channels bytes);
// the channel count, or 0 when the picture is not such a tile or is broken. libpng's errors
// longjmp out of here, so nothing with a destructor lives in this frame.
int read_tile_rows(png_structp png, png_infop info, PngSource* src, uint8_t* rows, png_bytep* pointers) {
    if (setjmp(png_jmpbuf(png)) != 0) return 0;
    png_set_read_fn(png, src, read_png_bytes);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    const int depth = png_get_bit_depth(png, info);
    const int type = png_get_color_type(png, info);
    const int channels = type == PNG_COLOR_TYPE_RGB ? 3 : type == PNG_COLOR_TYPE_RGBA ? 4 : 0;
    if (channels == 0 || depth != 8 || w != legion_tile_edge || h != legion_tile_edge) return 0;
    const size_t stride = png_get_rowbytes(png, info);
    if (stride != size_t(w) * size_t(channels)) return 0;
    for (png_uint_32 y = 0; y < h; ++y)
        pointers[y] = rows + stride * y;
    png_read_image(png, pointers);
    return channels;
}

// Decodes an 8-bit RGB or RGBA PNG of 512 x 512 into RGBA bytes, asking for no transformations.
std::optional<std::vector<uint8_t>> decode_tile_png(std::span<const std::byte> payload) {
    PngSource src{reinterpret_cast<const uint8_t*>(payload.data()), payload.size(), 0};
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_quiet_error, png_silent_warning);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return std::nullopt;
    }
    constexpr size_t edge = legion_tile_edge;
    std::vector<uint8_t> rows(edge * edge * 4);
    std::vector<png_bytep> pointers(edge);
    const int channels = read_tile_rows(png, info, &src, rows.data(), pointers.data());
    png_destroy_read_struct(&png, &info, nullptr);
    if (channels == 0) return std::nullopt;
    const size_t stride = edge * size_t(channels);
    std::vector<uint8_t> rgba(edge * edge * 4);
    for (size_t p = 0; p < edge * edge; ++p) {
        const size_t y = p / edge, x = p % edge;
        const uint8_t* s = rows.data() + stride * y + x * size_t(channels);
        rgba[p * 4 + 0] = s[0];
        rgba[p * 4 + 1] = s[1];
        rgba[p * 4 + 2] = s[2];
        rgba[p * 4 + 3] = channels == 4 ? s[3] : 255;
    }
    return rgba;
}

uint8_t encode_srgb(float s) {
    const float e = s <= 0.0031308f ? s * 12.92f : 1.055f * std::pow(s, 1.0f / 2.4f) - 0.055f;
    return static_cast<uint8_t>(std::clamp(e * 255.0f + 0.5f, 0.0f, 255.0f));
}

struct Request {
    uint32_t slot;
    uint32_t tile;
};

}  // namespace

std::vector<uint8_t> build_tile_mip_chain(std::span<const uint8_t> rgba) {
    const auto& lin = world::srgb_to_linear();
    std::vector<uint8_t> chain;
    chain.reserve(legion_tile_chain_bytes);
    chain.insert(chain.end(), rgba.begin(), rgba.end());
    size_t prev = 0;
    uint32_t edge = legion_tile_edge;
    while (edge > 1) {
        const uint32_t e = edge / 2;
        const size_t start = chain.size();
        chain.resize(start + size_t(e) * e * 4);
        for (uint32_t y = 0; y < e; ++y) {
            for (uint32_t x = 0; x < e; ++x) {
                const size_t s[4] = {prev + (size_t(2 * y) * edge + 2 * x) * 4,
                                     prev + (size_t(2 * y) * edge + 2 * x + 1) * 4,
                                     prev + (size_t(2 * y + 1) * edge + 2 * x) * 4,
                                     prev + (size_t(2 * y + 1) * edge + 2 * x + 1) * 4};
                uint8_t* out = chain.data() + start + (size_t(y) * e + x) * 4;
                for (int c = 0; c < 3; ++c) {
                    const float sum = lin[chain[s[0] + c]] + lin[chain[s[1] + c]] + lin[chain[s[2] + c]] +
                                      lin[chain[s[3] + c]];
                    out[c] = encode_srgb(sum * 0.25f);
                }
                const float a =
                    (float(chain[s[0] + 3]) + chain[s[1] + 3] + chain[s[2] + 3] + chain[s[3] + 3]) * 0.25f;
                out[3] = static_cast<uint8_t>(std::clamp(std::round(a), 0.0f, 255.0f));
            }
        }
        prev = start;
        edge = e;
    }
    return chain;
}

namespace {

// Where tile `tile`'s payload lies in an archive of `size` bytes whose first bytes (the count and
// the index, or part of them) are `head`; none when the index or the payload is outside it.
std::optional<std::pair<uint32_t, uint32_t>> locate_tile(std::span<const std::byte> head, uint64_t size,
                                                         uint32_t tile) {
    if (size < 8 || head.size() < 8) return std::nullopt;
    uint32_t count;
    std::memcpy(&count, head.data() + 4, 4);
    // Indices come from the model archive; one past the tile count is refused, not read.
    if (tile >= count) return std::nullopt;
    const size_t entry = 8 + size_t(8) * tile;
    if (entry + 8 > size || entry + 8 > head.size()) return std::nullopt;
    uint32_t offset, length;
    std::memcpy(&offset, head.data() + entry, 4);
    std::memcpy(&length, head.data() + entry + 4, 4);
    if (uint64_t(offset) + length > size) return std::nullopt;
    return std::pair(offset, length);
}

std::optional<std::vector<uint8_t>> tile_chain(std::span<const std::byte> payload) {
    auto rgba = decode_tile_png(payload);
    if (!rgba) return std::nullopt;
    return build_tile_mip_chain(*rgba);
}

// The count and index of the embedded archive, read once. Never destroyed: the loader thread may
// still read it while the process exits.
const std::vector<std::byte>& embedded_tile_index() {
    static const std::vector<std::byte>* index = new std::vector<std::byte>([] {
        const uint64_t size = embedded_legion_tiles_size();
        auto head = embedded_legion_tiles_range(0, std::min<uint64_t>(8, size));
        if (!head || head->size() < 8) return std::vector<std::byte>();
        uint32_t count;
        std::memcpy(&count, head->data() + 4, 4);
        return embedded_legion_tiles_range(0, std::min<uint64_t>(8 + uint64_t(8) * count, size))
            .value_or(std::vector<std::byte>());
    }());
    return *index;
}

}  // namespace

std::optional<std::vector<uint8_t>> read_legion_tile_from(std::span<const std::byte> archive, uint32_t tile) {
    const auto place = locate_tile(archive, archive.size(), tile);
    if (!place) return std::nullopt;
    return tile_chain(archive.subspan(place->first, place->second));
}

std::optional<std::vector<uint8_t>> read_legion_tile(uint32_t tile) {
    const auto place = locate_tile(embedded_tile_index(), embedded_legion_tiles_size(), tile);
    if (!place) return std::nullopt;
    const auto payload = embedded_legion_tiles_range(place->first, place->second);
    if (!payload) return std::nullopt;
    return tile_chain(*payload);
}

struct LegionTileState::Shared {
    Reader reader;
    std::mutex mutex;
    std::optional<base::Sender<Request>> sender;
    std::optional<JoinHandle<void>> loader;
    std::vector<uint16_t> slot_of_tile;
    std::array<TileSlot, legion_tile_slots> slots{};
    std::array<uint64_t, legion_tile_slots> last_used{};
    std::array<bool, legion_tile_slots> pending{};
    std::deque<ReadyTile> ready;
    uint64_t frame = 4;
    uint64_t loads = 0;
};

namespace {

void legion_tile_loader(const std::shared_ptr<LegionTileState::Shared>& shared, base::Receiver<Request> rx);

}  // namespace

LegionTileState::LegionTileState(Reader reader) : shared_(std::make_shared<Shared>()) {
    shared_->reader = std::move(reader);
}

LegionTileState::~LegionTileState() {
    std::optional<JoinHandle<void>> loader;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->sender.reset();  // closes the channel: the loader drains it and ends
        loader = std::move(shared_->loader);
    }
    if (loader) (void)loader->join();
}

TileAnswer LegionTileState::slot(uint32_t t) {
    Shared& s = *shared_;
    std::lock_guard lock(s.mutex);
    if (s.slot_of_tile.size() < size_t(t) + 1) s.slot_of_tile.resize(size_t(t) + 1, not_resident);
    if (const uint16_t r = s.slot_of_tile[t]; r != not_resident) {
        s.last_used[r] = s.frame;
        return {true, legion_tile_first_code + r};
    }
    for (const auto& slot : s.slots)
        if (slot.occupied && slot.tile == t) return {};
    int chosen = -1;
    for (uint32_t i = 0; i < legion_tile_slots; ++i) {
        if (!s.slots[i].occupied) {
            chosen = int(i);
            break;
        }
    }
    if (chosen < 0) {
        for (uint32_t i = 0; i < legion_tile_slots; ++i) {
            if (s.pending[i] || !(s.last_used[i] + 3 < s.frame)) continue;
            if (chosen < 0 || s.last_used[i] < s.last_used[size_t(chosen)]) chosen = int(i);
        }
    }
    if (chosen < 0) return {};
    const auto c = size_t(chosen);
    if (s.slots[c].occupied) s.slot_of_tile[s.slots[c].tile] = not_resident;
    s.slots[c] = {1, t};
    s.pending[c] = true;
    s.last_used[c] = s.frame;
    if (!s.sender) {
        auto channel = base::unbounded<Request>();
        auto thread = spawn_named("legion-tiles", [shared = shared_, rx = std::move(channel.rx)]() mutable {
            legion_tile_loader(shared, std::move(rx));
        });
        if (!thread) panic("legion tile thread: " + thread.error().chain());
        s.sender.emplace(std::move(channel.tx));
        s.loader.emplace(std::move(*thread));
    }
    (void)s.sender->send(Request{uint32_t(c), t});
    return {};
}

std::vector<ReadyTile> LegionTileState::take_ready(size_t max) {
    std::lock_guard lock(shared_->mutex);
    shared_->frame += 1;
    std::vector<ReadyTile> out;
    while (out.size() < max && !shared_->ready.empty()) {
        out.push_back(std::move(shared_->ready.front()));
        shared_->ready.pop_front();
    }
    return out;
}

void LegionTileState::commit(uint32_t slot, uint32_t tile) {
    Shared& s = *shared_;
    std::lock_guard lock(s.mutex);
    if (slot >= legion_tile_slots) panic("legion tile slot " + std::to_string(slot) + " out of range");
    s.pending[slot] = false;
    if (s.slots[slot].occupied && s.slots[slot].tile == tile) {
        if (s.slot_of_tile.size() < size_t(tile) + 1) s.slot_of_tile.resize(size_t(tile) + 1, not_resident);
        s.slot_of_tile[tile] = uint16_t(slot);
        s.loads += 1;
    }
}

TileStats LegionTileState::stats() {
    std::lock_guard lock(shared_->mutex);
    TileStats st;
    st.resident = uint32_t(std::count_if(shared_->slot_of_tile.begin(), shared_->slot_of_tile.end(),
                                         [](uint16_t v) { return v != not_resident; }));
    st.loads = shared_->loads;
    return st;
}

size_t LegionTileState::ready_count() {
    std::lock_guard lock(shared_->mutex);
    return shared_->ready.size();
}

size_t LegionTileState::table_size() {
    std::lock_guard lock(shared_->mutex);
    return shared_->slot_of_tile.size();
}

namespace {

void legion_tile_loader(const std::shared_ptr<LegionTileState::Shared>& shared, base::Receiver<Request> rx) {
    while (auto request = rx.recv()) {
        auto chain = shared->reader(request->tile);
        if (!chain) chain.emplace(legion_tile_chain_bytes, uint8_t{0x80});
        std::lock_guard lock(shared->mutex);
        shared->ready.push_back(ReadyTile{std::move(*chain), request->slot, request->tile});
    }
}

// The process-wide state lives until the process ends, with its loader thread.
LegionTileState& process_tiles() {
    static LegionTileState* state = new LegionTileState([](uint32_t t) { return read_legion_tile(t); });
    return *state;
}

}  // namespace

TileAnswer legion_tile_slot(uint32_t tile) {
    return process_tiles().slot(tile);
}
std::vector<ReadyTile> take_ready_legion_tiles(size_t max) {
    return process_tiles().take_ready(max);
}
void commit_legion_tile(uint32_t slot, uint32_t tile) {
    process_tiles().commit(slot, tile);
}
TileStats legion_tile_stats() {
    return process_tiles().stats();
}

}  // namespace mf::models
