#include "launcher/service/messages.h"

#include <fmt/core.h>
#include <locale.h>

#include <algorithm>
#include <ctime>

#include "base/switches.h"
#include "base/text.h"
#include "ui/toolkit/text.h"

namespace mf::launcher {
namespace {

// A fixed-width number that may instead begin with "+" ("+1-03-14" is not a date: widths hold).
bool read_field(std::string_view s, uint32_t& out) {
    if (s.empty()) return false;
    if (s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    uint32_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + uint32_t(c - '0');
    }
    out = v;
    return true;
}

std::string own_date_text(int64_t year, uint32_t month, uint32_t day) {
    return fmt::format("{:04}-{:02}-{:02}", year, month, day);
}

// The calendar date of a day number (the inverse of days_from_civil).
void civil_from_days(int64_t z, int64_t& y, uint32_t& m, uint32_t& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = uint32_t(doy - (153 * mp + 2) / 5 + 1);
    m = uint32_t(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

}  // namespace

std::string describe_service_error(const ServiceError& error) {
    if (std::holds_alternative<Expired>(error)) return "Your session has expired: please sign in again.";
    if (std::holds_alternative<Unreachable>(error)) return site_name() + " cannot be reached right now.";
    const std::string& word = std::get<Refused>(error).message;
    if (word == "trop" || word == "tropTot") return "Too many requests: try again in a moment.";
    if (word == "pseudo") return "Choose your nickname on " + site_name() + " first.";
    if (word == "nonPossede") return "You don't own this item.";
    return site_name() + " refused the request (" + word + ").";
}

std::string crash_kind_label(std::string_view kind) {
    const std::string key = "launcher.crash.kind." + std::string(kind);
    std::string text = ui::translate(key);
    if (text == key) return ui::translate("launcher.crash.kind.unknown");
    return text;
}

ui::Font body_font(float points) {
    return {ui::Family::TovalinBody, std::max(points, 8.0f)};
}

ui::Font display_font(float points) {
    return {ui::Family::TovalinDisplay, std::max(points, 8.0f)};
}

ui::Font strong_font(float points) {
    return {ui::Family::TovalinStrong, std::max(points, 8.0f)};
}

Error invalid_version_error(std::string_view version) {
    return Error("invalid version " + std::string(version));
}

Error zstd_decode_error(std::string_view decoder_message) {
    return Error("zstd: " + std::string(decoder_message));
}

int64_t days_from_civil(int64_t year, uint32_t month, uint32_t day) {
    const int64_t y = month <= 2 ? year - 1 : year;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t mp = month > 2 ? month - 3 : month + 9;
    const int64_t doy = (153 * mp + 2) / 5 + int64_t(day) - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

std::string format_short_date(int64_t year, uint32_t month, uint32_t day) {
    if (year < 1601 || year > 30827) return {};
    std::string name;
    for (const base::Switch var : {base::Switch::LcAll, base::Switch::LcTime, base::Switch::Lang}) {
        if (auto v = base::switch_now(var); v && !v->empty()) {
            name = *v;
            break;
        }
    }
    locale_t loc = newlocale(LC_TIME_MASK, name.empty() ? "C" : name.c_str(), locale_t(0));
    if (!loc) loc = newlocale(LC_TIME_MASK, "C", locale_t(0));
    if (!loc) return {};
    std::tm tm{};
    tm.tm_year = int(year - 1900);
    tm.tm_mon = int(month) - 1;
    tm.tm_mday = int(day);
    tm.tm_hour = 12;
    char buf[128];
    const size_t n = strftime_l(buf, sizeof buf, "%x", &tm, loc);
    freelocale(loc);
    return std::string(buf, n);
}

std::string news_date_text(std::string_view date, DateFormatter format) {
    const std::string_view t = base::trim_blank(date);
    uint32_t y = 0, m = 0, d = 0;
    if (t.size() >= 10 && t[4] == '-' && t[7] == '-' && read_field(t.substr(0, 4), y) &&
        read_field(t.substr(5, 2), m) && read_field(t.substr(8, 2), d) && m >= 1 && m <= 12 && d >= 1 &&
        d <= 31) {
        int64_t cy;
        uint32_t cm, cd;
        civil_from_days(days_from_civil(y, m, d), cy, cm, cd);
        std::string text = format(cy, cm, cd);
        if (!text.empty()) return text;
        return own_date_text(y, m, d);
    }
    return std::string(t);
}

std::string news_date_text(std::string_view date) {
    return news_date_text(date, &format_short_date);
}

}  // namespace mf::launcher
