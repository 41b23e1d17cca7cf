#include "models/props/rocket_hull.h"

#include <embedded/rocket_vessel.h>

#include <string>

#include "base/documents.h"
#include "base/json.h"

namespace mf::models {

constexpr auto json_record(base::json::Tag<RocketHullDocument>) {
    namespace j = base::json;
    using D = RocketHullDocument;
    return j::record<D>("RocketHullDocument", j::field<&D::solids>("solids"),
                        j::field<&D::paint>("paint").or_default(), j::field<&D::cabin>("cabin"),
                        j::field<&D::hatch>("hatch"));
}

Result<RocketHullDocument> read_rocket_hull(std::string_view text) {
    return base::json::from_text<RocketHullDocument>(text);
}

const RocketHullDocument& rocket_hull_document() {
    static const RocketHullDocument doc = base::read_or_stop(
        read_rocket_hull(base::document_text(embedded::rocket_vessel())), "rocket_vessel.json");
    return doc;
}

}  // namespace mf::models
