#include "models/creatures/legion.h"

#include "base/panic.h"
#include "models/embedded_data.h"

namespace mf::models {

Result<Archive> decode_legion_archive(std::string_view text) {
    return base::json::from_text<Archive>(text);
}

void fit_to_size(Row& row) {
    for (std::string* s : {&row.id, &row.name, &row.family, &row.archetype, &row.temper, &row.swim,
                           &row.voice, &row.drops, &row.when})
        s->shrink_to_fit();
    for (std::vector<std::string>* list : {&row.attacks, &row.zones, &row.caves, &row.seas, &row.worlds}) {
        for (std::string& s : *list)
            s.shrink_to_fit();
        list->shrink_to_fit();
    }
}

void fit_to_size(Archive& archive) {
    for (Model& m : archive.models)
        fit_to_size(m);
    archive.models.shrink_to_fit();
    for (Row& r : archive.species)
        fit_to_size(r);
    archive.species.shrink_to_fit();
}

const Archive& load_legion_archive() {
    static const Archive archive = [] {
        auto decoded = decode_legion_archive(embedded_legion_archive());
        if (!decoded) panic("legion archive: " + decoded.error().chain());
        fit_to_size(*decoded);
        return std::move(*decoded);
    }();
    return archive;
}

const std::vector<Row>& legion_species() {
    return load_legion_archive().species;
}

}  // namespace mf::models
