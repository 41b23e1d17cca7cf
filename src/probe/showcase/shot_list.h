#pragma once
// The showcase shot list: a JSON array of camera shots, each optionally placing the player
// figure. A lineup run writes its shots in this form ("shots.json") and a later run reads them
// back from the file MORROWFEN_SHOTS names.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace mf::probe {

struct Avatar {
    std::array<float, 3> feet{};
    std::array<float, 2> look{};  // the x and z the avatar turns to face
    std::vector<std::string> outfit;
    bool on_ground = false;
    bool flying = false;
};

struct Shot {
    std::string name;
    std::array<float, 3> eye{};
    std::array<float, 3> target{};
    float fov = 0.0f;       // degrees
    float time = 0.0f;      // the sky's time of day and the frames' clock
    bool relative = false;  // the y of eye, target and feet are heights above the ground
    std::optional<Avatar> avatar;
};

// The shots in document order, or the JSON reader's error (duplicate key, missing field, trailing
// text...). Nothing partial.
Result<std::vector<Shot>> read_shot_list(std::string_view text);
// The shots as a pretty array: "relative" only when true, "avatar" only when there is one, an
// avatar with all five keys; a non-finite number as null.
std::string write_shot_list(const std::vector<Shot>& shots);

}  // namespace mf::probe
