// Fuzz target of a world's thumbnail: any bytes as "wilderness-<key>.png", read as the worlds
// screen reads it (read_world_thumbnail: its file size and stated pixel caps, then the PNG or
// WebP decoder). A decoded picture must be as large as it says.
#include <cstdint>

#include "fuzz_support.h"
#include "ui/pictures/menu_art.h"

namespace {

using mf::fuzz::broken;

constexpr const char* kName = "thumbnail";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mf::fuzz::quiet_log();
    static const mf::fuzz::Scratch scratch(kName);
    scratch.clear();
    scratch.put("wilderness-1.png", mf::fuzz::text_of(data, size));
    const auto image = mf::ui::read_world_thumbnail(scratch.folder() / "wilderness-1.png");
    if (!image) return 0;
    if (uint64_t(image->width) * image->height > mf::ui::kMaxThumbnailPixels)
        broken(kName, "a thumbnail past the pixel cap decoded");
    if (image->pixels.size() != size_t(image->width) * image->height * 4)
        broken(kName, "a thumbnail's pixels do not fill it");
    return 0;
}
