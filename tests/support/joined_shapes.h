#pragma once
// Test shapes made of pieces: each piece's vertices after the ones before, its indices renumbered
// to match, so that the pieces share no vertex.
#include <cstdint>
#include <initializer_list>

#include "models/shapes.h"

namespace mf::test {

inline models::OrganicShape joined_shapes(std::initializer_list<models::OrganicShape> pieces) {
    models::OrganicShape a;
    for (const models::OrganicShape& b : pieces) {
        const auto base = uint32_t(a.vertices.size());
        a.vertices.insert(a.vertices.end(), b.vertices.begin(), b.vertices.end());
        for (const uint32_t k : b.indices)
            a.indices.push_back(base + k);
    }
    return a;
}

}  // namespace mf::test
