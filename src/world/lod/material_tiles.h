#pragma once
// Mean linear colours of the material tile atlas image: square tiles whose edge is the image
// width, stacked from top to bottom. The far light statistics colour their triangles with them.
#include <filesystem>
#include <vector>

namespace mf::world {

struct TileColour {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
};

// One entry per whole tile of the 8-bit RGB or RGBA PNG at `path` (alpha skipped), each the mean
// of (byte / 255)^2.2 over its pixels. Empty when the file is missing, unreadable, corrupt or of
// another pixel format.
std::vector<TileColour> load_material_tiles(const std::filesystem::path& path);

// The atlas of the source tree ("assets/materials/tiles.png"), loaded once on first use; a failed
// load leaves the table empty for the rest of the process.
const std::vector<TileColour>& material_tiles();

}  // namespace mf::world
