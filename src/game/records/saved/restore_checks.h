#pragma once
// The checks a saved list passes on its way back into a live game: a broken entry is dropped, and
// the entries kept are re-indexed so that references into the list (a berth, a seat) follow them.
#include <cmath>
#include <cstddef>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

namespace mf::game {

inline bool finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Where each saved entry went: its index in the kept list, or none when it was dropped.
using KeptIndex = std::vector<std::optional<size_t>>;

// The entries of `saved` that `usable` accepts, in order, with `index` telling where each went.
template <class T, class Usable>
std::vector<T> keep_usable(const std::vector<T>& saved, Usable usable, KeptIndex& index) {
    std::vector<T> out;
    index.assign(saved.size(), std::nullopt);
    for (size_t i = 0; i < saved.size(); ++i) {
        if (!usable(saved[i])) continue;
        index[i] = out.size();
        out.push_back(saved[i]);
    }
    return out;
}

// A vessel is kept only at a finite place with a finite heading, as boats are.
template <class T>
bool placed_and_headed(const T& v) {
    return finite(v.position) && std::isfinite(v.yaw);
}

}  // namespace mf::game
