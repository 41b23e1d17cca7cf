#include "gpu/model_cut.h"

#include <algorithm>

#include "gpu/texture.h"

namespace mf::gpu {

void ShapeCut::add(const ModelVertex& v) {
    if (vertex_marks(v.normal[3]) != ShapeMarks::TreePage) return;
    const auto page = uint32_t(v.normal[3]);
    pages[page / 64] |= uint64_t{1} << (page % 64);
}

std::vector<bool> opaque_layers(const PageArray& pages) {
    uint32_t layers = 0;
    for (const VkBufferImageCopy& r : pages.regions)
        layers = std::max(layers, r.imageSubresource.baseArrayLayer + r.imageSubresource.layerCount);
    std::vector<bool> opaque(layers, true);
    for (const VkBufferImageCopy& r : pages.regions) {
        const uint64_t texels = uint64_t(r.imageExtent.width) * r.imageExtent.height * r.imageExtent.depth *
                                r.imageSubresource.layerCount;
        const uint64_t end = r.bufferOffset + texels * 4;
        bool full = end <= pages.bytes.size();
        for (uint64_t at = r.bufferOffset + 3; full && at < end; at += 4)
            full = pages.bytes[at] == 255;
        for (uint32_t k = 0; k < r.imageSubresource.layerCount; ++k)
            if (!full) opaque[r.imageSubresource.baseArrayLayer + k] = false;
    }
    return opaque;
}

std::vector<uint8_t> uncut_shapes(std::span<const ShapeMarks> marks, std::span<const ShapeCut> cuts,
                                  const std::vector<bool>& opaque) {
    std::vector<uint8_t> uncut(std::min(marks.size(), cuts.size()), 0);
    for (size_t n = 0; n < uncut.size(); ++n) {
        if (marks[n] != ShapeMarks::TreePage) continue;
        bool all = true;
        for (uint32_t page = 1; page < 128 && all; ++page)
            if ((cuts[n].pages[page / 64] >> (page % 64)) & 1u)
                all = page <= opaque.size() && opaque[page - 1];
        uncut[n] = all;
    }
    return uncut;
}

}  // namespace mf::gpu
