#include "rendu/json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <utility>

namespace rendu {

namespace {

void write_string(std::string& out, const std::string& s) {
    out += '"';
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
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

void write_double(std::string& out, double d) {
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
    std::string_view text(buf, end - buf);
    out += text;
    // A float stays a float in the text: 12 is written 12.0.
    if (text.find_first_of(".eE") == std::string_view::npos) out += ".0";
}

struct Writer {
    std::string& out;
    void operator()(std::nullptr_t) { out += "null"; }
    void operator()(bool b) { out += b ? "true" : "false"; }
    void operator()(uint64_t u) { out += std::to_string(u); }
    void operator()(int64_t i) { out += std::to_string(i); }
    void operator()(double d) { write_double(out, d); }
    void operator()(const std::string& s) { write_string(out, s); }
    void operator()(const Json::Array& a) {
        out += '[';
        bool first = true;
        for (const auto& v : a) {
            if (!first) out += ',';
            first = false;
            out += v.dump();
        }
        out += ']';
    }
    void operator()(const Json::Object& o) {
        out += '{';
        bool first = true;
        for (const auto& [k, v] : o) {
            if (!first) out += ',';
            first = false;
            write_string(out, k);
            out += ':';
            out += v.dump();
        }
        out += '}';
    }
};

std::mutex sink_mutex;
DiagnosticSink sink;

}  // namespace

const Json* Json::find(std::string_view key) const {
    const auto* o = std::get_if<Object>(&v_);
    if (!o) return nullptr;
    auto it = o->find(key);
    return it == o->end() ? nullptr : &it->second;
}

const Json& Json::operator[](std::string_view key) const {
    static const Json null_value;
    const Json* v = find(key);
    return v ? *v : null_value;
}

Json& Json::set(std::string key, Json value) {
    as_object().insert_or_assign(std::move(key), std::move(value));
    return *this;
}

Json& Json::push(Json value) {
    as_array().push_back(std::move(value));
    return *this;
}

std::string Json::dump() const {
    std::string out;
    std::visit(Writer{out}, v_);
    return out;
}

void write_diagnostic(const Json& line) {
    std::string text = line.dump();
    std::lock_guard lock(sink_mutex);
    if (sink) {
        sink(text);
        return;
    }
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

DiagnosticSink set_diagnostic_sink(DiagnosticSink new_sink) {
    std::lock_guard lock(sink_mutex);
    return std::exchange(sink, std::move(new_sink));
}

}  // namespace rendu
