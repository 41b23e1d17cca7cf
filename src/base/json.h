#pragma once
// JSON for saves, settings and catalogues: a pretty (two-space) and a compact writer that write
// straight into their output, a strict reader that reads bytes straight into typed values with
// line/column errors, and a value tree.
//
// A record is declared once, beside its type, by a constexpr `json_record` found by ADL. Fields
// are listed in saved order; a field is required unless marked, and an optional field reads as
// none when its key is absent:
//
//     struct Stack {
//         Item item{};
//         uint16_t amount = 1;
//         std::optional<Item> origin;
//     };
//     constexpr auto json_record(mf::base::json::Tag<Stack>) {
//         namespace j = mf::base::json;
//         return j::record<Stack>("Stack",  // the type name in messages: "struct Stack"
//             j::field<&Stack::item>("item"),
//             j::field<&Stack::amount>("amount").or_default(),  // absent: the member initializer
//             j::field<&Stack::origin>("origin").omit_when_none());  // not written when none
//     }
//
// `.omit_when_empty()` leaves a list (or a record with an `empty()` member) out when empty, and
// `.omit_if<&pred>()` leaves the key out when the predicate on the member answers true.
//
// `.or_else<&fn>()` takes the default from a function instead; `tuple_record` declares a record
// written and read as an array only. An enum without values lists its names in declaration order
// (its values must be 0, 1, 2…); `json_names` may also return a std::span over a long table:
//
//     enum class Mode : uint8_t { Survival, Creative };
//     constexpr std::array<std::string_view, 2> json_names(mf::base::json::Tag<Mode>) {
//         return {"Survival", "Creative"};
//     }
//
// An enum with values is a std::variant: its empty alternatives are the variants without a value,
// the others are the values carried. `json_names` on the variant type is found by ADL through the
// alternatives, so give at least one of them a type of your own namespace:
//
//     struct Flying {}; struct Landed {}; struct Wreck {};
//     using CraftState = std::variant<Flying, Landed, float, Wreck>;  // Burning carries an f32
//     constexpr std::array<std::string_view, 4> json_names(mf::base::json::Tag<CraftState>) {
//         return {"Flying", "Landed", "Burning", "Wreck"};
//     }
//
// Then: `to_pretty(v)`, `write_pretty(v, sink)`, `to_compact(v)`, `to_value(v)`,
// `from_text<T>(bytes)`, `from_value<T>(tree)`, `parse(bytes)`. Scalars, std::string,
// std::optional, std::vector, std::array, std::pair/std::tuple, map-like containers (as arrays of
// [key, value]), glm vec2/3/4, quat (x, y, z, w) and mat4 (column by column) work out of the box;
// a type with other needs may specialise `Codec<T>`.
#include <array>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <glm/fwd.hpp>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/error.h"
#include "base/panic.h"

namespace mf::base::json {

template <class T>
struct Tag {};

// ---------------------------------------------------------------------------------------------
// Value tree

// An in-memory JSON value. Numbers keep one of three forms: non-negative integer (u64), negative
// integer (i64) or float (f64). Object members are ordered by key bytes.
struct Value {
    using Array = std::vector<Value>;
    using Object = std::map<std::string, Value, std::less<>>;
    using Data = std::variant<std::nullptr_t, bool, uint64_t, int64_t, double, std::string, Array, Object>;

    Data data{nullptr};

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : data(b) {}
    // Integers keep the u64 form unless negative.
    template <std::integral I>
    requires(!std::same_as<I, bool>) Value(I i) {
        if constexpr (std::is_signed_v<I>) {
            if (i < 0) {
                data = static_cast<int64_t>(i);
                return;
            }
        }
        data = static_cast<uint64_t>(i);
    }
    Value(double d) : data(d) {}
    Value(std::string s) : data(std::move(s)) {}
    Value(std::string_view s) : data(std::string(s)) {}
    Value(const char* s) : data(std::string(s)) {}
    Value(Array a) : data(std::move(a)) {}
    Value(Object o) : data(std::move(o)) {}

    bool is_null() const { return std::holds_alternative<std::nullptr_t>(data); }
    const bool* as_bool() const { return std::get_if<bool>(&data); }
    const std::string* as_string() const { return std::get_if<std::string>(&data); }
    const Array* as_array() const { return std::get_if<Array>(&data); }
    const Object* as_object() const { return std::get_if<Object>(&data); }
    Array* as_array() { return std::get_if<Array>(&data); }
    Object* as_object() { return std::get_if<Object>(&data); }
    // Any of the three number forms, as a double; nullopt for anything else.
    std::optional<double> as_number() const;
    // The member under `key` of an object, or nullptr.
    const Value* find(std::string_view key) const;

    friend bool operator==(const Value&, const Value&) = default;
};

// ---------------------------------------------------------------------------------------------
// Writing

// Where written bytes go. A failing sink stops the writer; its error is passed up unchanged.
class Sink {
public:
    virtual Result<void> write(std::string_view bytes) = 0;

protected:
    ~Sink() = default;
};

// The token writer under both text forms. Pretty output follows the save layout: members and
// elements each on their own line, indented two spaces per level, "key": value, and "{}"/"[]" for
// empty containers. Compact output has the same tokens without whitespace.
class Writer {
public:
    // Appends to `out`. With a sink, `out` is handed over whenever it holds 8192 bytes or more.
    Writer(std::string& out, bool pretty, Sink* sink = nullptr) : out_(out), sink_(sink), pretty_(pretty) {}

    void begin_object();
    void key(std::string_view key);  // before each member's value
    void end_object();
    void begin_array();
    void element();  // before each element
    void end_array();

    void null() { out_ += "null"; }
    void boolean(bool b) { out_ += b ? "true" : "false"; }
    void u64(uint64_t v);
    void i64(int64_t v);
    void f32(float v);   // shortest text that reads back as this float; null when not finite
    void f64(double v);  // the same at 64 bits
    void string(std::string_view s);

