#include "base/json.h"

#include <fmt/core.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/text.h"

namespace mf::base::json {
namespace {

constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kEofList = "EOF while parsing a list";
constexpr std::string_view kEofObject = "EOF while parsing an object";
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kInvalidNumber = "invalid number";
constexpr std::string_view kTrailingComma = "trailing comma";
constexpr std::string_view kTrailingCharacters = "trailing characters";

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// ---- float text

// Lays out a shortest scientific text ("d.ddde±XX") in plain notation when the decimal exponent
// lies in [lo, hi], in exponent notation otherwise.
size_t layout_float(const char* sci, size_t len, int lo, int hi, char* out) {
    size_t n = 0;
    size_t i = 0;
    if (sci[0] == '-') {
        out[n++] = '-';
        i = 1;
    }
    char digits[32];
    size_t nd = 0;
    for (; i < len && sci[i] != 'e'; ++i) {
        if (sci[i] != '.') digits[nd++] = sci[i];
    }
    int e = 0;
    std::from_chars(sci + i + 1 + (sci[i + 1] == '+' ? 1 : 0), sci + len, e);
    if (nd == 1 && digits[0] == '0') {
        std::memcpy(out + n, "0.0", 3);
        return n + 3;
    }
    if (e >= lo && e <= hi) {
        if (e < 0) {
            out[n++] = '0';
            out[n++] = '.';
            for (int z = 0; z < -e - 1; ++z)
                out[n++] = '0';
            std::memcpy(out + n, digits, nd);
            return n + nd;
        }
        const size_t int_digits = static_cast<size_t>(e) + 1;
        if (nd <= int_digits) {
            std::memcpy(out + n, digits, nd);
            n += nd;
            for (size_t z = nd; z < int_digits; ++z)
                out[n++] = '0';
            out[n++] = '.';
            out[n++] = '0';
            return n;
        }
        std::memcpy(out + n, digits, int_digits);
        n += int_digits;
        out[n++] = '.';
        std::memcpy(out + n, digits + int_digits, nd - int_digits);
        return n + nd - int_digits;
    }
    out[n++] = digits[0];
    if (nd > 1) {
        out[n++] = '.';
        std::memcpy(out + n, digits + 1, nd - 1);
        n += nd - 1;
    }
    out[n++] = 'e';
    out[n++] = e < 0 ? '-' : '+';
    const auto r = std::to_chars(out + n, out + n + 8, e < 0 ? -e : e);
    return static_cast<size_t>(r.ptr - out);
}

template <class F>
size_t format_float(F v, int lo, int hi, char* out) {
    if (!std::isfinite(v)) {
        std::memcpy(out, "null", 4);
        return 4;
    }
    char sci[48];
    const auto r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
    return layout_float(sci, static_cast<size_t>(r.ptr - sci), lo, hi, out);
}

std::string f64_text(double d) {
    char buf[40];
    return std::string(buf, format_f64(d, buf));
}

// ---- strings

// Bytes a JSON string cannot hold as they are: quote, backslash and control characters.
constexpr std::array<bool, 256> kSpecial = [] {
    std::array<bool, 256> t{};
    for (int i = 0; i < 32; ++i)
        t[i] = true;
    t['"'] = true;
    t['\\'] = true;
    return t;
}();

}  // namespace

bool valid_utf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        // Eight ASCII bytes at a time.
        while (end - p >= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            if (w & 0x8080808080808080ull) break;
            p += 8;
        }
        if (p >= end) break;
        const unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        size_t n;
        uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (static_cast<size_t>(end - p) <= n) return false;
        for (size_t k = 1; k <= n; ++k) {
            if ((p[k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[k] & 0x3F);
        }
        if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        p += n + 1;
    }
    return true;
}

namespace {

// A string as messages show it: in double quotes, with quotes, backslashes and control
// characters escaped.
std::string quoted_text(std::string_view s) {
    std::string out = "\"";
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case 0:
                out += "\\0";
                break;
            default:
                if (c < 0x20 || c == 0x7F)
                    out += fmt::format("\\u{{{:x}}}", c);
                else
                    out += ch;
        }
    }
    out += '"';
    return out;
}

std::string integer_text(uint64_t u) {
    return fmt::format("integer `{}`", u);
}
std::string integer_text(int64_t i) {
    return fmt::format("integer `{}`", i);
}
std::string float_text(double d) {
    return fmt::format("floating point `{}`", f64_text(d));
}

