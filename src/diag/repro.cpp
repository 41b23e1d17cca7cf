#include "diag/repro.h"

#include <fmt/format.h>
#include <locale.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "base/num.h"

namespace mf::diag {
namespace {

constexpr std::string_view prefix = "MF1-";
constexpr size_t payload_size = 34;
constexpr std::string_view alphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr std::string_view usage_text =
    "Use /tp <x> <y> <z>, or /repro <MF1-code> (F3 shows the code, F4 copies it)";

using Payload = std::array<uint8_t, payload_size>;

uint8_t check_byte(const uint8_t* bytes, size_t n) {
    uint32_t h = 0x811C9DC5u;
    for (size_t i = 0; i < n; ++i) {
        h ^= bytes[i];
        h *= 0x01000193u;
    }
    return static_cast<uint8_t>(h ^ (h >> 8) ^ (h >> 16) ^ (h >> 24));
}

template <class T>
void put_le(Payload& p, size_t at, T v) {
    auto u = static_cast<std::make_unsigned_t<T>>(v);
    for (size_t i = 0; i < sizeof(T); ++i)
        p[at + i] = static_cast<uint8_t>(u >> (8 * i));
}

template <class T>
T get_le(const std::vector<uint8_t>& p, size_t at) {
    uint64_t u = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        u |= uint64_t{p[at + i]} << (8 * i);
    return static_cast<T>(static_cast<std::make_unsigned_t<T>>(u));
}

// One UTF-8 character: its code point (or none when the bytes are not valid UTF-8) and its length.
struct Utf8Char {
    std::optional<char32_t> cp;
    size_t len = 1;
};

Utf8Char next_char(std::string_view s, size_t i) {
    auto b = static_cast<uint8_t>(s[i]);
    if (b < 0x80) return {b, 1};
    size_t len = b >= 0xF0 && b < 0xF8 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    if (len == 0 || i + len > s.size()) return {std::nullopt, 1};
    char32_t cp = b & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
        auto c = static_cast<uint8_t>(s[i + k]);
        if ((c & 0xC0) != 0x80) return {std::nullopt, 1};
        cp = (cp << 6) | (c & 0x3F);
    }
    return {cp, len};
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// The length of the white space character at i, 0 when there is none.
size_t white_space_at(std::string_view s, size_t i) {
    Utf8Char ch = next_char(s, i);
    return ch.cp && is_white_space(*ch.cp) ? ch.len : 0;
}

std::string_view trim(std::string_view s) {
    size_t start = 0;
    while (start < s.size()) {
        size_t n = white_space_at(s, start);
        if (n == 0) break;
        start += n;
    }
    s.remove_prefix(start);
    // Trailing white space: find the last position where only white space follows.
    size_t end = 0;
    for (size_t i = 0; i < s.size();) {
        size_t n = white_space_at(s, i);
        if (n == 0) {
            i += next_char(s, i).len;
            end = i;
        } else {
            i += n;
        }
    }
    return s.substr(0, end);
}

bool has_prefix(std::string_view s) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != prefix[i]) return false;
    }
    return true;
}

std::optional<uint8_t> base32_value(char32_t c) {
    if (c >= 'a' && c <= 'z') c = c - 'a' + 'A';
    if (c == 'I' || c == 'L') return 1;
    if (c == 'O') return 0;
    if (c >= 0x80) return std::nullopt;
    size_t at = alphabet.find(static_cast<char>(c));
    if (at == std::string_view::npos) return std::nullopt;
    return static_cast<uint8_t>(at);
}

// A decimal number as the standard text-to-float conversion reads it: optional sign, digits,
// fraction, exponent, or "inf"/"infinity"/"nan".
std::optional<double> parse_number(std::string_view w) {
    if (w.empty()) return std::nullopt;
    bool negative = false;
    if (w[0] == '+' || w[0] == '-') {
        negative = w[0] == '-';
        w.remove_prefix(1);
    }
    if (w.empty() || w[0] == '+' || w[0] == '-') return std::nullopt;
    double v = 0.0;
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    if (end != w.data() + w.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone here; the C reader gives the infinity or the tiny
        // value a text-to-float conversion means, whatever locale the program runs under.
        static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
        std::string copy(w);
        v = strtod_l(copy.c_str(), nullptr, c_locale);
    } else if (ec != std::errc()) {
        return std::nullopt;
    }
    return negative ? -v : v;
}

int32_t sixteenths(double v) {
    return base::saturating_cast<int32_t>(std::round(v * 16.0));
}

uint16_t version_piece(std::string_view piece) {
    if (!piece.empty() && piece[0] == '+') piece.remove_prefix(1);
    if (piece.empty()) return 0;
    uint32_t v = 0;
    for (char c : piece) {
        if (c < '0' || c > '9') return 0;
        v = v * 10 + static_cast<uint32_t>(c - '0');
        if (v > 0xFFFF) return 0;
    }
    return static_cast<uint16_t>(v);
}

}  // namespace

