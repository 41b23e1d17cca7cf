#pragma once
// The model icons of the sheet, rendered from the animated archive: each icon name of the model
// icon manifest ("vehicle:<id>" or "craft:<id>") is the archive's model "veh-<id>" or
// "craft-<id>" at rest, seen from the front left and above, fitted to the cell and lit from the
// upper left. A name whose model the archive lacks renders nothing. Same pixels on every run.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mf::icons {

// One rendered icon: `size` × `size` straight-alpha RGBA.
struct ModelPicture {
    uint32_t size = 0;
    std::vector<uint8_t> rgba;
};

// The archive model of an icon name, or empty for a name of another kind.
std::string icon_model_id(std::string_view icon_name);
// The model icon manifest as the program embeds it.
std::string_view embedded_model_icon_manifest();
// The icon names of a manifest text, in sheet order; empty when it does not read.
std::vector<std::string> model_icon_names(std::string_view manifest);
// The picture of an archive model, or none when the archive has no model of that id or it has
// nothing to draw.
std::optional<ModelPicture> render_model_icon(std::string_view model_id, uint32_t size);

// The picture of an energy weapon or gadget: row `row` of the energy shapes (the weapons in
// catalogue order, then the gadgets), lying along its length as the hand holds it, seen and lit
// as a model is; none past the last row.
std::optional<ModelPicture> render_energy_icon(uint32_t row, uint32_t size);

// One box of an object drawn as boxes (a spacecraft type the archive has no model of, drawn from
// its hull plan): corners in the object's frame as the models have it (y up, the nose toward -z),
// colour linear.
struct IconBox {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
    glm::vec3 colour{1.0f};
};
// The picture of such an object, seen, lit and fitted as a model is; none when no box has volume.
std::optional<ModelPicture> render_box_icon(std::span<const IconBox> boxes, uint32_t size);

}  // namespace mf::icons
