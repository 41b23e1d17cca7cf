#include "game/ships/sailing/ship_layout.h"

#include <algorithm>
#include <cmath>

#include "base/documents.h"
#include "base/json.h"
#include "base/log.h"
#include "embedded/rowboat_layout.h"
#include "embedded/ship_layout_cog.h"
#include "embedded/ship_layout_galleon.h"
#include "embedded/ship_layout_sloop.h"
#include "embedded/ship_part_sizes.h"
#include "models/animated.h"

namespace mf::game {
namespace {

struct LayoutAlt {
    std::string model;
    std::array<float, 16> m{};
};
constexpr auto json_record(base::json::Tag<LayoutAlt>) {
    namespace j = base::json;
    return j::record<LayoutAlt>("LayoutAlt", j::field<&LayoutAlt::model>("model"),
                                j::field<&LayoutAlt::m>("m"));
}

struct LayoutEntry {
    std::string family;
    std::vector<LayoutAlt> alts;
    float pivot = 0.0f;
    int32_t sail = -1;
    bool debris = true;
    std::optional<std::string> attach;
};
constexpr auto json_record(base::json::Tag<LayoutEntry>) {
    namespace j = base::json;
    return j::record<LayoutEntry>("LayoutEntry", j::field<&LayoutEntry::family>("family"),
                                  j::field<&LayoutEntry::alts>("alts"),
                                  j::field<&LayoutEntry::pivot>("pivot").or_default(),
                                  j::field<&LayoutEntry::sail>("sail").or_default(),
                                  j::field<&LayoutEntry::debris>("debris").or_default(),
                                  j::field<&LayoutEntry::attach>("attach").omit_when_none());
}

struct LayoutFile {
    std::vector<LayoutEntry> parts;
};
constexpr auto json_record(base::json::Tag<LayoutFile>) {
    namespace j = base::json;
    return j::record<LayoutFile>("LayoutFile", j::field<&LayoutFile::parts>("parts"));
}

std::optional<size_t> model_index(std::span<const models::Model> models, std::string_view id) {
    for (size_t i = 0; i < models.size(); ++i)
        if (models[i].id == id) return i;
    return std::nullopt;
}

}  // namespace

bool is_fixed_part_family(std::string_view family) {
    for (std::string_view f : {"masts", "spars", "stays", "sails", "shrouds", "rudders", "ladders",
                               "gunports", "crowsnest", "sternwindows"})
        if (family == f) return true;
    return false;
}

PartSizes read_part_sizes(std::string_view text) {
    auto doc = base::json::parse(text);
    PartSizes out;
    if (!doc || !doc->as_object()) return out;
    for (const auto& [key, value] : *doc->as_object()) {
        auto row = base::json::from_value<std::array<float, 3>>(value);
        if (!row) return {};
        out.emplace(key, *row);
    }
    return out;
}

ShipLayout load_ship_layout(std::string_view text, std::optional<std::string_view> hull_model,
                            std::span<const models::Model> models, const PartSizes& sizes) {
    auto file = base::json::from_text<LayoutFile>(text);
    if (!file) {
        base::log("ship layout unreadable: {}", file.error().message());
        return {};
    }
    // A family lives only while every one of its entries has a model to draw.
    std::map<std::string, bool, std::less<>> families;
    for (const LayoutEntry& e : file->parts) {
        if (e.family.empty()) continue;
        const bool ok = std::any_of(e.alts.begin(), e.alts.end(), [&](const LayoutAlt& a) {
            return model_index(models, a.model).has_value();
        });
        const auto [it, fresh] = families.try_emplace(e.family, ok);
        if (!fresh) it->second = it->second && ok;
    }
    // With the hull model found, a family also needs the hull's bone of its fitting.
    const models::Model* hull = nullptr;
    if (hull_model && !models.empty())
        if (const auto i = model_index(models, *hull_model)) hull = &models[*i];
    if (hull)
        for (auto& [family, live] : families) {
            if (family == "sails") continue;
            const std::string bone = "kit_" + family;
            live = live && std::any_of(hull->bones.begin(), hull->bones.end(),
                                       [&](const models::Bone& b) { return b.name == bone; });
        }
    ShipLayout out;
    for (const LayoutEntry& e : file->parts) {
        if (!e.family.empty() && !families.find(e.family)->second) continue;
        const LayoutAlt* chosen = nullptr;
        size_t index = 0;
        for (const LayoutAlt& a : e.alts)
            if (const auto i = model_index(models, a.model)) {
                chosen = &a;
                index = *i;
                break;
            }
        if (!chosen) continue;
        PartPlacement p;
        if (e.sail >= 0) p.sail = static_cast<uint32_t>(e.sail);
        if (const auto s = sizes.find(chosen->model); s != sizes.end()) p.size = s->second;
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                p.matrix[c][r] = chosen->m[static_cast<size_t>(4 * c + r)];
        p.family = e.family;
        p.attach = e.attach;
        p.model = index;
        p.pivot = e.pivot;
        p.debris = e.debris;
        out.parts.push_back(std::move(p));
    }
    for (const auto& [family, live] : families)
        (live ? out.live_families : out.dropped_families).push_back(family);
    if (hull) {
        for (const models::Bone& b : hull->bones) {
            bool hidden = false;
            for (const std::string& f : out.live_families)
                hidden = hidden || (f != "sails" && b.name == "kit_" + f) ||
                         (f == "sails" && b.name.size() >= 5 && b.name.starts_with("sails"));
            out.hidden_bones.push_back(hidden);
        }
    }
    size_t loose = 0;
    for (const PartPlacement& p : out.parts) {
        const float height = models[p.model].height;
        const bool is = p.debris && !p.sail && p.size && height <= 3.0f && !is_fixed_part_family(p.family) &&
                        loose < kMaxLooseParts;
        loose += is ? 1 : 0;
        out.loose.push_back(is);
    }
    for (size_t i = 0; i < out.parts.size(); ++i) {
        const PartPlacement& p = out.parts[i];
        out.drawn.parts.push_back(
            {static_cast<uint8_t>(p.sail ? 1 : 0), p.matrix, p.family, p.model, p.pivot});
        out.drawn.hidden.push_back(is_staved_family(p.family) || (i < out.loose.size() && out.loose[i]));
    }
    return out;
}

bool is_staved_family(std::string_view family) {
    if (models::is_rigging_bone(family)) return true;
    for (std::string_view f : {"nets", "sacks", "crates", "chests", "barrels", "anchors", "fishcrates"})
        if (family == f) return true;
    return false;
}

const PartSizes& load_ship_part_sizes() {
    static const PartSizes table = read_part_sizes(base::document_text(embedded::ship_part_sizes()));
    return table;
}

ShipLayout load_ship_layout(std::string_view text, std::optional<std::string_view> hull_model) {
    return load_ship_layout(text, hull_model, models::animated_models(), load_ship_part_sizes());
}

const std::array<ShipLayout, 3>& load_ship_part_layouts() {
    static const std::array<ShipLayout, 3> table = {
        load_ship_layout(base::document_text(embedded::ship_layout_sloop()), "ship-sloop"),
        load_ship_layout(base::document_text(embedded::ship_layout_cog()), "ship-cog"),
        load_ship_layout(base::document_text(embedded::ship_layout_galleon()), "ship-galleon"),
    };
    return table;
}

const ShipLayout& ship_layout(saved::ShipKind kind) {
    return load_ship_part_layouts().at(static_cast<size_t>(kind));
}

const ShipLayout& load_rowboat_layout() {
    static const ShipLayout layout =
        load_ship_layout(base::document_text(embedded::rowboat_layout()), std::nullopt);
    return layout;
}

}  // namespace mf::game
