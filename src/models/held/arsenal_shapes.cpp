#include "models/held/arsenal_shapes.h"

namespace mf::models {

ArsenalShapeMap arsenal_shape_map(std::span<const Model> models) {
    constexpr std::string_view prefix = "arsenal-";
    ArsenalShapeMap map;
    for (const Model& m : models) {
        if (!m.id.starts_with(prefix)) continue;
        for (size_t b = 0; b < m.bones.size(); ++b)
            if (const auto shape = bone_shape_id(m, b))
                map.try_emplace(m.bones[b].name, ArsenalShape{*shape, m.material});
    }
    return map;
}

const ArsenalShapeMap& arsenal_shapes() {
    static const ArsenalShapeMap map = arsenal_shape_map(animated_models());
    return map;
}

std::optional<ArsenalShape> arsenal_shape(std::string_view id) {
    const ArsenalShapeMap& map = arsenal_shapes();
    const auto it = map.find(absl::string_view(id.data(), id.size()));
    if (it == map.end()) return std::nullopt;
    return it->second;
}

}  // namespace mf::models
