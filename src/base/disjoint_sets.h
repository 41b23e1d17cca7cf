#pragma once
// Elements that join into sets: each set is named by its root, found with path halving. Joining
// a and b makes b's root the root of a's, so the roots are the same whatever the order of finds.
#include <cstddef>
#include <numeric>
#include <vector>

namespace mf::base {

class DisjointSets {
public:
    explicit DisjointSets(size_t count) : parent_(count) { std::iota(parent_.begin(), parent_.end(), size_t{0}); }

    size_t size() const { return parent_.size(); }

    size_t root(size_t k) {
        while (parent_[k] != k)
            k = parent_[k] = parent_[parent_[k]];
        return k;
    }

    void join(size_t a, size_t b) { parent_[root(a)] = root(b); }

private:
    std::vector<size_t> parent_;
};

}  // namespace mf::base
