#include "probe/figures/figures.h"

#include <set>
#include <string>

#include "base/panic.h"

namespace mf::probe {

using base::json::Value;

Result<Value> check_figure_complete(std::span<const models::PosedPart> parts, uint32_t surface,
                                    uint64_t minimum, const models::ShapeAtlas& atlas) {
    std::set<uint16_t> shapes;
    for (const models::PosedPart& p : parts)
        if (p.packed_material == surface && p.shape != 0) shapes.insert(p.shape);
    uint64_t triangles = 0;
    for (uint16_t s : shapes) {
        if (s > atlas.shapes.size())
            panic("figure part names shape " + std::to_string(s) + " outside the atlas");
        triangles += atlas.shapes[s - 1].index_count() / 3;
    }
    if (triangles < minimum)
        return fail("Incomplete Tripo figure on surface " + std::to_string(surface) + ": " +
                    std::to_string(triangles) + " triangles");
    Value::Object o;
    o.emplace("surface", Value(surface));
    o.emplace("triangles", Value(triangles));
    o.emplace("shapes", Value(uint64_t(shapes.size())));
    return Value(std::move(o));
}

Result<Value> check_figure_complete(std::span<const models::PosedPart> parts, uint32_t surface,
                                    uint64_t minimum) {
    return check_figure_complete(parts, surface, minimum, models::shape_atlas());
}

}  // namespace mf::probe
