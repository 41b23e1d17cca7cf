// Fuzz target of the launcher's picture decoder: any bytes as a news picture or a shop icon, as
// they come from the service or from the icon cache on disk (decode_icon_image: PNG or WebP by
// their signatures, under the size cap). A picture that decodes holds four bytes a pixel.
#include <cstdint>
#include <span>

#include "fuzz_support.h"
#include "launcher/look/icon_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mf::fuzz::quiet_log();
    const auto image = mf::launcher::decode_icon_image(std::span(data, size));
    if (!image) return 0;
    if (image->width == 0 || image->height == 0)
        mf::fuzz::broken("icon_images", "a picture decodes with no pixels");
    if (image->rgba.size() != uint64_t{image->width} * image->height * 4)
        mf::fuzz::broken("icon_images", "a picture's pixels do not fill its size");
    return 0;
}