    // Hands what is left to the sink; the first error of the sink, if any.
    Result<void> finish();

private:
    void newline_indent();
    void maybe_flush();

    std::string& out_;
    Sink* sink_;
    bool pretty_;
    bool first_ = true;
    int depth_ = 0;
    std::optional<Error> error_;
};

// Float text as written in documents ("0.0", "-0.0", "150.0", "1e+13", "2.5e-8"); "null" when
// not finite. Returns the length written into `out` (32 bytes are enough).
size_t format_f32(float v, char* out);
size_t format_f64(double v, char* out);

// Writes a value tree (members in key order).
void write_value(Writer& w, const Value& v);

// ---------------------------------------------------------------------------------------------
// Reading from text

// The strict reader over a document's bytes. Codecs call its primitives; each returns false
// after recording the first error, which `error()` reports as "<message> at line L column C".
// Reading choices. By default a value tree keeps the last of a key given twice, as records
// never do; a document whose trees must not hide a doubled key refuses it like a record.
struct ReadOptions {
    bool refuse_doubled_keys = false;
};

class TextReader {
public:
    explicit TextReader(std::string_view bytes, ReadOptions options = {});

    // Skips spaces, tabs, CR and LF; the next byte (0–255), or -1 at the end.
    int peek_ws();
    void eat() { ++pos_; }

    // Containers. `enter` is called at "[" or "{" (not yet eaten): it takes one nesting level
    // and eats the bracket; `leave` gives the level back.
    bool enter();
    void leave() { ++depth_; }
    // Before each element: whether one follows ("," handled), or the array ends.
    bool seq_next(bool& first, bool& has);
    // Closes an array after its reader stopped (`ok` = the reader succeeded): "]", or "trailing
    // comma", "trailing characters", "EOF while parsing a list". A failed reader keeps its error.
    bool end_seq(bool ok);
    // Before each member: reads the key (1), sees "}" (0, not eaten) or fails (-1).
    int next_key(bool& first, std::string_view& key);
    bool colon();
    bool end_map(bool ok);

    // Scalars at the cursor (whitespace first). The type names are those of messages ("u16").
    bool read_null();  // a unit: null, else the invalid-type error expecting "unit"
    bool read_bool(bool& out);
    bool read_unsigned(uint64_t max, std::string_view type, uint64_t& out);
    bool read_signed(int64_t min, int64_t max, std::string_view type, int64_t& out);
    bool read_f32(float& out);
    bool read_f64(double& out);
    bool read_string(std::string& out);
    // A string at the cursor (after whitespace), which must be one: a view of the input or of
    // scratch space, valid until the next read.
    bool read_str(std::string_view& out, std::string_view expected);
    // Optional values: true with `is_null` when the next value is null (eaten).
    bool peek_null(bool& is_null);
    // Reads any value over, checking its syntax only.
    bool skip_value();
    bool read_value(Value& out);

    // The invalid-type error for the value at the cursor (which is read to name it).
    bool invalid_type(std::string_view expected);
    // An error without a position yet: the enclosing container places it when it closes.
    bool fail(std::string message);
    // Errors at the last byte read, and at the next byte.
    bool fail_here(std::string message);
    bool fail_next(std::string message);
    bool eof_value() { return fail_next("EOF while parsing a value"); }
    bool expected_value() { return fail_next("expected value"); }

    // After the document's value: only whitespace may follow.
    bool finish();
    Error error();

    size_t offset() const { return pos_; }

private:
    struct Number {
        enum Kind : uint8_t { U, I, F } kind;
        uint64_t u;
        int64_t i;
        double f;
    };
    bool parse_number(Number& out);
    // A number at the cursor (whitespace first), else the error naming `type`.
    bool number_at(std::string_view type, Number& n);
    bool scan_number(bool convert, Number& out);
    bool parse_ident(const char* rest);
    bool parse_str(std::string_view& out, bool owned);
    bool parse_escape();
    bool skip_str();
    bool read_any(Value& out);
    void place();
    bool error_placed() const { return placed_; }

    const char* data_;
    size_t size_;
    size_t pos_ = 0;
    uint8_t depth_ = 128;
    std::string scratch_;
    std::string message_;
    size_t at_ = 0;
    bool placed_ = false;
    bool failed_ = false;
    bool refuse_doubled_keys_ = false;
};

// A map at the cursor: `entry(key)` reads each member's value, after its colon, and returns false
// to stop on the reader's error.
template <class Entry>
bool read_map_entries(TextReader& r, Entry&& entry) {
    const int c = r.peek_ws();
    if (c < 0) return r.eof_value();
    if (c != '{') return r.invalid_type("a map");
    if (!r.enter()) return false;
    bool ok = true;
    bool first = true;
    for (;;) {
        std::string_view key;
        const int st = r.next_key(first, key);
        if (st < 0) {
            ok = false;
            break;
        }
        if (st == 0) break;
        // The key's view lasts only until the next read.
        std::string owned(key);
        if (!r.colon() || !entry(std::move(owned))) {
            ok = false;
            break;
        }
    }
    r.leave();
    return r.end_map(ok);
}

// ---------------------------------------------------------------------------------------------
// Reading from a value tree

// The error holder of tree reads; messages carry no position.
struct TreeReader {
    std::string message;
    bool fail(std::string m) {
        message = std::move(m);
        return false;
    }
    bool invalid_type(const Value& found, std::string_view expected);
    bool read_unsigned(const Value& v, uint64_t max, std::string_view type, uint64_t& out);
    bool read_signed(const Value& v, int64_t min, int64_t max, std::string_view type, int64_t& out);
    bool read_f32(const Value& v, float& out);
    bool read_f64(const Value& v, double& out);
};

// ---------------------------------------------------------------------------------------------
// Messages

std::string invalid_type_message(std::string_view found, std::string_view expected);
std::string invalid_value_message(std::string_view found, std::string_view expected);
std::string invalid_length_message(size_t n, std::string_view expected);
std::string missing_field_message(std::string_view field);
std::string duplicate_field_message(std::string_view field);
std::string unknown_variant_message(std::string_view name, std::span<const std::string_view> names);
// What a value tree node is called in messages ("integer `5`", "map", …).
std::string found_text(const Value& v);

// Whether `s` is well-formed UTF-8.
bool valid_utf8(std::string_view s);

// The index of `key` in `keys` (length first, then bytes), or -1.
inline int find_name(std::span<const std::string_view> keys, std::string_view key) {
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].size() == key.size() && std::memcmp(keys[i].data(), key.data(), key.size()) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Record declarations

template <class M>
struct MemberOf;
template <class C, class F>
struct MemberOf<F C::*> {
    using Class = C;
    using Type = F;
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// One saved field: its key and what happens when it is absent. `Fallback`, when set, is a
// function giving the default; otherwise the default is the member's value in a fresh record.
// `Skip`, when set, is a predicate on the member: the key is left out when it answers true.
template <auto M, auto Fallback = nullptr, auto Skip = nullptr>
struct Field {
    using Class = typename MemberOf<decltype(M)>::Class;
    using Type = typename MemberOf<decltype(M)>::Type;
    static constexpr auto member = M;
    static constexpr auto fallback = Fallback;
    static constexpr auto skip = Skip;