// Decides between overflow and underflow for a number text that did not fit a double: the
// decimal exponent of its first significant digit is positive for overflow.
bool overflows(std::string_view text) {
    size_t i = text[0] == '-' ? 1 : 0;
    long long int_digits = 0;
    long long first = 0;  // decimal exponent of the first non-zero digit, before the exponent part
    bool seen = false;
    bool in_frac = false;
    long long frac_pos = 0;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (text[i] == '.') {
            in_frac = true;
            continue;
        }
        if (in_frac)
            ++frac_pos;
        else
            ++int_digits;
        if (text[i] != '0' && !seen) {
            seen = true;
            first = in_frac ? -frac_pos : int_digits;  // fixed up below for the integer part
        }
    }
    if (!seen) return false;
    if (first > 0) first = int_digits - first;
    long long exp = 0;
    if (i < text.size()) {
        ++i;
        bool neg = false;
        if (text[i] == '+' || text[i] == '-') neg = text[i++] == '-';
        for (; i < text.size(); ++i)
            exp = std::min<long long>(exp * 10 + (text[i] - '0'), 1'000'000'000);
        if (neg) exp = -exp;
    }
    return first + exp > 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Value

std::optional<double> Value::as_number() const {
    if (const auto* u = std::get_if<uint64_t>(&data)) return static_cast<double>(*u);
    if (const auto* i = std::get_if<int64_t>(&data)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&data)) return *d;
    return std::nullopt;
}

const Value* Value::find(std::string_view key) const {
    const Object* o = as_object();
    if (!o) return nullptr;
    const auto it = o->find(key);
    return it == o->end() ? nullptr : &it->second;
}

Value Codec<float>::to_value(float v) {
    return std::isfinite(v) ? Value(static_cast<double>(v)) : Value();
}
Value Codec<double>::to_value(double v) {
    return std::isfinite(v) ? Value(v) : Value();
}

// ---------------------------------------------------------------------------------------------
// Writer

size_t format_f32(float v, char* out) {
    return format_float(v, -6, 12, out);
}
size_t format_f64(double v, char* out) {
    return format_float(v, -5, 15, out);
}

void Writer::newline_indent() {
    // A line feed and up to 127 levels of indent in one append.
    static constexpr auto kIndent = [] {
        std::array<char, 1 + 2 * 127> t{};
        t[0] = '\n';
        for (size_t i = 1; i < t.size(); ++i)
            t[i] = ' ';
        return t;
    }();
    const size_t n = static_cast<size_t>(depth_) * 2;
    if (n < kIndent.size()) {
        out_.append(kIndent.data(), n + 1);
        return;
    }
    out_ += '\n';
    out_.append(n, ' ');
}

void Writer::maybe_flush() {
    if (!sink_ || out_.size() < 8192) return;
    if (!error_) {
        auto r = sink_->write(out_);
        if (!r) error_ = std::move(r.error());
    }
    out_.clear();
}

void Writer::begin_object() {
    out_ += '{';
    ++depth_;
    first_ = true;
}

void Writer::key(std::string_view key) {
    maybe_flush();
    if (pretty_) {
        if (!first_) out_ += ',';
        newline_indent();
    } else if (!first_) {
        out_ += ',';
    }
    first_ = false;
    string(key);
    if (pretty_)
        out_ += ": ";
    else
        out_ += ':';
}

void Writer::end_object() {
    --depth_;
    if (pretty_ && !first_) newline_indent();
    out_ += '}';
    first_ = false;
}

void Writer::begin_array() {
    out_ += '[';
    ++depth_;
    first_ = true;
}

void Writer::element() {
    maybe_flush();
    if (!first_) out_ += ',';
    if (pretty_) newline_indent();
    first_ = false;
}

void Writer::end_array() {
    --depth_;
    if (pretty_ && !first_) newline_indent();
    out_ += ']';
    first_ = false;
}

void Writer::u64(uint64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
}

void Writer::i64(int64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
}

void Writer::f32(float v) {
    char buf[40];
    out_.append(buf, format_f32(v, buf));
}

void Writer::f64(double v) {
    char buf[40];
    out_.append(buf, format_f64(v, buf));
}

void Writer::string(std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out_ += '"';
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (!kSpecial[c]) continue;
        out_.append(s.data() + start, i - start);
        start = i + 1;
        switch (c) {
            case '"':
                out_ += "\\\"";
                break;
            case '\\':
                out_ += "\\\\";
                break;
            case '\b':
                out_ += "\\b";
                break;
            case '\t':
                out_ += "\\t";
                break;
            case '\n':
                out_ += "\\n";
                break;
            case '\f':
                out_ += "\\f";
                break;
            case '\r':
                out_ += "\\r";
                break;
            default: {
                const char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
                out_.append(esc, 6);
            }
        }
    }
    out_.append(s.data() + start, s.size() - start);
    out_ += '"';
}

