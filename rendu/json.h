#pragma once
// The small JSON model of the render library: its diagnostic lines on standard error and the
// memory statistics. Objects keep their members in ascending byte order of their keys, which is the
// order the lines and statistics are written in; output is compact (no spaces).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace rendu {

class Json {
public:
    using Array = std::vector<Json>;
    using Object = std::map<std::string, Json, std::less<>>;

    Json() = default;  // null
    Json(std::nullptr_t) {}
    Json(bool b) : v_(b) {}
    template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) Json(I i) {
        if constexpr (std::is_signed_v<I>) {
            if (i < 0) {
                v_ = static_cast<int64_t>(i);
                return;
            }
        }
        v_ = static_cast<uint64_t>(i);
    }
    Json(double d) : v_(d) {}
    Json(float f) : v_(static_cast<double>(f)) {}
    Json(std::string s) : v_(std::move(s)) {}
    Json(std::string_view s) : v_(std::string(s)) {}
    Json(const char* s) : v_(std::string(s)) {}
    Json(Array a) : v_(std::move(a)) {}
    Json(Object o) : v_(std::move(o)) {}

    static Json object() { return Json(Object{}); }
    static Json array() { return Json(Array{}); }

    bool is_null() const { return std::holds_alternative<std::nullptr_t>(v_); }
    bool is_bool() const { return std::holds_alternative<bool>(v_); }
    bool is_u64() const { return std::holds_alternative<uint64_t>(v_); }
    bool is_string() const { return std::holds_alternative<std::string>(v_); }
    bool is_array() const { return std::holds_alternative<Array>(v_); }
    bool is_object() const { return std::holds_alternative<Object>(v_); }

    // Accessors throw std::bad_variant_access on a kind mismatch.
    bool as_bool() const { return std::get<bool>(v_); }
    uint64_t as_u64() const { return std::get<uint64_t>(v_); }
    double as_double() const { return std::get<double>(v_); }
    const std::string& as_string() const { return std::get<std::string>(v_); }
    const Array& as_array() const { return std::get<Array>(v_); }
    Array& as_array() { return std::get<Array>(v_); }
    const Object& as_object() const { return std::get<Object>(v_); }
    Object& as_object() { return std::get<Object>(v_); }

    // Object member, or nullptr when absent or not an object.
    const Json* find(std::string_view key) const;
    // Object member; a missing one reads as null.
    const Json& operator[](std::string_view key) const;
    // Sets an object member (this must be an object).
    Json& set(std::string key, Json value);
    // Appends to an array (this must be an array).
    Json& push(Json value);

    std::string dump() const;

private:
    std::variant<std::nullptr_t, bool, uint64_t, int64_t, double, std::string, Array, Object> v_;
};

// Writes one diagnostic line: `line` compactly, then a newline, on standard error (or to the sink).
void write_diagnostic(const Json& line);

// Where diagnostic lines go instead of standard error; an empty sink restores standard error.
// Returns the previous sink. Tests use it to watch the lines.
using DiagnosticSink = std::function<void(std::string_view line)>;
DiagnosticSink set_diagnostic_sink(DiagnosticSink sink);

}  // namespace rendu
