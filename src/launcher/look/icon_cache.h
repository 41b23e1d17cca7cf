#pragma once
// Pictures the service names (news images, cosmetic icons) as textures of the interface, without
// ever blocking a frame: the first request queues a download, at most six "tovalin-icon" threads
// fetch and decode, and a later frame finds the texture. Downloaded bytes are kept in
// cache/icons of the brand data folder, so a picture whose id can name a file is fetched once per
// machine. Every failure leaves the id unavailable for the cache's life, silently.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/channel.h"
#include "launcher/look/widgets.h"
#include "ui/toolkit/context.h"

namespace mf::launcher {

inline constexpr size_t kMaxIconDownloads = 6;
inline constexpr size_t kMaxIconBytes = size_t{4} << 20;
// A decoded picture never takes more than this (a hostile header cannot make us allocate more).
inline constexpr uint64_t kMaxIconPixelsBytes = uint64_t{64} << 20;

struct IconPending {};
struct IconUnavailable {};
using IconState = std::variant<ui::Texture, IconPending, IconUnavailable>;

struct IconCache {
    IconCache();
    base::Receiver<std::pair<std::string, std::optional<DecodedImage>>> rx;
    base::Sender<std::pair<std::string, std::optional<DecodedImage>>> tx;
    std::deque<std::pair<std::string, std::string>> queue;  // (id, address), oldest first
    std::map<std::string, IconState, std::less<>> entries;
    size_t in_flight = 0;
};

// The texture of a loaded id; none while it is pending or unavailable. A new id with an address is
// queued, one without is unavailable at once. No I/O.
std::optional<ui::Texture> request_icon(IconCache& cache, std::string_view id, std::string_view address);
// The same; the texture's id and pixel size for drawing.
std::optional<ui::Texture> icon_texture(IconCache& cache, std::string_view id, std::string_view address);

// Once per frame: the finished downloads become textures ("tovalin.icon." + id) or unavailable,
// then downloads start while fewer than six run.
void pump_icons(IconCache& cache, ui::UiContext& ctx);

// Whether an id may name a file in the disk cache: not empty, ASCII letters, digits, "-", "_".
bool icon_id_cacheable(std::string_view id);
// The disk copy when there is one, else a download (https on the service's own host, or a path on
// the service), at most 4 MiB kept, written to the disk cache when the id allows. None on failure.
std::optional<std::vector<uint8_t>> fetch_icon_bytes(std::string_view id, std::string_view address);
// PNG or WebP (by their signatures) as straight RGBA; none for anything else, a decoder failure
// or a picture over the size cap.
std::optional<DecodedImage> decode_icon_image(std::span<const uint8_t> bytes);

}  // namespace mf::launcher
