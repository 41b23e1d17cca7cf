#include "models/held/arrow.h"

#include "models/held/tool_models.h"

namespace mf::models {

void push_arrow_instances(const glm::vec3& position, const glm::vec3& direction,
                          std::vector<PosedPart>& parts) {
    parts.push_back(arrow_model(position, direction));
}

}  // namespace mf::models