Result<void> Writer::finish() {
    if (sink_ && !out_.empty()) {
        if (!error_) {
            auto r = sink_->write(out_);
            if (!r) error_ = std::move(r.error());
        }
        out_.clear();
    }
    if (error_) return std::unexpected(*error_);
    return {};
}

void write_value(Writer& w, const Value& v) {
    std::visit(
        [&]<class X>(const X& x) {
            if constexpr (std::is_same_v<X, std::nullptr_t>) {
                w.null();
            } else if constexpr (std::is_same_v<X, bool>) {
                w.boolean(x);
            } else if constexpr (std::is_same_v<X, uint64_t>) {
                w.u64(x);
            } else if constexpr (std::is_same_v<X, int64_t>) {
                w.i64(x);
            } else if constexpr (std::is_same_v<X, double>) {
                w.f64(x);
            } else if constexpr (std::is_same_v<X, std::string>) {
                w.string(x);
            } else if constexpr (std::is_same_v<X, Value::Array>) {
                w.begin_array();
                for (const Value& e : x) {
                    w.element();
                    write_value(w, e);
                }
                w.end_array();
            } else {
                w.begin_object();
                for (const auto& [k, e] : x) {
                    w.key(k);
                    write_value(w, e);
                }
                w.end_object();
            }
        },
        v.data);
}

// ---------------------------------------------------------------------------------------------
// Messages

std::string invalid_type_message(std::string_view found, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", found, expected);
}

std::string invalid_value_message(std::string_view found, std::string_view expected) {
    return fmt::format("invalid value: {}, expected {}", found, expected);
}

std::string invalid_length_message(size_t n, std::string_view expected) {
    return fmt::format("invalid length {}, expected {}", n, expected);
}

std::string missing_field_message(std::string_view field) {
    return fmt::format("missing field `{}`", field);
}

std::string duplicate_field_message(std::string_view field) {
    return fmt::format("duplicate field `{}`", field);
}

std::string unknown_variant_message(std::string_view name, std::span<const std::string_view> names) {
    std::string out = fmt::format("unknown variant `{}`, ", name);
    if (names.empty()) return out + "there are no variants";
    out += "expected ";
    if (names.size() == 1) return out + fmt::format("`{}`", names[0]);
    if (names.size() == 2) return out + fmt::format("`{}` or `{}`", names[0], names[1]);
    out += "one of ";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) out += ", ";
        out += '`';
        out += names[i];
        out += '`';
    }
    return out;
}

std::string found_text(const Value& v) {
    return std::visit(
        [&]<class X>(const X& x) -> std::string {
            if constexpr (std::is_same_v<X, std::nullptr_t>)
                return "null";
            else if constexpr (std::is_same_v<X, bool>)
                return x ? "boolean `true`" : "boolean `false`";
            else if constexpr (std::is_same_v<X, uint64_t> || std::is_same_v<X, int64_t>)
                return integer_text(x);
            else if constexpr (std::is_same_v<X, double>)
                return float_text(x);
            else if constexpr (std::is_same_v<X, std::string>)
                return "string " + quoted_text(x);
            else if constexpr (std::is_same_v<X, Value::Array>)
                return "sequence";
            else
                return "map";
        },
        v.data);
}

