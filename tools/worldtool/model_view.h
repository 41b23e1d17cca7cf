#pragma once
// worldtool model: one atlas shape, a model of the animated or creature archive posed in one of
// its clips, a block as it is drawn as an item, or a spacecraft type's layout, written as OBJ (with vertex
// colours) and optionally drawn into a preview PNG. A posed model can be placed in the world and its rig
// measures printed, or a strip of poses across a clip drawn into one PNG.
#include <cstdint>
#include <glm/vec3.hpp>
#include <string>

namespace mf::tools {

struct ModelViewRequest {
    uint32_t id = 0;       // a shape id, when no creature is named
    std::string creature;  // a model name
    std::string block;     // a block shown as an item (its `Block` name)
    std::string craft;     // a spacecraft type's layout (its id, name or class)
    bool cutaway = false;  // the craft's hull and ceilings left out to show the inside
    std::string clip = "walk";
    float time = 0.25f;  // seconds into the clip
    std::string png;     // preview file, or empty
    glm::vec3 at{0.0f};  // where a posed model stands, turned by `yaw_degrees` about +y
    float yaw_degrees = 0.0f;
    bool rig = false;        // print the rig measures of a posed model
    uint32_t frames = 0;     // a pose strip of this many frames across the clip, written as PNG to `out`
    bool dead = false;       // a dead body: settled onto the ground at `at`, `time` after death
    std::string arrow_bone;  // with an arrow stuck at this bone
    bool pet = false;        // drawn as a pet following its owner, who walks from `at` for `time` seconds
    int tree_variant = -1;   // a tree model baked in this variant: the whole tree and its three levels
};

// The process exit code.
int run_model_view(const ModelViewRequest& request, const std::string& out);

}  // namespace mf::tools