    std::string_view key;
    bool has_default = false;  // absent (or past the end of the array form) takes the default
    bool omit = false;         // written only when the optional holds a value
    bool omit_empty = false;   // written only when the container (or record) is not empty

    constexpr Field or_default() const { return {key, true, omit, omit_empty}; }
    template <auto Fn>
    constexpr Field<M, Fn, Skip> or_else() const {
        return {key, true, omit, omit_empty};
    }
    constexpr Field omit_when_none() const {
        static_assert(IsOptional<Type>::value, "only optional fields can be left out");
        return {key, has_default, true, omit_empty};
    }
    // Left out when `member.empty()` (a list, or a record that says when it holds nothing).
    constexpr Field omit_when_empty() const { return {key, has_default, omit, true}; }
    template <auto Pred>
    constexpr Field<M, Fallback, Pred> omit_if() const {
        return {key, has_default, omit, omit_empty};
    }
};

template <auto M>
constexpr Field<M> field(std::string_view key) {
    return {key};
}

// A record: its type name (for messages), whether it is a tuple struct (written as an array and
// read only from one) and its saved fields in declaration order.
template <class T, class... F>
struct Record {
    std::string_view name;
    bool tuple = false;
    std::tuple<F...> fields;
    using Fields = std::tuple<F...>;
    static constexpr size_t size = sizeof...(F);
};

template <class T, class... F>
constexpr Record<T, F...> record(std::string_view name, F... fields) {
    return {name, false, {fields...}};
}
template <class T, class... F>
constexpr Record<T, F...> tuple_record(std::string_view name, F... fields) {
    return {name, true, {fields...}};
}

template <class T>
concept Described = requires {
    json_record(Tag<T>{});
};
template <class T>
concept Named = requires {
    json_names(Tag<T>{});
};

template <class T>
std::span<const std::string_view> names_of() {
    static const auto names = json_names(Tag<T>{});
    return {names.data(), names.size()};
}

// ---------------------------------------------------------------------------------------------
// Codecs: how each type is written and read. Specialise for a type with its own needs.
//   static void write(Writer&, const T&);
//   static Value to_value(const T&);
//   static bool read(TextReader&, T&);        // `out` is freshly constructed
//   static bool from_value(TreeReader&, Value&, T&);

template <class T>
struct Codec {
    static_assert(sizeof(T) == 0, "no JSON form: declare json_record or json_names, or specialise Codec");
};

template <>
struct Codec<bool> {
    static void write(Writer& w, bool v) { w.boolean(v); }
    static Value to_value(bool v) { return v; }
    static bool read(TextReader& r, bool& out) { return r.read_bool(out); }
    static bool from_value(TreeReader& t, Value& v, bool& out) {
        if (const bool* b = v.as_bool()) {
            out = *b;
            return true;
        }
        return t.invalid_type(v, "a boolean");
    }
};

template <class T>
constexpr std::string_view int_name() {
    if constexpr (std::is_same_v<T, uint8_t>)
        return "u8";
    else if constexpr (std::is_same_v<T, uint16_t>)
        return "u16";
    else if constexpr (std::is_same_v<T, uint32_t>)
        return "u32";
    else if constexpr (std::is_same_v<T, uint64_t>)
        return "u64";
    else if constexpr (std::is_same_v<T, int8_t>)
        return "i8";
    else if constexpr (std::is_same_v<T, int16_t>)
        return "i16";
    else if constexpr (std::is_same_v<T, int32_t>)
        return "i32";
    else if constexpr (std::is_same_v<T, int64_t>)
        return "i64";
    else if constexpr (sizeof(T) == 8 && std::is_unsigned_v<T>)
        return "u64";
    else
        return "i64";
}

template <class T>
concept JsonInt =
    std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char8_t> &&
    !std::same_as<T, char16_t> && !std::same_as<T, char32_t> && !std::same_as<T, wchar_t>;

template <JsonInt T>
struct Codec<T> {
    static void write(Writer& w, T v) {
        if constexpr (std::is_signed_v<T>)
            w.i64(v);
        else
            w.u64(v);
    }
    static Value to_value(T v) { return Value(v); }
    static bool read(TextReader& r, T& out) {
        if constexpr (std::is_signed_v<T>) {
            int64_t v;
            if (!r.read_signed(std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), int_name<T>(),
                               v)) {
                return false;
            }
            out = static_cast<T>(v);
        } else {
            uint64_t v;
            if (!r.read_unsigned(std::numeric_limits<T>::max(), int_name<T>(), v)) return false;
            out = static_cast<T>(v);
        }
        return true;
    }
    static bool from_value(TreeReader& t, Value& v, T& out) {
        if constexpr (std::is_signed_v<T>) {
            int64_t x;
            if (!t.read_signed(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), int_name<T>(),
                               x)) {
                return false;
            }
            out = static_cast<T>(x);
        } else {
            uint64_t x;
            if (!t.read_unsigned(v, std::numeric_limits<T>::max(), int_name<T>(), x)) return false;
            out = static_cast<T>(x);
        }
        return true;
    }
};

