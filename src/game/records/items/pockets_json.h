#pragma once
// The saved forms of Stack, Pockets and Storage: objects with their keys in saved order (an
// empty cell is null; "reserve" is left out when empty), and also accepted as arrays of the
// values in that order. Include this where records holding them are written or read.
#include "base/json.h"
#include "game/records/items/pockets.h"

namespace mf::base::json {

template <>
struct Codec<mf::game::Stack> {
    static void write(Writer& w, const mf::game::Stack& v);
    static Value to_value(const mf::game::Stack& v);
    static bool read(TextReader& r, mf::game::Stack& out);
    static bool from_value(TreeReader& t, Value& v, mf::game::Stack& out);
};

template <>
struct Codec<mf::game::Pockets> {
    static void write(Writer& w, const mf::game::Pockets& v);
    static Value to_value(const mf::game::Pockets& v);
    static bool read(TextReader& r, mf::game::Pockets& out);
    static bool from_value(TreeReader& t, Value& v, mf::game::Pockets& out);
};

template <>
struct Codec<mf::game::Storage> {
    static void write(Writer& w, const mf::game::Storage& v);
    static Value to_value(const mf::game::Storage& v);
    static bool read(TextReader& r, mf::game::Storage& out);
    static bool from_value(TreeReader& t, Value& v, mf::game::Storage& out);
};

}  // namespace mf::base::json
