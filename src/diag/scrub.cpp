#include "diag/scrub.h"

#include <locale.h>
#include <pwd.h>
#include <unistd.h>
#include <wctype.h>

#include <algorithm>
#include <cstdlib>

#include "base/switches.h"
#include "base/text.h"
#include "diag/log.h"

namespace mf::diag {
namespace {

constexpr std::string_view home_mask = "<home>";
constexpr std::string_view user_mask = "<user>";
constexpr std::string_view email_mask = "<email>";

// One decoded character: its code point and its bytes in the text. A byte that does not start
// a valid sequence counts as a character of its own.
struct Char {
    char32_t cp;
    std::size_t len;
};

Char decode_at(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) return {b, 1};
    const std::size_t len = (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) return {0xFFFD, 1};
    char32_t cp = b & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return {0xFFFD, 1};
        cp = (cp << 6) | (c & 0x3F);
    }
    return {cp, len};
}

std::size_t code_points(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); i += decode_at(s, i).len)
        ++n;
    return n;
}

bool valid_unicode(std::string_view s) {
    return utf8_lossy(s) == s;
}

// The built-in C.UTF-8 locale of glibc carries the Unicode case tables.
locale_t unicode_locale() {
    static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return loc;
}

// Full lower-casing; `length_changed` is set when some character's byte length changes.
std::string lower(std::string_view s, bool& length_changed) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const Char c = decode_at(s, i);
        const std::size_t before = out.size();
        if (c.cp == 0x0130) {
            // The one unconditional multi-character lower case: "i" + combining dot above.
            out += 'i';
            base::append_utf8(out, 0x0307);
        } else if (c.cp == 0xFFFD && c.len == 1 && static_cast<unsigned char>(s[i]) >= 0x80) {
            out += s[i];
        } else {
            char32_t l = c.cp;
            if (c.cp < 0x80) {
                if (c.cp >= 'A' && c.cp <= 'Z') l = c.cp + 32;
            } else if (locale_t loc = unicode_locale()) {
                l = static_cast<char32_t>(towlower_l(static_cast<wint_t>(c.cp), loc));
            }
            base::append_utf8(out, l);
        }
        if (out.size() - before != c.len) length_changed = true;
        i += c.len;
    }
    return out;
}

// Replaces every non-overlapping occurrence of `needle`, left to right.
std::string replace_all(std::string_view text, std::string_view needle, std::string_view mask) {
    if (needle.empty()) return std::string(text);
    std::string out;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(needle, from)) != std::string_view::npos;
         from = at + needle.size()) {
        out.append(text.substr(from, at - from));
        out.append(mask);
    }
    out.append(text.substr(from));
    return out;
}

std::string mask_homes(std::string text, const std::vector<std::string>& homes) {
    std::vector<std::string> values;
    for (const std::string& h : homes) {
        if (h.size() > 3 && valid_unicode(h)) values.push_back(h);
    }
    // Longest first, so a folder inside the profile folder is masked whole.
    std::stable_sort(values.begin(), values.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& v : values) {
        text = replace_all(text, v, home_mask);
        std::string slashed = v;
        std::replace(slashed.begin(), slashed.end(), '\\', '/');
        text = replace_all(text, slashed, home_mask);
    }
    return text;
}

std::string mask_name(const std::string& text, const std::string& name) {
    bool text_changed = false;
    bool name_changed = false;
    const std::string lower_text = lower(text, text_changed);
    const std::string lower_name = lower(name, name_changed);
    if (text_changed || lower_name.empty()) return replace_all(text, name, user_mask);
    // Same byte offsets in both texts: find in the lower-cased one, cut in the original.
    std::string out;
    std::size_t from = 0;
    for (std::size_t at; (at = lower_text.find(lower_name, from)) != std::string::npos;
         from = at + lower_name.size()) {
        out.append(text, from, at - from);
        out.append(user_mask);
    }
    out.append(text, from);
    return out;
}

std::string mask_names(std::string text, const std::vector<std::string>& names) {
    for (const std::string& n : names) {
        if (!valid_unicode(n) || code_points(n) < 3) continue;
        text = mask_name(text, n);
    }
    return text;
}

bool is_separator(char32_t c) {
    switch (c) {
        case '"':
        case '\'':
        case '<':
        case '>':
        case '(':
        case ')':
        case ',':
        case ';':
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

bool looks_like_email(std::string_view word) {
    const std::size_t at = word.rfind('@');
    return at != std::string_view::npos && word.substr(at + 1).find('.') != std::string_view::npos;
}

std::string mask_emails(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    std::size_t i = 0;
    auto flush = [&](std::size_t word_end, std::size_t segment_end) {
        const std::string_view word = text.substr(start, word_end - start);
        if (looks_like_email(word)) {
            out.append(email_mask);
        } else {
            out.append(word);
        }
        out.append(text.substr(word_end, segment_end - word_end));
        start = segment_end;
    };
    while (i < text.size()) {
        const Char c = decode_at(text, i);
        if (is_separator(c.cp)) flush(i, i + c.len);
        i += c.len;
    }
    if (start < text.size()) flush(text.size(), text.size());
    return out;
}

std::optional<std::string> env_value(base::Switch s) {
    return base::switch_now(s);
}

}  // namespace

ScrubSources current_scrub_sources() {
    ScrubSources s;
    using base::Switch;
    for (const Switch name : {Switch::UserProfile, Switch::Home, Switch::LocalAppData, Switch::AppData}) {
        if (auto v = env_value(name)) s.homes.push_back(std::move(*v));
    }
    for (const Switch name :
         {Switch::UserName, Switch::User, Switch::ComputerName, Switch::HostName, Switch::LogName}) {
        if (auto v = env_value(name)) s.names.push_back(std::move(*v));
    }
    // Linux seldom exports the host name, and the account may differ from $USER.
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buf[4096];
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found) {
        if (found->pw_dir) s.homes.emplace_back(found->pw_dir);
        if (found->pw_name) s.names.emplace_back(found->pw_name);
    }
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0 && host[0]) s.names.emplace_back(host);
    return s;
}

std::string scrub_personal_data(std::string_view text) {
    return scrub_personal_data(text, current_scrub_sources());
}

std::string scrub_personal_data(std::string_view text, const ScrubSources& sources) {
    std::string out = mask_homes(std::string(text), sources.homes);
    out = mask_names(std::move(out), sources.names);
    return mask_emails(out);
}

}  // namespace mf::diag
