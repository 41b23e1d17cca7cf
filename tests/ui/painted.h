#pragma once
// Comparing what two frames painted: whether one set of vertices appears among another's.
#include <algorithm>
#include <cmath>
#include <vector>

#include "gpu/screen/ui_painter.h"

namespace mf::ui {

// Every vertex of `part` painted at the same place, in the same colour, among `all`.
inline bool painted_within(const std::vector<gpu::UiVertex>& part, const std::vector<gpu::UiVertex>& all) {
    for (const gpu::UiVertex& p : part)
        if (std::none_of(all.begin(), all.end(), [&](const gpu::UiVertex& a) {
                return a.rgba == p.rgba && std::fabs(a.x - p.x) < 0.01f && std::fabs(a.y - p.y) < 0.01f;
            }))
            return false;
    return !part.empty();
}

}  // namespace mf::ui
