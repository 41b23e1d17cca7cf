#include "ui/pictures/menu_art.h"

#include <png.h>
#include <webp/decode.h>

#include <cstring>

#include "base/files.h"
#include "embedded/menu_bg_play.h"
#include "embedded/menu_card_multi.h"
#include "embedded/menu_card_solo.h"
#include "embedded/menu_header_create.h"
#include "embedded/menu_loading_ranger.h"
#include "embedded/menu_mode_dreamer.h"
#include "embedded/menu_mode_survival.h"
#include "embedded/menu_opt_hell.h"
#include "embedded/menu_opt_space.h"
#include "embedded/menu_type_default.h"
#include "embedded/menu_type_flat.h"
#include "embedded/menu_type_islands.h"

namespace mf::ui {
namespace {

constexpr uint64_t kMaxSide = 16384;

// Whether a picture of the stated size may be decoded at all.
bool size_allowed(uint64_t width, uint64_t height, uint64_t max_pixels) {
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= max_pixels;
}

std::optional<RgbaImage> decode_png(std::span<const std::byte> bytes, uint64_t max_pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
    if (!size_allowed(image.width, image.height, max_pixels)) {
        png_image_free(&image);
        return std::nullopt;
    }
    image.format = PNG_FORMAT_RGBA;
    RgbaImage out{image.width, image.height, std::vector<uint8_t>(PNG_IMAGE_SIZE(image))};
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    premultiply(out.pixels);
    return out;
}

RgbaImage fallback_image() {
    return {1, 1, {11, 18, 64, 255}};
}

Texture upload_image(UiContext& ctx, std::string_view name, const RgbaImage& image) {
    return ctx.upload(name, image.width, image.height, image.pixels);
}

}  // namespace

void premultiply(std::span<uint8_t> px) {
    for (size_t i = 0; i + 3 < px.size(); i += 4) {
        const uint32_t a = px[i + 3];
        for (int c = 0; c < 3; ++c)
            px[i + c] = uint8_t((px[i + c] * a + 127) / 255);
    }
}

Texture MenuArt::tile(std::string_view name) const {
    for (const auto& [n, t] : tiles)
        if (n == name) return t;
    return {};
}

std::optional<RgbaImage> decode_menu_image(std::span<const std::byte> bytes, uint64_t max_pixels) {
    static constexpr unsigned char kPng[4] = {0x89, 0x50, 0x4E, 0x47};
    if (bytes.size() > 3 && std::memcmp(bytes.data(), kPng, 4) == 0) return decode_png(bytes, max_pixels);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data, bytes.size(), &features) != VP8_STATUS_OK) return std::nullopt;
    if (features.width <= 0 || features.height <= 0 ||
        !size_allowed(uint64_t(features.width), uint64_t(features.height), max_pixels))
        return std::nullopt;
    const uint64_t channels = features.has_alpha ? 4 : 3;
    const uint64_t size = uint64_t(features.width) * uint64_t(features.height) * channels;
    std::vector<uint8_t> buffer(size, 0);
    const int stride = int(features.width * channels);
    const bool ok =
        features.has_alpha
            ? WebPDecodeRGBAInto(data, bytes.size(), buffer.data(), buffer.size(), stride) != nullptr
            : WebPDecodeRGBInto(data, bytes.size(), buffer.data(), buffer.size(), stride) != nullptr;
    if (!ok) return std::nullopt;
    RgbaImage out{uint32_t(features.width), uint32_t(features.height), {}};
    if (features.has_alpha) {
        out.pixels = std::move(buffer);
        premultiply(out.pixels);
    } else {
        out.pixels.resize(size / 3 * 4);
        for (size_t i = 0, j = 0; i < size; i += 3, j += 4) {
            out.pixels[j] = buffer[i];
            out.pixels[j + 1] = buffer[i + 1];
            out.pixels[j + 2] = buffer[i + 2];
            out.pixels[j + 3] = 255;
        }
    }
    return out;
}

std::optional<RgbaImage> read_world_thumbnail(const std::filesystem::path& path) {
    auto text = base::read_file_text(path, kMaxThumbnailBytes);
    if (!text || !*text) return std::nullopt;
    return decode_menu_image(std::as_bytes(std::span(**text)), kMaxThumbnailPixels);
}

Texture load_menu_texture(UiContext& ctx, std::string_view name, std::span<const std::byte> bytes) {
    const auto decoded = decode_menu_image(bytes);
    return upload_image(ctx, "tovalin-" + std::string(name), decoded ? *decoded : fallback_image());
}

std::shared_ptr<MenuArt> menu_art(UiContext& ctx) {
    const Id id = make_id("tovalin.menu.art");
    if (auto art = temp_get<MenuArt>(ctx, id)) return art;
    auto art = std::make_shared<MenuArt>();
    art->bg_play = load_menu_texture(ctx, "bg_play", embedded::menu_bg_play());
    art->card_solo = load_menu_texture(ctx, "card_solo", embedded::menu_card_solo());
    art->card_multi = load_menu_texture(ctx, "card_multi", embedded::menu_card_multi());
    art->header_create = load_menu_texture(ctx, "header_create", embedded::menu_header_create());
    const NamedImage tiles[] = {
        {"type_default", embedded::menu_type_default()}, {"type_flat", embedded::menu_type_flat()},
        {"type_islands", embedded::menu_type_islands()}, {"opt_hell", embedded::menu_opt_hell()},
        {"opt_space", embedded::menu_opt_space()},       {"mode_survival", embedded::menu_mode_survival()},
        {"mode_dreamer", embedded::menu_mode_dreamer()},
    };
    art->tiles = load_named_textures(ctx, tiles);
    temp_set(ctx, id, art);
    return art;
}

std::vector<std::pair<std::string, Texture>> load_named_textures(UiContext& ctx,
                                                                 std::span<const NamedImage> images) {
    std::vector<std::pair<std::string, Texture>> out;
    out.reserve(images.size());
    for (const auto& [name, bytes] : images)
        out.emplace_back(std::string(name), load_menu_texture(ctx, name, bytes));
    return out;
}

Texture loading_ranger(UiContext& ctx) {
    const Id id = make_id("tovalin.loading.ranger");
    if (auto t = temp_get<Texture>(ctx, id)) return *t;
    const auto decoded = decode_menu_image(embedded::menu_loading_ranger());
    auto t = std::make_shared<Texture>(
        upload_image(ctx, "tovalin-loading-ranger", decoded ? *decoded : fallback_image()));
    temp_set(ctx, id, t);
    return *t;
}

}  // namespace mf::ui
