#include "game/records/saved/remains.h"

#include "models/animated.h"
#include "models/creatures/legion.h"

namespace mf::game {

std::optional<size_t> rig_bone_count(std::string_view model) {
    for (const models::Model& m : models::animated_models())
        if (m.id == model) return m.bones.size();
    for (const models::Model& m : models::load_legion_archive().models)
        if (m.id == model) return m.bones.size();
    return std::nullopt;
}

}  // namespace mf::game
