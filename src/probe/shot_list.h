#pragma once
// The showcase shot list: a JSON array of camera shots, each optionally placing the player
// figure, read from the file MORROWFEN_SHOTS names.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace mf::probe {

struct Avatar {
    std::array<float, 3> feet{};
    std::array<float, 2> look{};
    std::vector<std::string> outfit;
    bool on_ground = false;
    bool flying = false;
};

struct Shot {
    std::string name;
    std::array<float, 3> eye{};
    std::array<float, 3> target{};
    float fov = 0.0f;
    float time = 0.0f;
    bool relative = false;
    std::optional<Avatar> avatar;
};

// The shots in document order, or the JSON reader's error (duplicate key, missing field, trailing
// text...). Nothing partial.
Result<std::vector<Shot>> read_shot_list(std::string_view text);

}  // namespace mf::probe