ReproState repro_payload(uint64_t seed, uint8_t world_kind, float px, float py, float pz, float yaw,
                         float pitch, const SkyClock& clock) {
    ReproState s;
    std::array<uint16_t, 3> version{};
    std::string_view rest = repro_game_version;
    for (size_t i = 0; i < version.size(); ++i) {
        size_t dot = rest.find('.');
        bool last = dot == std::string_view::npos;
        version[i] = version_piece(rest.substr(0, dot));
        if (last) break;
        rest.remove_prefix(dot + 1);
    }
    s.version_major = version[0];
    s.version_minor = version[1];
    s.version_patch = version[2];
    s.seed = seed;
    s.islands = world_kind == world_kind_islands;
    s.x = base::saturating_cast<int32_t>(std::round(px * 16.0f));
    s.y = base::saturating_cast<int32_t>(std::round(py * 16.0f));
    s.z = base::saturating_cast<int32_t>(std::round(pz * 16.0f));

    float r = std::fmod(yaw, base::kTwoPi);
    if (r < 0.0f) r += base::kTwoPi;
    s.yaw = static_cast<uint16_t>(base::saturating_cast<uint32_t>(std::round(r / base::kTwoPi * 65536.0f)) &
                                  0xFFFFu);

    float p = std::round(pitch * 10000.0f);
    s.pitch = p != p ? 0 : static_cast<int16_t>(std::clamp(p, -32767.0f, 32767.0f));

    auto day = static_cast<double>(static_cast<float>(clock.t / 1440.0 * 1100.0));
    double d = std::round(day * 50.0);
    s.day_time = d != d ? 0 : static_cast<uint16_t>(std::clamp(d, 0.0, 65535.0));

    s.weather = clock.weather;
    s.paused = clock.paused;
    return s;
}

std::string encode_repro_code(const ReproState& s) {
    Payload p{};
    p[0] = 1;
    p[1] = static_cast<uint8_t>(std::min<uint16_t>(s.version_major, 255));
    p[2] = static_cast<uint8_t>(std::min<uint16_t>(s.version_minor, 255));
    put_le(p, 3, s.version_patch);
    put_le(p, 5, s.seed);
    p[13] = s.islands ? 1 : 0;
    put_le(p, 14, s.x);
    put_le(p, 18, s.y);
    put_le(p, 22, s.z);
    put_le(p, 26, s.yaw);
    put_le(p, 28, s.pitch);
    put_le(p, 30, s.day_time);
    p[32] = static_cast<uint8_t>(s.weather | (s.paused ? 0x80 : 0));
    p[33] = check_byte(p.data(), 33);

    std::string out(prefix);
    uint32_t acc = 0;
    int bits = 0;
    for (uint8_t b : p) {
        acc = (acc << 8) | b;
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            out += alphabet[(acc >> bits) & 31];
        }
        acc &= (1u << bits) - 1;
    }
    if (bits > 0) out += alphabet[(acc << (5 - bits)) & 31];
    return out;
}

Result<ReproState> decode_repro_code(std::string_view text) {
    text = trim(text);
    if (!has_prefix(text)) return fail("A repro code starts with MF1-");
    std::string_view body = text.substr(prefix.size());

    std::vector<uint8_t> bytes;
    uint32_t acc = 0;
    int pending = 0;
    for (size_t i = 0; i < body.size();) {
        Utf8Char ch = next_char(body, i);
        i += ch.len;
        if (ch.cp && (*ch.cp == '-' || is_white_space(*ch.cp))) continue;
        std::optional<uint8_t> v = ch.cp ? base32_value(*ch.cp) : std::nullopt;
        if (!v) return fail("The repro code holds a character outside base32");
        acc = acc * 32 + *v;
        if (pending < 3) {
            pending += 5;
        } else {
            pending -= 3;
            bytes.push_back(static_cast<uint8_t>(acc >> pending));
            acc &= (1u << pending) - 1;
        }
    }
    if (bytes.size() != payload_size)
        return fail(fmt::format("The repro code is {} bytes long, {} expected (copied in full?)",
                                bytes.size(), payload_size));
    if (bytes[33] != check_byte(bytes.data(), 33)) return fail("The repro code is damaged (checksum)");
    if (bytes[0] != 1) return fail(fmt::format("Unknown repro code format {}", bytes[0]));

    ReproState s;
    s.version_major = bytes[1];
    s.version_minor = bytes[2];
    s.version_patch = get_le<uint16_t>(bytes, 3);
    s.seed = get_le<uint64_t>(bytes, 5);
    s.islands = bytes[13] != 0;
    s.x = get_le<int32_t>(bytes, 14);
    s.y = get_le<int32_t>(bytes, 18);
    s.z = get_le<int32_t>(bytes, 22);
    s.yaw = get_le<uint16_t>(bytes, 26);
    s.pitch = get_le<int16_t>(bytes, 28);
    s.day_time = get_le<uint16_t>(bytes, 30);
    s.weather = std::min<uint8_t>(bytes[32] & 0x7F, 7);
    s.paused = (bytes[32] & 0x80) != 0;
    return s;
}

ReproCommand apply_repro_code(std::string_view argument) {
    std::string_view text = trim(argument);
    if (text.size() >= prefix.size() + 1 && has_prefix(text)) {
        Result<ReproState> state = decode_repro_code(text);
        if (!state) return ReproError{state.error().message()};
        return *state;
    }

    std::vector<double> numbers;
    size_t words = 0;
    for (size_t i = 0; i < text.size();) {
        size_t ws = white_space_at(text, i);
        if (ws != 0) {
            i += ws;
            continue;
        }
        size_t start = i;
        while (i < text.size() && white_space_at(text, i) == 0)
            i += next_char(text, i).len;
        std::string_view word = text.substr(start, i - start);
        ++words;
        while (!word.empty() && word.back() == ',')
            word.remove_suffix(1);
        if (std::optional<double> v = parse_number(word)) numbers.push_back(*v);
    }
    bool usable = numbers.size() == 3 && words == 3;
    for (double v : numbers)
        usable = usable && std::isfinite(v) && std::fabs(v) < 10'000'000.0;
    if (!usable) return ReproError{std::string(usage_text)};
    return ReproTeleport{sixteenths(numbers[0]), sixteenths(numbers[1]), sixteenths(numbers[2])};
}

}  // namespace mf::diag