namespace detail {

std::string sized_text(std::string_view head, size_t n, std::string_view tail) {
    return fmt::format("{}{}{}", head, n, tail);
}

bool read_variant_name(TextReader& r, std::span<const std::string_view> names, int& idx) {
    std::string_view name;
    if (!r.read_str(name, "variant identifier")) return false;
    idx = find_name(names, name);
    if (idx < 0) return r.fail_here(unknown_variant_message(name, names));
    return true;
}

bool read_enum_close(TextReader& r, bool ok) {
    if (!ok) return false;
    const int c = r.peek_ws();
    if (c == '}') {
        r.eat();
        return true;
    }
    if (c < 0) return r.fail_here(std::string(kEofObject));
    return r.fail_here("expected value");
}

bool tree_variant(TreeReader& t, Value& v, std::span<const std::string_view> names, int& idx,
                  Value*& payload) {
    std::string_view name;
    payload = nullptr;
    if (const std::string* s = v.as_string()) {
        name = *s;
    } else if (Value::Object* o = v.as_object()) {
        if (o->size() != 1) return t.fail(invalid_value_message("map", "map with a single key"));
        name = o->begin()->first;
        payload = &o->begin()->second;
    } else {
        return t.invalid_type(v, "string or map");
    }
    idx = find_name(names, name);
    if (idx < 0) return t.fail(unknown_variant_message(name, names));
    return true;
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// TreeReader

bool TreeReader::invalid_type(const Value& found, std::string_view expected) {
    return fail(invalid_type_message(found_text(found), expected));
}

bool TreeReader::read_unsigned(const Value& v, uint64_t max, std::string_view type, uint64_t& out) {
    if (const auto* u = std::get_if<uint64_t>(&v.data)) {
        if (*u > max) return fail(invalid_value_message(integer_text(*u), type));
        out = *u;
        return true;
    }
    if (const auto* i = std::get_if<int64_t>(&v.data))
        return fail(invalid_value_message(integer_text(*i), type));
    return invalid_type(v, type);
}

bool TreeReader::read_signed(const Value& v, int64_t min, int64_t max, std::string_view type, int64_t& out) {
    if (const auto* u = std::get_if<uint64_t>(&v.data)) {
        if (*u > static_cast<uint64_t>(max)) return fail(invalid_value_message(integer_text(*u), type));
        out = static_cast<int64_t>(*u);
        return true;
    }
    if (const auto* i = std::get_if<int64_t>(&v.data)) {
        if (*i < min || *i > max) return fail(invalid_value_message(integer_text(*i), type));
        out = *i;
        return true;
    }
    return invalid_type(v, type);
}

namespace {

// Any JSON number converts to a float: integers straight to the float's type, others narrowed
// from f64.
template <class F>
bool tree_float(TreeReader& t, const Value& v, std::string_view type, F& out) {
    if (const auto* u = std::get_if<uint64_t>(&v.data))
        out = static_cast<F>(*u);
    else if (const auto* i = std::get_if<int64_t>(&v.data))
        out = static_cast<F>(*i);
    else if (const auto* d = std::get_if<double>(&v.data))
        out = static_cast<F>(*d);
    else
        return t.invalid_type(v, type);
    return true;
}

}  // namespace

bool TreeReader::read_f32(const Value& v, float& out) {
    return tree_float(*this, v, "f32", out);
}

bool TreeReader::read_f64(const Value& v, double& out) {
    return tree_float(*this, v, "f64", out);
}

// ---------------------------------------------------------------------------------------------
// TextReader

TextReader::TextReader(std::string_view bytes, ReadOptions options)
    : data_(bytes.data()), size_(bytes.size()), refuse_doubled_keys_(options.refuse_doubled_keys) {}

int TextReader::peek_ws() {
    while (pos_ < size_) {
        const char c = data_[pos_];
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
            ++pos_;
            continue;
        }
        return static_cast<unsigned char>(c);
    }
    return -1;
}

bool TextReader::fail(std::string message) {
    message_ = std::move(message);
    placed_ = false;
    failed_ = true;
    return false;
}

bool TextReader::fail_here(std::string message) {
    message_ = std::move(message);
    at_ = pos_;
    placed_ = true;
    failed_ = true;
    return false;
}

bool TextReader::fail_next(std::string message) {
    message_ = std::move(message);
    at_ = std::min(size_, pos_ + 1);
    placed_ = true;
    failed_ = true;
    return false;
}

void TextReader::place() {
    if (placed_) return;
    at_ = pos_;
    placed_ = true;
}

Error TextReader::error() {
    place();
    size_t line = 1;
    size_t line_start = 0;
    for (size_t i = 0; i < at_; ++i) {
        if (data_[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    return Error(fmt::format("{} at line {} column {}", message_, line, at_ - line_start));
}

bool TextReader::enter() {
    if (--depth_ == 0) return fail_next("recursion limit exceeded");
    ++pos_;
    return true;
}

bool TextReader::seq_next(bool& first, bool& has) {
    const int c = peek_ws();
    if (c < 0) return fail_next(std::string(kEofList));
    if (c == ']') {
        has = false;
        return true;
    }
    if (first) {
        first = false;
        has = true;
        return true;
    }
    if (c != ',') return fail_next("expected `,` or `]`");
    ++pos_;
    const int d = peek_ws();
    if (d == ']') return fail_next(std::string(kTrailingComma));
    if (d < 0) return fail_next(std::string(kEofValue));
    has = true;
    return true;
}

bool TextReader::end_seq(bool ok) {
    if (!ok) {
        // A reader's error without a position takes the place where closing stopped.
        if (!placed_) {
            const int c = peek_ws();
            if (c == ']') {
                ++pos_;
            } else if (c == ',') {
                ++pos_;
                peek_ws();
            }
            place();
        }
        return false;
    }
    const int c = peek_ws();
    if (c == ']') {
        ++pos_;
        return true;
    }
    if (c == ',') {
        ++pos_;
        if (peek_ws() == ']') return fail_next(std::string(kTrailingComma));
        return fail_next(std::string(kTrailingCharacters));
    }
    if (c < 0) return fail_next(std::string(kEofList));
    return fail_next(std::string(kTrailingCharacters));
}

int TextReader::next_key(bool& first, std::string_view& key) {
    int c = peek_ws();
    if (c == '}') return 0;
    if (c == ',' && !first) {
        ++pos_;
        c = peek_ws();
    } else if (c >= 0) {
        if (!first) {
            fail_next("expected `,` or `}`");
            return -1;
        }
        first = false;
    } else {
        fail_next(std::string(kEofObject));
        return -1;
    }
    if (c == '"') {
        ++pos_;
        return parse_str(key, false) ? 1 : -1;
    }
    if (c == '}')
        fail_next(std::string(kTrailingComma));
    else if (c < 0)
        fail_next(std::string(kEofValue));
    else
        fail_next("key must be a string");
    return -1;
}

bool TextReader::colon() {
    const int c = peek_ws();
    if (c == ':') {
        ++pos_;
        return true;
    }
    if (c < 0) return fail_next(std::string(kEofObject));
    return fail_next("expected `:`");
}

bool TextReader::end_map(bool ok) {
    if (!ok) {
        if (!placed_) {
            if (peek_ws() == '}') ++pos_;
            place();
        }
        return false;
    }
    const int c = peek_ws();
    if (c == '}') {
        ++pos_;
        return true;
    }
    if (c == ',') return fail_next(std::string(kTrailingComma));
    if (c < 0) return fail_next(std::string(kEofObject));
    return fail_next(std::string(kTrailingCharacters));
}

bool TextReader::parse_ident(const char* rest) {
    for (; *rest; ++rest) {
        if (pos_ >= size_) return fail_here(std::string(kEofValue));
        if (data_[pos_++] != *rest) return fail_here("expected ident");
    }
    return true;
}

bool TextReader::parse_number(Number& out) {
    return scan_number(true, out);
}

bool TextReader::scan_number(bool convert, Number& out) {
    const size_t start = pos_;
    const bool neg = data_[pos_] == '-';
    if (neg) ++pos_;
    if (pos_ >= size_) return fail_here(std::string(kEofValue));
    const char first = data_[pos_++];
    uint64_t sig = 0;
    bool is_float = false;
    if (first == '0') {
        if (pos_ < size_ && is_digit(data_[pos_])) return fail_next(std::string(kInvalidNumber));
    } else if (first >= '1' && first <= '9') {
        sig = static_cast<uint64_t>(first - '0');
        while (pos_ < size_ && is_digit(data_[pos_])) {
            const auto d = static_cast<uint64_t>(data_[pos_] - '0');
            // Past u64 the integer is read as a float.
            if (!is_float && sig > (UINT64_MAX - d) / 10) is_float = true;
            if (!is_float) sig = sig * 10 + d;
            ++pos_;
        }
    } else {
        return fail_here(std::string(kInvalidNumber));
    }
    if (pos_ < size_ && data_[pos_] == '.') {
        ++pos_;
        const size_t digits = pos_;
        while (pos_ < size_ && is_digit(data_[pos_]))
            ++pos_;
        if (pos_ == digits) {
            return fail_next(std::string(pos_ < size_ ? kInvalidNumber : kEofValue));
        }
        is_float = true;
    }
    if (pos_ < size_ && (data_[pos_] == 'e' || data_[pos_] == 'E')) {
        ++pos_;
        if (pos_ < size_ && (data_[pos_] == '+' || data_[pos_] == '-')) ++pos_;
        if (pos_ >= size_) return fail_here(std::string(kEofValue));
        if (!is_digit(data_[pos_++])) return fail_here(std::string(kInvalidNumber));
        while (pos_ < size_ && is_digit(data_[pos_]))
            ++pos_;
        is_float = true;
    }
    if (!convert) return true;
    if (!is_float) {
        if (!neg) {
            out.kind = Number::U;
            out.u = sig;
        } else if (sig == 0) {
            // "-0" has no integer form.
            out.kind = Number::F;
            out.f = -0.0;
        } else if (sig <= (uint64_t{1} << 63)) {
            out.kind = Number::I;
            out.i = static_cast<int64_t>(0 - sig);
        } else {
            out.kind = Number::F;
            out.f = -static_cast<double>(sig);
        }
        return true;
    }
    double d = 0;
    const auto r = std::from_chars(data_ + start, data_ + pos_, d);
    if (r.ec == std::errc::result_out_of_range) {
        if (overflows(std::string_view(data_ + start, pos_ - start))) return fail_here("number out of range");
        d = neg ? -0.0 : 0.0;
    }
    out.kind = Number::F;
    out.f = d;
    return true;
}

bool TextReader::parse_escape() {
    if (pos_ >= size_) return fail_here(std::string(kEofString));
    const char c = data_[pos_++];
    switch (c) {
        case '"':
            scratch_ += '"';
            return true;
        case '\\':
            scratch_ += '\\';
            return true;
        case '/':
            scratch_ += '/';
            return true;
        case 'b':
            scratch_ += '\b';
            return true;
        case 'f':
            scratch_ += '\f';
            return true;
        case 'n':
            scratch_ += '\n';
            return true;
        case 'r':
            scratch_ += '\r';
            return true;
        case 't':
            scratch_ += '\t';
            return true;
        case 'u':
            break;
        default:
            return fail_here("invalid escape");
    }
    auto hex4 = [&](uint32_t& v) {
        if (size_ - pos_ < 4) {
            pos_ = size_;
            return fail_here(std::string(kEofString));
        }
        v = 0;
        for (int k = 0; k < 4; ++k) {
            const int h = hex_digit(data_[pos_ + static_cast<size_t>(k)]);
            if (h < 0) {
                pos_ += 4;
                return fail_here("invalid escape");
            }
            v = v * 16 + static_cast<uint32_t>(h);
        }
        pos_ += 4;
        return true;
    };
    uint32_t n;
    if (!hex4(n)) return false;
    if (n >= 0xDC00 && n <= 0xDFFF) return fail_here("lone leading surrogate in hex escape");
    if (n < 0xD800 || n > 0xDBFF) {
        append_utf8(scratch_, n);
        return true;
    }
    // A leading surrogate needs its trailing half as a second escape.
    for (const char want : {'\\', 'u'}) {
        if (pos_ >= size_) return fail_here(std::string(kEofString));
        if (data_[pos_++] != want) return fail_here("unexpected end of hex escape");
    }
    uint32_t n2;
    if (!hex4(n2)) return false;
    if (n2 < 0xDC00 || n2 > 0xDFFF) return fail_here("lone leading surrogate in hex escape");
    append_utf8(scratch_, (((n - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000);
    return true;
}

bool TextReader::parse_str(std::string_view& out, bool) {
    size_t start = pos_;
    bool copied = false;
    scratch_.clear();
    for (;;) {
        while (pos_ < size_ && !kSpecial[static_cast<unsigned char>(data_[pos_])])
            ++pos_;
        if (pos_ >= size_) return fail_here(std::string(kEofString));
        const char c = data_[pos_];
        if (c == '"') {
            if (copied) {
                scratch_.append(data_ + start, pos_ - start);
                out = scratch_;
            } else {
                out = std::string_view(data_ + start, pos_ - start);
            }
            ++pos_;
            if (!valid_utf8(out)) return fail_here("invalid unicode code point");
            return true;
        }
        if (c == '\\') {
            scratch_.append(data_ + start, pos_ - start);
            copied = true;
            ++pos_;
            if (!parse_escape()) return false;
            start = pos_;
            continue;
        }
        ++pos_;
        return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
    }
}

bool TextReader::skip_str() {
    for (;;) {
        while (pos_ < size_ && !kSpecial[static_cast<unsigned char>(data_[pos_])])
            ++pos_;
        if (pos_ >= size_) return fail_here(std::string(kEofString));
        const char c = data_[pos_++];
        if (c == '"') return true;
        if (c != '\\') return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
        if (pos_ >= size_) return fail_here(std::string(kEofString));
        const char e = data_[pos_++];
        if (e == 'u') {
            if (size_ - pos_ < 4) {
                pos_ = size_;
                return fail_here(std::string(kEofString));
            }
            for (int k = 0; k < 4; ++k) {
                if (hex_digit(data_[pos_ + static_cast<size_t>(k)]) < 0) {
                    pos_ += 4;
                    return fail_here("invalid escape");
                }
            }
            pos_ += 4;
        } else if (!std::strchr("\"\\/bfnrt", e) || e == 0) {
            return fail_here("invalid escape");
        }
    }
}

bool TextReader::read_str(std::string_view& out, std::string_view expected) {
    const int c = peek_ws();
    if (c < 0) return eof_value();
    if (c != '"') return invalid_type(expected);
    ++pos_;
    return parse_str(out, false);
}

bool TextReader::read_string(std::string& out) {
    std::string_view s;
    if (!read_str(s, "a string")) return false;
    out.assign(s);
    return true;
}

bool TextReader::invalid_type(std::string_view expected) {
    const int c = peek_ws();
    std::string found;
    switch (c) {
        case 'n':
            ++pos_;
            if (!parse_ident("ull")) return false;
            found = "null";
            break;
        case 't':
            ++pos_;
            if (!parse_ident("rue")) return false;
            found = "boolean `true`";
            break;
        case 'f':
            ++pos_;
            if (!parse_ident("alse")) return false;
            found = "boolean `false`";
            break;
        case '"': {
            ++pos_;
            std::string_view s;
            if (!parse_str(s, false)) return false;
            found = "string " + quoted_text(s);
            break;
        }
        case '[':
            found = "sequence";
            break;
        case '{':
            found = "map";
            break;
        default:
            if (c == '-' || (c >= '0' && c <= '9')) {
                Number n;
                if (!parse_number(n)) return false;
                found = n.kind == Number::U   ? integer_text(n.u)
                        : n.kind == Number::I ? integer_text(n.i)
                                              : float_text(n.f);
                break;
            }
            return expected_value();
    }
    return fail_here(invalid_type_message(found, expected));
}

bool TextReader::read_null() {
    const int c = peek_ws();
    if (c < 0) return eof_value();
    if (c != 'n') return invalid_type("unit");
    ++pos_;
    return parse_ident("ull");
}

bool TextReader::peek_null(bool& is_null) {
    is_null = peek_ws() == 'n';
    if (!is_null) return true;
    ++pos_;
    return parse_ident("ull");
}

bool TextReader::read_bool(bool& out) {
    const int c = peek_ws();
    if (c < 0) return eof_value();
    if (c == 't') {
        ++pos_;
        out = true;
        return parse_ident("rue");
    }
    if (c == 'f') {
        ++pos_;
        out = false;
        return parse_ident("alse");
    }
    return invalid_type("a boolean");
}

bool TextReader::number_at(std::string_view type, Number& n) {
    const int c = peek_ws();
    if (c < 0) return eof_value();
    if (c != '-' && !(c >= '0' && c <= '9')) return invalid_type(type);
    return parse_number(n);
}

bool TextReader::read_unsigned(uint64_t max, std::string_view type, uint64_t& out) {
    Number n;
    if (!number_at(type, n)) return false;
    switch (n.kind) {
        case Number::U:
            if (n.u > max) return fail_here(invalid_value_message(integer_text(n.u), type));
            out = n.u;
            return true;
        case Number::I:
            return fail_here(invalid_value_message(integer_text(n.i), type));
        default:
            return fail_here(invalid_type_message(float_text(n.f), type));
    }
}

bool TextReader::read_signed(int64_t min, int64_t max, std::string_view type, int64_t& out) {
    Number n;
    if (!number_at(type, n)) return false;
    switch (n.kind) {
        case Number::U:
            if (n.u > static_cast<uint64_t>(max))
                return fail_here(invalid_value_message(integer_text(n.u), type));
            out = static_cast<int64_t>(n.u);
            return true;
        case Number::I:
            if (n.i < min) return fail_here(invalid_value_message(integer_text(n.i), type));
            out = n.i;
            return true;
        default:
            return fail_here(invalid_type_message(float_text(n.f), type));
    }
}

bool TextReader::read_f32(float& out) {
    Number n;
    if (!number_at("f32", n)) return false;
    // Integers convert straight to f32; other numbers are read as f64 and narrowed.
    out = n.kind == Number::U   ? static_cast<float>(n.u)
          : n.kind == Number::I ? static_cast<float>(n.i)
                                : static_cast<float>(n.f);
    return true;
}

bool TextReader::read_f64(double& out) {
    Number n;
    if (!number_at("f64", n)) return false;
    out = n.kind == Number::U   ? static_cast<double>(n.u)
          : n.kind == Number::I ? static_cast<double>(n.i)
                                : n.f;
    return true;
}

bool TextReader::skip_value() {
    // Iterative, with the open brackets on a stack: skipped values take no nesting level.
    std::string frames;
    char enclosing = 0;
    Number unused;
    for (;;) {
        const int c = peek_ws();
        if (c < 0) return eof_value();
        char frame = 0;
        switch (c) {
            case 'n':
                ++pos_;
                if (!parse_ident("ull")) return false;
                break;
            case 't':
                ++pos_;
                if (!parse_ident("rue")) return false;
                break;
            case 'f':
                ++pos_;
                if (!parse_ident("alse")) return false;
                break;
            case '"':
                ++pos_;
                if (!skip_str()) return false;
                break;
            case '[':
            case '{':
                if (enclosing) frames += enclosing;
                enclosing = 0;
                ++pos_;
                frame = static_cast<char>(c);
                break;
            default:
                if (c == '-' || (c >= '0' && c <= '9')) {
                    if (!scan_number(false, unused)) return false;
                    break;
                }
                return expected_value();
        }
        bool accept_comma;
        if (frame) {
            accept_comma = false;
        } else if (enclosing) {
            frame = enclosing;
            enclosing = 0;
            accept_comma = true;
        } else if (!frames.empty()) {
            frame = frames.back();
            frames.pop_back();
            accept_comma = true;
        } else {
            return true;
        }
        for (;;) {
            const int d = peek_ws();
            if (d == ',' && accept_comma) {
                ++pos_;
                break;
            }
            if ((d == ']' && frame == '[') || (d == '}' && frame == '{')) {
                ++pos_;
                if (frames.empty()) return true;
                frame = frames.back();
                frames.pop_back();
                accept_comma = true;
                continue;
            }
            if (d < 0) return fail_next(std::string(frame == '[' ? kEofList : kEofObject));
            if (accept_comma) return fail_next(frame == '[' ? "expected `,` or `]`" : "expected `,` or `}`");
            break;
        }
        if (frame == '{') {
            const int k = peek_ws();
            if (k < 0) return fail_next(std::string(kEofObject));
            if (k != '"') return fail_next("expected `\"`");
            ++pos_;
            if (!skip_str()) return false;
            const int col = peek_ws();
            if (col < 0) return fail_next(std::string(kEofObject));
            if (col != ':') return fail_next("expected `:`");
            ++pos_;
        }
        enclosing = frame;
    }
}

bool TextReader::read_value(Value& out) {
    return read_any(out);
}

bool TextReader::read_any(Value& out) {
    const int c = peek_ws();
    if (c < 0) return eof_value();
    switch (c) {
        case 'n':
            ++pos_;
            out = Value();
            return parse_ident("ull");
        case 't':
            ++pos_;
            out = Value(true);
            return parse_ident("rue");
        case 'f':
            ++pos_;
            out = Value(false);
            return parse_ident("alse");
        case '"': {
            ++pos_;
            std::string_view s;
            if (!parse_str(s, true)) return false;
            out = Value(s);
            return true;
        }
        case '[': {
            if (!enter()) return false;
            Value::Array a;
            bool first = true;
            bool ok = true;
            for (;;) {
                bool has;
                if (!seq_next(first, has)) {
                    ok = false;
                    break;
                }
                if (!has) break;
                if (!read_any(a.emplace_back())) {
                    ok = false;
                    break;
                }
            }
            leave();
            out = std::move(a);
            return end_seq(ok);
        }
        case '{': {
            if (!enter()) return false;
            Value::Object o;
            bool first = true;
            bool ok = true;
            for (;;) {
                std::string_view k;
                const int st = next_key(first, k);
                if (st <= 0) {
                    ok = st == 0;
                    break;
                }
                // Refused at the key itself, as a record refuses its own fields.
                if (refuse_doubled_keys_ && o.contains(k)) {
                    fail_here(duplicate_field_message(k));
                    ok = false;
                    break;
                }
                std::string key(k);
                Value v;
                if (!colon() || !read_any(v)) {
                    ok = false;
                    break;
                }
                o.insert_or_assign(std::move(key), std::move(v));
            }
            leave();
            out = std::move(o);
            return end_map(ok);
        }
        default:
            if (c == '-' || (c >= '0' && c <= '9')) {
                Number n;
                if (!parse_number(n)) return false;
                if (n.kind == Number::U)
                    out = Value(n.u);
                else if (n.kind == Number::I)
                    out = Value(n.i);
                else
                    out = Value(n.f);
                return true;
            }
            return expected_value();
    }
}

bool TextReader::finish() {
    if (peek_ws() >= 0) return fail_next(std::string(kTrailingCharacters));
    return true;
}

Result<Value> parse(std::string_view bytes, ReadOptions options) {
    TextReader r(bytes, options);
    Value v;
    if (!r.read_value(v) || !r.finish()) return std::unexpected(r.error());
    return v;
}

}  // namespace mf::base::json
