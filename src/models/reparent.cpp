#include "models/reparent.h"

namespace mf::models {

void append_reparented_parts(std::span<const PosedPart> parts, const glm::mat4& parent,
                             std::vector<PosedPart>& out) {
    out.reserve(out.size() + parts.size());
    for (const PosedPart& p : parts) {
        PosedPart q = p;
        q.model = parent * p.model;
        out.push_back(q);
    }
}

}  // namespace mf::models
