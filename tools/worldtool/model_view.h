#pragma once
// worldtool model: one atlas shape, a model of the animated or creature archive posed in one of
// its clips, or a block as it is drawn as an item, written as OBJ (with vertex colours) and
// optionally drawn into a preview PNG.
#include <cstdint>
#include <string>

namespace mf::tools {

struct ModelViewRequest {
    uint32_t id = 0;       // a shape id, when no creature is named
    std::string creature;  // a model name
    std::string block;     // a block shown as an item (its `Block` name)
    std::string clip = "walk";
    float time = 0.25f;  // seconds into the clip
    std::string png;     // preview file, or empty
};

// The process exit code.
int run_model_view(const ModelViewRequest& request, const std::string& out);

}  // namespace mf::tools
