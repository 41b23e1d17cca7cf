#pragma once
// The weighted choice of the generators: the entries' weights laid end to end in order, and the
// entry a point falls in.
#include <cstddef>
#include <optional>

namespace mf::base {

// The index of the first entry whose weight exceeds what is left of r once the weights before it
// are taken off; none when r reaches past them all (a float point can, by rounding). r is meant
// to lie in [0, the weights' total); the caller draws it and chooses what none stands for. Each
// step compares and subtracts in the types of r and of the weight, as a loop written out would.
template <class Range, class T, class WeightOf>
constexpr std::optional<std::size_t> weighted_index(const Range& entries, T r, WeightOf weight_of) {
    std::size_t i = 0;
    for (const auto& e : entries) {
        const auto w = weight_of(e);
        if (w > r) return i;
        r -= w;
        ++i;
    }
    return std::nullopt;
}

}  // namespace mf::base
