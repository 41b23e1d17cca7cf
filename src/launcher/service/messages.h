#pragma once
// Small texts of the launcher's screens: what a failed request tells the player, the label of a
// crash kind, the self-update's error texts, the date of a news item and the launcher's fonts.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "launcher/service/service.h"
#include "ui/toolkit/fonts.h"

namespace mf::launcher {

// English, never translated; the site name comes from site_name().
std::string describe_service_error(const ServiceError& error);

// The translation of "launcher.crash.kind." + kind, or of "launcher.crash.kind.unknown" when no
// table has that key.
std::string crash_kind_label(std::string_view kind);

// "Tovalin body" / "Tovalin strong" at the given size, never below 8 points.
ui::Font body_font(float points);
ui::Font strong_font(float points);
ui::Font display_font(float points);

// "invalid version <text>" and "zstd: <decoder message>".
Error invalid_version_error(std::string_view version);
Error zstd_decode_error(std::string_view decoder_message);

// Days since 1970-01-01 of a proleptic Gregorian date; the day is added as it comes, so a day past
// the month's end rolls into the next month.
int64_t days_from_civil(int64_t year, uint32_t month, uint32_t day);

// A news item's date for display: a leading YYYY-MM-DD becomes that day in the user's short date
// format; any other text comes back trimmed.
std::string news_date_text(std::string_view date);
// The same with the date formatter given: (year, month, day) -> text, empty when it cannot.
using DateFormatter = std::string (*)(int64_t year, uint32_t month, uint32_t day);
std::string news_date_text(std::string_view date, DateFormatter format_short_date);
// The short date of the user's locale (LC_ALL, LC_TIME, LANG), empty outside years 1601 to 30827.
std::string format_short_date(int64_t year, uint32_t month, uint32_t day);

}  // namespace mf::launcher
