#pragma once
// List-building steps the ship hull and the creature tables run while they prepare their data:
// one pass over the input, a new list the caller owns. Templates, so that this room needs none of
// the callers' records.
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace mf::game {

// The samples whose `bottom` lies strictly below `level`, in input order (a NaN on either side
// keeps none); nothing is allocated until the first sample passes.
template <class Sample>
std::vector<std::reference_wrapper<const Sample>> samples_below_level(std::span<const Sample> samples,
                                                                      float level) {
    std::vector<std::reference_wrapper<const Sample>> out;
    for (const Sample& s : samples)
        if (level > s.bottom) out.push_back(std::cref(s));
    return out;
}

// One rig clip table per kind, `build(kind)` moved into slot i for the i-th kind; room for all of
// them taken at once.
template <class Build>
auto rig_clip_tables_for_kinds(std::span<const uint16_t> kinds, Build&& build) {
    std::vector<decltype(build(uint16_t{}))> out;
    out.reserve(kinds.size());
    for (const uint16_t k : kinds)
        out.push_back(build(k));
    return out;
}

// One species record per archive row, in row order, from `convert(row)`; room for all of them
// taken at once.
template <class Row, class Convert>
auto collect_species_records(std::span<const Row> rows, Convert&& convert) {
    std::vector<decltype(convert(std::declval<const Row&>()))> out;
    out.reserve(rows.size());
    for (const Row& row : rows)
        out.push_back(convert(row));
    return out;
}

}  // namespace mf::game