template <>
struct Codec<float> {
    static void write(Writer& w, float v) { w.f32(v); }
    static Value to_value(float v);
    static bool read(TextReader& r, float& out) { return r.read_f32(out); }
    static bool from_value(TreeReader& t, Value& v, float& out) { return t.read_f32(v, out); }
};

template <>
struct Codec<double> {
    static void write(Writer& w, double v) { w.f64(v); }
    static Value to_value(double v);
    static bool read(TextReader& r, double& out) { return r.read_f64(out); }
    static bool from_value(TreeReader& t, Value& v, double& out) { return t.read_f64(v, out); }
};

template <>
struct Codec<std::string> {
    static void write(Writer& w, const std::string& v) { w.string(v); }
    static Value to_value(const std::string& v) { return Value(v); }
    static bool read(TextReader& r, std::string& out) { return r.read_string(out); }
    static bool from_value(TreeReader& t, Value& v, std::string& out) {
        if (auto* s = std::get_if<std::string>(&v.data)) {
            out = std::move(*s);
            return true;
        }
        return t.invalid_type(v, "a string");
    }
};

template <>
struct Codec<Value> {
    static void write(Writer& w, const Value& v) { write_value(w, v); }
    static Value to_value(const Value& v) { return v; }
    static bool read(TextReader& r, Value& out) { return r.read_value(out); }
    static bool from_value(TreeReader&, Value& v, Value& out) {
        out = std::move(v);
        return true;
    }
};

template <class T>
struct Codec<std::optional<T>> {
    static void write(Writer& w, const std::optional<T>& v) {
        if (v)
            Codec<T>::write(w, *v);
        else
            w.null();
    }
    static Value to_value(const std::optional<T>& v) { return v ? Codec<T>::to_value(*v) : Value(); }
    static bool read(TextReader& r, std::optional<T>& out) {
        bool is_null;
        if (!r.peek_null(is_null)) return false;
        if (is_null) return true;
        // Assigned rather than emplaced: clang cannot tell that Value, whose members hold Values,
        // is default constructible while the class is still being completed.
        out = T{};
        return Codec<T>::read(r, *out);
    }
    static bool from_value(TreeReader& t, Value& v, std::optional<T>& out) {
        if (v.is_null()) return true;
        out = T{};
        return Codec<T>::from_value(t, v, *out);
    }
};

// Shared by every array form.
namespace detail {

// Reads "[" … "]" at the cursor; `body(first)` reads the elements and leaves before the close.
template <class Body>
bool read_seq(TextReader& r, std::string_view expected, Body&& body) {
    const int c = r.peek_ws();
    if (c < 0) return r.eof_value();
    if (c != '[') return r.invalid_type(expected);
    if (!r.enter()) return false;
    const bool ok = body();
    r.leave();
    return r.end_seq(ok);
}

// Reads exactly `n` elements with `one(i)`; a short array fails with the invalid-length error.
template <class One>
bool read_fixed(TextReader& r, size_t n, std::string_view expected, One&& one) {
    return read_seq(r, expected, [&] {
        bool first = true;
        for (size_t i = 0; i < n; ++i) {
            bool has;
            if (!r.seq_next(first, has)) return false;
            if (!has) return r.fail(invalid_length_message(i, expected));
            if (!one(i)) return false;
        }
        return true;
    });
}

// The tree form of a fixed array: `n` elements, no fewer, no more.
template <class One>
bool from_fixed(TreeReader& t, Value& v, size_t n, std::string_view expected, One&& one) {
    Value::Array* a = v.as_array();
    if (!a) return t.invalid_type(v, expected);
    for (size_t i = 0; i < n; ++i) {
        if (i >= a->size()) return t.fail(invalid_length_message(i, expected));
        if (!one(i, (*a)[i])) return false;
    }
    if (a->size() > n) return t.fail(invalid_length_message(a->size(), "fewer elements in array"));
    return true;
}

template <size_t N, class Each>
void write_fixed(Writer& w, Each&& each) {
    w.begin_array();
    for (size_t i = 0; i < N; ++i) {
        w.element();
        each(i);
    }
    w.end_array();
}

std::string sized_text(std::string_view head, size_t n, std::string_view tail);

}  // namespace detail

template <class T, class A>
struct Codec<std::vector<T, A>> {
    static void write(Writer& w, const std::vector<T, A>& v) {
        w.begin_array();
        for (const T& e : v) {
            w.element();
            Codec<T>::write(w, e);
        }
        w.end_array();
    }
    static Value to_value(const std::vector<T, A>& v) {
        Value::Array a;
        a.reserve(v.size());
        for (const T& e : v)
            a.push_back(Codec<T>::to_value(e));
        return a;
    }
    static bool read(TextReader& r, std::vector<T, A>& out) {
        out.clear();  // a record's member may start with a default list
        return detail::read_seq(r, "a sequence", [&] {
            bool first = true;
            for (;;) {
                bool has;
                if (!r.seq_next(first, has)) return false;
                if (!has) return true;
                if (!Codec<T>::read(r, out.emplace_back())) return false;
            }
        });
    }
    static bool from_value(TreeReader& t, Value& v, std::vector<T, A>& out) {
        Value::Array* a = v.as_array();
        if (!a) return t.invalid_type(v, "a sequence");
        out.clear();
        out.reserve(a->size());
        for (Value& e : *a) {
            if (!Codec<T>::from_value(t, e, out.emplace_back())) return false;
        }
        return true;
    }
};

