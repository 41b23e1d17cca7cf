#include "models/legion.h"

#include "base/panic.h"
#include "models/embedded_data.h"

namespace mf::models {

Result<Archive> decode_legion_archive(std::string_view text) {
    return base::json::from_text<Archive>(text);
}

const Archive& load_legion_archive() {
    static const Archive archive = [] {
        auto decoded = decode_legion_archive(embedded_legion_archive());
        if (!decoded) panic("legion archive: " + decoded.error().chain());
        return std::move(*decoded);
    }();
    return archive;
}

const std::vector<Row>& legion_species() {
    return load_legion_archive().species;
}

}  // namespace mf::models
