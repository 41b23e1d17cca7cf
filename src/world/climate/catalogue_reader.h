#pragma once
// Reading of the embedded catalogues: a JSON array of records, each read by the strict reader,
// with the failing record's position put before the reader's error; and the name-to-weight maps
// of the decoration catalogues, read from JSON objects.
#include <fmt/format.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"

namespace mf::world {

// Name → weight, iterated in the byte order of the names. In the document it is a JSON object
// whose values are unsigned 32-bit integers; a name given twice keeps its later value.
struct WeightMap {
    std::map<std::string, uint32_t, std::less<>> entries;
    bool operator==(const WeightMap&) const = default;
};

// The records of a catalogue document, or the first error: "record N: " and the reader's text
// with its line and column. Nothing of a failed document is returned.
template <class T>
Result<std::vector<T>> read_catalogue_records(std::string_view text) {
    base::json::TextReader r(text);
    std::vector<T> out;
    const int c = r.peek_ws();
    if (c != '[') {
        if (c < 0) {
            r.eof_value();
        } else {
            r.invalid_type("a sequence");
        }
        return fail(r.error());
    }
    if (!r.enter()) return fail(r.error());
    bool ok = true;
    bool record_failed = false;
    bool first = true;
    while (ok) {
        bool has = false;
        if (!r.seq_next(first, has)) {
            ok = false;
            break;
        }
        if (!has) break;
        T v{};
        if (!base::json::read(r, v)) {
            ok = false;
            record_failed = true;
            break;
        }
        out.push_back(std::move(v));
    }
    r.leave();
    if (!r.end_seq(ok) || !r.finish()) {
        const Error e = r.error();
        if (record_failed) return fail(fmt::format("record {}: {}", out.size(), e.message()));
        return fail(e);
    }
    return out;
}

}  // namespace mf::world

namespace mf::base::json {

template <>
struct Codec<world::WeightMap> {
    static void write(Writer& w, const world::WeightMap& m) {
        w.begin_object();
        for (const auto& [k, v] : m.entries) {
            w.key(k);
            w.u64(v);
        }
        w.end_object();
    }
    static Value to_value(const world::WeightMap& m) {
        Value::Object o;
        for (const auto& [k, v] : m.entries)
            o.emplace(k, Value(v));
        return o;
    }
    static bool read(TextReader& r, world::WeightMap& out) {
        return read_map_entries(r, [&](std::string name) {
            uint32_t weight = 0;
            if (!Codec<uint32_t>::read(r, weight)) return false;
            out.entries.insert_or_assign(std::move(name), weight);
            return true;
        });
    }
    static bool from_value(TreeReader& t, Value& v, world::WeightMap& out) {
        Value::Object* o = v.as_object();
        if (!o) return t.invalid_type(v, "a map");
        for (auto& [k, e] : *o) {
            uint32_t weight = 0;
            if (!Codec<uint32_t>::from_value(t, e, weight)) return false;
            out.entries.insert_or_assign(k, weight);
        }
        return true;
    }
};

}  // namespace mf::base::json
