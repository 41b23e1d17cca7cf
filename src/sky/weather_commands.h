#pragma once
// The chat's weather and time commands, applied to the sky record, and the reply they give as a
// message key with its arguments (the shell translates them).
#include <cstdint>
#include <string>
#include <vector>

#include "sky/sky_record.h"

namespace mf::sky {

// A request word: the low byte says what is asked, byte 1 is its argument and the high 16 bits
// a clock time in minutes.
enum class SkyRequest : uint8_t { SetWeather = 0, ShowWeather = 1, WeatherAuto = 2, SetTime = 3, ShowTime = 4, PauseTime = 5 };
constexpr uint32_t sky_request(SkyRequest kind, uint8_t argument = 0, uint16_t minutes = 0) {
    return uint32_t(kind) | uint32_t(argument) << 8 | uint32_t(minutes) << 16;
}

struct ReplyArg {
    std::string name;
    std::string value;
    bool translate = false;  // the value is a message key to translate first
};
struct SkyReply {
    std::string key;
    std::vector<ReplyArg> args;
};

// Applies the request to the record and returns the reply.
SkyReply weather_status_text(Stored& sky, uint32_t request);

}  // namespace mf::sky