// Keyed collections: an array of [key, value] pairs.
template <class M>
concept MapLike = requires(M m, typename M::key_type k, typename M::mapped_type v) {
    m.insert_or_assign(std::move(k), std::move(v));
    m.begin()->second;
};

template <MapLike M>
struct Codec<M> {
    using Pair = std::pair<typename M::key_type, typename M::mapped_type>;
    static void write(Writer& w, const M& m) {
        w.begin_array();
        for (const auto& [k, v] : m) {
            w.element();
            w.begin_array();
            w.element();
            Codec<typename M::key_type>::write(w, k);
            w.element();
            Codec<typename M::mapped_type>::write(w, v);
            w.end_array();
        }
        w.end_array();
    }
    static Value to_value(const M& m) {
        Value::Array a;
        for (const auto& [k, v] : m) {
            a.push_back(Value::Array{Codec<typename M::key_type>::to_value(k),
                                     Codec<typename M::mapped_type>::to_value(v)});
        }
        return a;
    }
    static bool read(TextReader& r, M& out) {
        std::vector<Pair> pairs;
        if (!Codec<std::vector<Pair>>::read(r, pairs)) return false;
        for (auto& [k, v] : pairs)
            out.insert_or_assign(std::move(k), std::move(v));
        return true;
    }
    static bool from_value(TreeReader& t, Value& v, M& out) {
        std::vector<Pair> pairs;
        if (!Codec<std::vector<Pair>>::from_value(t, v, pairs)) return false;
        for (auto& [k, x] : pairs)
            out.insert_or_assign(std::move(k), std::move(x));
        return true;
    }
};

template <class T, size_t N>
struct Codec<std::array<T, N>> {
    static std::string expected() { return detail::sized_text("an array of length ", N, ""); }
    static void write(Writer& w, const std::array<T, N>& v) {
        detail::write_fixed<N>(w, [&](size_t i) { Codec<T>::write(w, v[i]); });
    }
    static Value to_value(const std::array<T, N>& v) {
        Value::Array a;
        a.reserve(N);
        for (const T& e : v)
            a.push_back(Codec<T>::to_value(e));
        return a;
    }
    static bool read(TextReader& r, std::array<T, N>& out) {
        return detail::read_fixed(r, N, expected(), [&](size_t i) { return Codec<T>::read(r, out[i]); });
    }
    static bool from_value(TreeReader& t, Value& v, std::array<T, N>& out) {
        return detail::from_fixed(t, v, N, expected(),
                                  [&](size_t i, Value& e) { return Codec<T>::from_value(t, e, out[i]); });
    }
};

// Pairs and tuples: arrays of exactly their size.
template <class Tup>
struct TupleCodec {
    static constexpr size_t N = std::tuple_size_v<Tup>;
    static std::string expected() { return detail::sized_text("a tuple of size ", N, ""); }
    template <size_t I>
    using E = std::tuple_element_t<I, Tup>;

    static void write(Writer& w, const Tup& v) {
        w.begin_array();
        [&]<size_t... I>(std::index_sequence<I...>) {
            ((w.element(), Codec<E<I>>::write(w, std::get<I>(v))), ...);
        }
        (std::make_index_sequence<N>{});
        w.end_array();
    }
    static Value to_value(const Tup& v) {
        return [&]<size_t... I>(std::index_sequence<I...>) {
            return Value(Value::Array{Codec<E<I>>::to_value(std::get<I>(v))...});
        }
        (std::make_index_sequence<N>{});
    }
    static bool read(TextReader& r, Tup& out) {
        return detail::read_fixed(r, N, expected(), [&](size_t i) {
            return [&]<size_t... I>(std::index_sequence<I...>) {
                bool ok = false;
                ((i == I ? (ok = Codec<E<I>>::read(r, std::get<I>(out)), true) : false) || ...);
                return ok;
            }
            (std::make_index_sequence<N>{});
        });
    }
    static bool from_value(TreeReader& t, Value& v, Tup& out) {
        return detail::from_fixed(t, v, N, expected(), [&](size_t i, Value& e) {
            return [&]<size_t... I>(std::index_sequence<I...>) {
                bool ok = false;
                ((i == I ? (ok = Codec<E<I>>::from_value(t, e, std::get<I>(out)), true) : false) || ...);
                return ok;
            }
            (std::make_index_sequence<N>{});
        });
    }
};
template <class A, class B>
struct Codec<std::pair<A, B>> : TupleCodec<std::pair<A, B>> {};
template <class... T>
struct Codec<std::tuple<T...>> : TupleCodec<std::tuple<T...>> {};

