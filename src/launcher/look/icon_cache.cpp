#include "launcher/look/icon_cache.h"

#include <webp/decode.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "base/files.h"
#include "base/thread.h"
#include "launcher/service/service.h"
#include "launcher/service/session.h"

namespace mf::launcher {
namespace {

using IconReply = std::pair<std::string, std::optional<DecodedImage>>;

void premultiply(std::vector<uint8_t>& rgba) {
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const unsigned a = rgba[i + 3];
        for (size_t k = 0; k < 3; ++k)
            rgba[i + k] = uint8_t((rgba[i + k] * a + 127) / 255);
    }
}

// The icon's address as something we may fetch: a path on the service, or https on its host.
std::optional<std::string> icon_url(std::string_view address) {
    if (address.starts_with("/")) return api_base() + std::string(address);
    if (!address.starts_with("https://")) return std::nullopt;
    const std::string url(address);
    const auto host = address_host(url);
    if (!host || *host != address_host(api_base())) return std::nullopt;
    return url;
}

void write_cache_file(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return;
    (void)base::write_file_atomic(path, base::raw_bytes(bytes), false);
}

void download_thread(base::Sender<IconReply> tx, std::string id, std::string address) {
    std::optional<DecodedImage> image;
    if (auto bytes = fetch_icon_bytes(id, address)) image = decode_icon_image(*bytes);
    (void)tx.send({std::move(id), std::move(image)});
}

}  // namespace

IconCache::IconCache() {
    auto channel = base::unbounded<IconReply>();
    rx = std::move(channel.rx);
    tx = std::move(channel.tx);
}

std::optional<ui::Texture> request_icon(IconCache& cache, std::string_view id, std::string_view address) {
    if (auto it = cache.entries.find(id); it != cache.entries.end()) {
        if (const auto* t = std::get_if<ui::Texture>(&it->second)) return *t;
        return std::nullopt;
    }
    if (address.empty()) {
        cache.entries.emplace(std::string(id), IconUnavailable{});
        return std::nullopt;
    }
    cache.entries.emplace(std::string(id), IconPending{});
    cache.queue.emplace_back(std::string(id), std::string(address));
    return std::nullopt;
}

std::optional<ui::Texture> icon_texture(IconCache& cache, std::string_view id, std::string_view address) {
    auto t = request_icon(cache, id, address);
    if (t && (t->width == 0 || t->height == 0)) return std::nullopt;
    return t;
}

void pump_icons(IconCache& cache, ui::UiContext& ctx) {
    for (;;) {
        auto got = cache.rx.try_recv();
        if (!got) break;
        auto& [id, image] = *got;
        if (cache.in_flight > 0) --cache.in_flight;
        IconState state = IconUnavailable{};
        if (image) {
            premultiply(image->rgba);
            if (const ui::Texture t =
                    ctx.upload("tovalin.icon." + id, image->width, image->height, image->rgba))
                state = t;
        }
        cache.entries[id] = state;
    }
    while (cache.in_flight < kMaxIconDownloads && !cache.queue.empty()) {
        auto [id, address] = std::move(cache.queue.front());
        cache.queue.pop_front();
        ++cache.in_flight;
        auto thread = spawn_named(
            "tovalin-icon", [tx = cache.tx, id = std::move(id), address = std::move(address)]() mutable {
                download_thread(std::move(tx), std::move(id), std::move(address));
            });
        if (thread)
            thread->detach();
        else
            --cache.in_flight;  // the entry stays pending
    }
}

bool icon_id_cacheable(std::string_view id) {
    return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_';
    });
}

std::optional<std::vector<uint8_t>> fetch_icon_bytes(std::string_view id, std::string_view address) {
    const std::string extension = address.ends_with(".png") ? "png" : "webp";
    std::optional<std::filesystem::path> file;
    if (icon_id_cacheable(id)) {
        if (auto dir = brand_data_dir()) {
            file = *dir / "cache" / "icons" / (std::string(id) + "." + extension);
            if (auto kept = base::read_file_bytes(*file, kMaxIconBytes)) return kept;
        }
    }
    const auto url = icon_url(address);
    if (!url) return std::nullopt;
    Exchange ex;
    ex.url = *url;
    ex.accept_json = false;
    ex.max_body = kMaxIconBytes;
    auto reply = service_exchange(ex);
    if (!reply || reply->status >= 400) return std::nullopt;
    std::vector<uint8_t> bytes(reply->body.begin(), reply->body.end());
    if (file) write_cache_file(*file, bytes);
    return bytes;
}

std::optional<DecodedImage> decode_icon_image(std::span<const uint8_t> bytes) {
    if (bytes.size() >= 4 && bytes[0] == 0x89 && std::memcmp(bytes.data() + 1, "PNG", 3) == 0)
        return decode_png_rgba(std::as_bytes(bytes));
    if (bytes.size() >= 13 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
        std::memcmp(bytes.data() + 8, "WEBP", 4) == 0) {
        WebPBitstreamFeatures features;
        if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) return std::nullopt;
        if (features.width <= 0 || features.height <= 0) return std::nullopt;
        const uint64_t size = uint64_t(features.width) * uint64_t(features.height) * 4;
        if (size > kMaxIconPixelsBytes) return std::nullopt;
        DecodedImage out;
        out.width = uint32_t(features.width);
        out.height = uint32_t(features.height);
        out.rgba.resize(size_t(size));
        // Decoded straight to RGBA: a picture without alpha comes out opaque.
        if (!WebPDecodeRGBAInto(bytes.data(), bytes.size(), out.rgba.data(), out.rgba.size(),
                                features.width * 4))
            return std::nullopt;
        return out;
    }
    return std::nullopt;
}

}  // namespace mf::launcher