// Float vectors, quaternions and matrices: arrays of f32.
template <class V, size_t N, class Get, class Set>
struct FloatsCodec {
    static void write(Writer& w, const V& v) {
        detail::write_fixed<N>(w, [&](size_t i) { w.f32(Get{}(v, i)); });
    }
    static Value to_value(const V& v) {
        Value::Array a;
        a.reserve(N);
        for (size_t i = 0; i < N; ++i)
            a.push_back(Codec<float>::to_value(Get{}(v, i)));
        return a;
    }
    static std::string_view expected() {
        if constexpr (N == 16)
            return "a sequence of 16 f32values";
        else if constexpr (N == 2)
            return "a sequence of 2 f32 values";
        else if constexpr (N == 3)
            return "a sequence of 3 f32 values";
        else
            return "a sequence of 4 f32 values";
    }
    static bool read(TextReader& r, V& out) {
        return detail::read_fixed(r, N, expected(), [&](size_t i) {
            float f;
            if (!r.read_f32(f)) return false;
            Set{}(out, i, f);
            return true;
        });
    }
    static bool from_value(TreeReader& t, Value& v, V& out) {
        return detail::from_fixed(t, v, N, expected(), [&](size_t i, Value& e) {
            float f;
            if (!t.read_f32(e, f)) return false;
            Set{}(out, i, f);
            return true;
        });
    }
};
struct VecGet {
    template <class V>
    float operator()(const V& v, size_t i) const {
        return v[static_cast<int>(i)];
    }
};
struct VecSet {
    template <class V>
    void operator()(V& v, size_t i, float f) const {
        v[static_cast<int>(i)] = f;
    }
};
struct QuatGet {  // x, y, z, w whatever the storage order
    template <class Q>
    float operator()(const Q& q, size_t i) const {
        return i == 0 ? q.x : i == 1 ? q.y : i == 2 ? q.z : q.w;
    }
};
struct QuatSet {
    template <class Q>
    void operator()(Q& q, size_t i, float f) const {
        (i == 0 ? q.x : i == 1 ? q.y : i == 2 ? q.z : q.w) = f;
    }
};
struct MatGet {  // column by column
    template <class M>
    float operator()(const M& m, size_t i) const {
        return m[static_cast<int>(i / 4)][static_cast<int>(i % 4)];
    }
};
struct MatSet {
    template <class M>
    void operator()(M& m, size_t i, float f) const {
        m[static_cast<int>(i / 4)][static_cast<int>(i % 4)] = f;
    }
};
template <glm::length_t L, glm::qualifier Q>
requires(L >= 2 && L <= 4) struct Codec<glm::vec<L, float, Q>>
    : FloatsCodec<glm::vec<L, float, Q>, L, VecGet, VecSet> {
};
template <glm::qualifier Q>
struct Codec<glm::qua<float, Q>> : FloatsCodec<glm::qua<float, Q>, 4, QuatGet, QuatSet> {};
template <glm::qualifier Q>
struct Codec<glm::mat<4, 4, float, Q>> : FloatsCodec<glm::mat<4, 4, float, Q>, 16, MatGet, MatSet> {};

// ---------------------------------------------------------------------------------------------
// Enums

namespace detail {

// Reads a variant name as a string at the cursor; `idx` is its index, or the unknown-variant
// error is raised.
bool read_variant_name(TextReader& r, std::span<const std::string_view> names, int& idx);
// After the name key of the object form: ":" then the unit's null.
bool read_enum_close(TextReader& r, bool ok);
// The tree forms: a string (`payload` null) or a one-member object.
bool tree_variant(TreeReader& t, Value& v, std::span<const std::string_view> names, int& idx,
                  Value*& payload);

// The enum forms at the cursor. `set(idx, unit_form)` settles the variant: for a unit form
// (bare string) it fails when the variant carries a value; for the object form it reads the
// value after the colon.
template <class Set>
bool read_enum(TextReader& r, std::span<const std::string_view> names, Set&& set) {
    const int c = r.peek_ws();
    if (c == '"') {
        int idx;
        if (!read_variant_name(r, names, idx)) return false;
        return set(idx, true);
    }
    if (c == '{') {
        if (!r.enter()) return false;
        int idx;
        bool ok = read_variant_name(r, names, idx) && r.colon() && set(idx, false);
        r.leave();
        return read_enum_close(r, ok);
    }
    if (c < 0) return r.eof_value();
    return r.expected_value();
}

}  // namespace detail

template <class E>
requires std::is_enum_v<E> && Named<E>
struct Codec<E> {
    static std::string_view name(E e) {
        const auto names = names_of<E>();
        const auto i = static_cast<size_t>(e);
        if (i >= names.size()) mf::panic("an enum value has no JSON name");
        return names[i];
    }
    static void write(Writer& w, E e) { w.string(name(e)); }
    static Value to_value(E e) { return Value(name(e)); }
    static bool read(TextReader& r, E& out) {
        return detail::read_enum(r, names_of<E>(), [&](int idx, bool unit_form) {
            out = static_cast<E>(idx);
            return unit_form || r.read_null();
        });
    }
    static bool from_value(TreeReader& t, Value& v, E& out) {
        int idx;
        Value* payload;
        if (!detail::tree_variant(t, v, names_of<E>(), idx, payload)) return false;
        out = static_cast<E>(idx);
        if (payload && !payload->is_null()) return t.invalid_type(*payload, "unit");
        return true;
    }
};

template <class... A>
requires Named<std::variant<A...>>
struct Codec<std::variant<A...>> {
    using V = std::variant<A...>;
    static constexpr size_t N = sizeof...(A);
    template <size_t I>
    using Alt = std::variant_alternative_t<I, V>;
    template <size_t I>
    static constexpr bool unit = std::is_empty_v<Alt<I>>;

    static void write(Writer& w, const V& v) {
        const auto names = names_of<V>();
        std::visit(
            [&]<class X>(const X& x) {
                if constexpr (std::is_empty_v<X>) {
                    w.string(names[v.index()]);
                } else {
                    w.begin_object();
                    w.key(names[v.index()]);
                    Codec<X>::write(w, x);
                    w.end_object();
                }
            },
            v);
    }
    static Value to_value(const V& v) {
        const auto names = names_of<V>();
        return std::visit(
            [&]<class X>(const X& x) -> Value {
                if constexpr (std::is_empty_v<X>) {
                    return Value(names[v.index()]);
                } else {
                    Value::Object o;
                    o.emplace(std::string(names[v.index()]), Codec<X>::to_value(x));
                    return o;
                }
            },
            v);
    }
    static bool read(TextReader& r, V& out) {
        static_assert(N > 0);
        return detail::read_enum(r, names_of<V>(), [&](int idx, bool unit_form) {
            return [&]<size_t... I>(std::index_sequence<I...>) {
                bool ok = false;
                ((static_cast<size_t>(idx) == I ? (ok = read_alt<I>(r, out, unit_form), true) : false) ||
                 ...);
                return ok;
            }
            (std::make_index_sequence<N>{});
        });
    }
    static bool from_value(TreeReader& t, Value& v, V& out) {
        int idx;
        Value* payload;
        if (!detail::tree_variant(t, v, names_of<V>(), idx, payload)) return false;
        return [&]<size_t... I>(std::index_sequence<I...>) {
            bool ok = false;
            ((static_cast<size_t>(idx) == I ? (ok = from_alt<I>(t, payload, out), true) : false) || ...);
            return ok;
        }
        (std::make_index_sequence<N>{});
    }

private:
    template <size_t I>
    static bool read_alt(TextReader& r, V& out, bool unit_form) {
        if constexpr (unit<I>) {
            out.template emplace<I>();
            return unit_form || r.read_null();
        } else {
            if (unit_form) return r.fail(invalid_type_message("unit variant", "newtype variant"));
            return Codec<Alt<I>>::read(r, out.template emplace<I>());
        }
    }
    template <size_t I>
    static bool from_alt(TreeReader& t, Value* payload, V& out) {
        if constexpr (unit<I>) {
            out.template emplace<I>();
            if (payload && !payload->is_null()) return t.invalid_type(*payload, "unit");
            return true;
        } else {
            if (!payload) return t.fail(invalid_type_message("unit variant", "newtype variant"));
            return Codec<Alt<I>>::from_value(t, *payload, out.template emplace<I>());
        }
    }
};

// ---------------------------------------------------------------------------------------------
// Records

template <class T>
inline constexpr auto record_of = json_record(Tag<T>{});

template <Described T>
struct Codec<T> {
    using Desc = std::remove_cvref_t<decltype(record_of<T>)>;
    static constexpr const Desc& desc = record_of<T>;
    static constexpr size_t N = Desc::size;
    template <size_t I>
    using F = std::tuple_element_t<I, typename Desc::Fields>;

    static constexpr std::array<std::string_view, N> keys = [] {
        std::array<std::string_view, N> k{};
        [&]<size_t... I>(std::index_sequence<I...>) {
            ((k[I] = std::get<I>(desc.fields).key), ...);
        }
        (std::make_index_sequence<N>{});
        return k;
    }();

    static std::string expected() {
        return std::string(desc.tuple ? "tuple struct " : "struct ") + std::string(desc.name);
    }
    static std::string expected_len() {
        return detail::sized_text(expected() + " with ", N, N == 1 ? " element" : " elements");
    }

    static void write(Writer& w, const T& v) {
        if (desc.tuple) {
            w.begin_array();
            [&]<size_t... I>(std::index_sequence<I...>) {
                ((w.element(), Codec<typename F<I>::Type>::write(w, v.*F<I>::member)), ...);
            }
            (std::make_index_sequence<N>{});
            w.end_array();
            return;
        }
        w.begin_object();
        [&]<size_t... I>(std::index_sequence<I...>) {
            (write_member<I>(w, v), ...);
        }
        (std::make_index_sequence<N>{});
        w.end_object();
    }

    static Value to_value(const T& v) {
        if (desc.tuple) {
            return [&]<size_t... I>(std::index_sequence<I...>) {
                return Value(Value::Array{Codec<typename F<I>::Type>::to_value(v.*F<I>::member)...});
            }
            (std::make_index_sequence<N>{});
        }
        Value::Object o;
        [&]<size_t... I>(std::index_sequence<I...>) {
            ((omitted<I>(v) ? void()
                            : void(o.emplace(std::string(std::get<I>(desc.fields).key),
                                             Codec<typename F<I>::Type>::to_value(v.*F<I>::member)))),
             ...);
        }
        (std::make_index_sequence<N>{});
        return o;
    }

    static bool read(TextReader& r, T& out) {
        const int c = r.peek_ws();
        if (c == '{' && !desc.tuple) {
            if (!r.enter()) return false;
            const bool ok = read_members(r, out);
            r.leave();
            return r.end_map(ok);
        }
        if (c == '[') {
            if (!r.enter()) return false;
            const bool ok = read_elements(r, out);
            r.leave();
            return r.end_seq(ok);
        }
        if (c < 0) return r.eof_value();
        return r.invalid_type(expected());
    }

    static bool from_value(TreeReader& t, Value& v, T& out) {
        static constexpr auto from = from_table();
        if (Value::Object* o = v.as_object(); o && !desc.tuple) {
            std::array<bool, N> seen{};
            for (auto& [k, e] : *o) {
                const int idx = find_name(keys, k);
                if (idx < 0) continue;
                seen[idx] = true;
                if (!from[idx](t, e, out)) return false;
            }
            return settle(out, seen, [&](size_t i) { return t.fail(missing_field_message(keys[i])); });
        }
        if (Value::Array* a = v.as_array()) {
            for (size_t i = 0; i < N; ++i) {
                if (i < a->size()) {
                    if (!from[i](t, (*a)[i], out)) return false;
                } else if (!default_table()[i](out)) {
                    return t.fail(invalid_length_message(i, expected_len()));
                }
            }
            if (a->size() > N) return t.fail(invalid_length_message(a->size(), "fewer elements in array"));
            return true;
        }
        return t.invalid_type(v, expected());
    }

private:
    template <size_t I>
    static bool omitted(const T& v) {
        constexpr auto f = std::get<I>(desc.fields);
        const auto& m = v.*F<I>::member;
        if constexpr (!std::is_same_v<std::remove_cv_t<decltype(F<I>::skip)>, std::nullptr_t>) {
            if (F<I>::skip(m)) return true;
        }
        if constexpr (requires { m.empty(); }) {
            if (f.omit_empty && m.empty()) return true;
        }
        if constexpr (IsOptional<typename F<I>::Type>::value) {
            return f.omit && !m.has_value();
        } else {
            return false;
        }
    }
    template <size_t I>
    static void write_member(Writer& w, const T& v) {
        if (omitted<I>(v)) return;
        w.key(std::get<I>(desc.fields).key);
        Codec<typename F<I>::Type>::write(w, v.*F<I>::member);
    }

    // Applies the default of field I; false when it has none.
    template <size_t I>
    static bool apply_default(T& out) {
        constexpr auto f = std::get<I>(desc.fields);
        if constexpr (!std::is_same_v<std::remove_cv_t<decltype(F<I>::fallback)>, std::nullptr_t>) {
            if (f.has_default) out.*F<I>::member = F<I>::fallback();
            return f.has_default;
        } else {
            return f.has_default;
        }
    }
    // The by-name default: optional fields read as none too.
    template <size_t I>
    static bool apply_absent(T& out) {
        if (apply_default<I>(out)) return true;
        return IsOptional<typename F<I>::Type>::value;
    }

    template <size_t I>
    static bool read_member(TextReader& r, T& out) {
        return Codec<typename F<I>::Type>::read(r, out.*F<I>::member);
    }
    template <size_t I>
    static bool from_member(TreeReader& t, Value& v, T& out) {
        return Codec<typename F<I>::Type>::from_value(t, v, out.*F<I>::member);
    }

    // Per-field function tables, built only for the operations a record is used with.
    static constexpr auto from_table() {
        return []<size_t... I>(std::index_sequence<I...>) {
            return std::array<bool (*)(TreeReader&, Value&, T&), N>{&from_member<I>...};
        }
        (std::make_index_sequence<N>{});
    }
    static constexpr auto read_table() {
        return []<size_t... I>(std::index_sequence<I...>) {
            return std::array<bool (*)(TextReader&, T&), N>{&read_member<I>...};
        }
        (std::make_index_sequence<N>{});
    }
    static constexpr auto default_table() {
        return []<size_t... I>(std::index_sequence<I...>) {
            return std::array<bool (*)(T&), N>{&apply_default<I>...};
        }
        (std::make_index_sequence<N>{});
    }
    static constexpr auto absent_table() {
        return []<size_t... I>(std::index_sequence<I...>) {
            return std::array<bool (*)(T&), N>{&apply_absent<I>...};
        }
        (std::make_index_sequence<N>{});
    }

    // Fields not seen take their by-name default, in field order; the first without one fails.
    template <class Missing>
    static bool settle(T& out, const std::array<bool, N>& seen, Missing&& missing) {
        static constexpr auto absent = absent_table();
        for (size_t i = 0; i < N; ++i) {
            if (!seen[i] && !absent[i](out)) return missing(i);
        }
        return true;
    }

    static bool read_members(TextReader& r, T& out) {
        static constexpr auto read = read_table();
        std::array<bool, N> seen{};
        bool first = true;
        for (;;) {
            std::string_view key;
            const int st = r.next_key(first, key);
            if (st < 0) return false;
            if (st == 0) break;
            const int idx = find_name(keys, key);
            if (idx < 0) {
                if (!r.colon() || !r.skip_value()) return false;
                continue;
            }
            // Refused at the key itself, before its colon and value.
            if (seen[idx]) return r.fail_here(duplicate_field_message(keys[idx]));
            if (!r.colon()) return false;
            if (!read[idx](r, out)) return false;
            seen[idx] = true;
        }
        return settle(out, seen, [&](size_t i) { return r.fail(missing_field_message(keys[i])); });
    }

    static bool read_elements(TextReader& r, T& out) {
        static constexpr auto read = read_table();
        static constexpr auto fallback = default_table();
        bool first = true;
        for (size_t i = 0; i < N; ++i) {
            bool has;
            if (!r.seq_next(first, has)) return false;
            if (has) {
                if (!read[i](r, out)) return false;
            } else if (!fallback[i](out)) {
                return r.fail(invalid_length_message(i, expected_len()));
            }
        }
        return true;
    }
};

// ---------------------------------------------------------------------------------------------
// Entry points

// Pretty text (two-space indent) into a sink; the sink's first error, if any.
template <class T>
Result<void> write_pretty(const T& v, Sink& sink) {
    std::string buf;
    Writer w(buf, true, &sink);
    Codec<T>::write(w, v);
    return w.finish();
}

template <class T>
std::string to_pretty(const T& v) {
    std::string out;
    Writer w(out, true);
    Codec<T>::write(w, v);
    return out;
}

// Compact text appended to a growable buffer.
template <class T>
void write_compact(const T& v, std::string& out) {
    Writer w(out, false);
    Codec<T>::write(w, v);
}

template <class T>
std::string to_compact(const T& v) {
    std::string out;
    write_compact(v, out);
    return out;
}

template <class T>
Value to_value(const T& v) {
    return Codec<T>::to_value(v);
}

// Reads one value of T at the reader's cursor.
template <class T>
bool read(TextReader& r, T& out) {
    return Codec<T>::read(r, out);
}

// Reads a whole document: one value of T, then only whitespace. Errors end with
// " at line L column C".
template <class T>
Result<T> from_text(std::string_view bytes, ReadOptions options = {}) {
    TextReader r(bytes, options);
    T v{};
    if (!Codec<T>::read(r, v) || !r.finish()) return std::unexpected(r.error());
    return v;
}

// Reads T from a tree, which is consumed. Errors carry no position.
template <class T>
Result<T> from_value(Value tree) {
    TreeReader t;
    T v{};
    if (!Codec<T>::from_value(t, tree, v)) return fail(std::move(t.message));
    return v;
}

// Parses a whole document into a tree (a key given twice keeps its last value unless the
// options refuse it).
Result<Value> parse(std::string_view bytes, ReadOptions options = {});

}  // namespace mf::base::json
