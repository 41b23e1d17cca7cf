#include "probe/showcase/shot_list.h"

#include "base/json.h"

namespace mf::probe {

namespace {
bool not_set(const bool& b) {
    return !b;
}
}  // namespace

constexpr auto json_record(base::json::Tag<Avatar>) {
    namespace j = base::json;
    return j::record<Avatar>("Avatar", j::field<&Avatar::feet>("feet"), j::field<&Avatar::look>("lookout"),
                             j::field<&Avatar::outfit>("outfit").or_default(),
                             j::field<&Avatar::flying>("flying").or_default(),
                             j::field<&Avatar::on_ground>("on_ground").or_default());
}

constexpr auto json_record(base::json::Tag<Shot>) {
    namespace j = base::json;
    return j::record<Shot>("Shot", j::field<&Shot::name>("name"), j::field<&Shot::eye>("eye"),
                           j::field<&Shot::target>("target"), j::field<&Shot::fov>("fov"),
                           j::field<&Shot::time>("time"),
                           j::field<&Shot::relative>("relative").or_default().omit_if<&not_set>(),
                           j::field<&Shot::avatar>("avatar").or_default().omit_when_none());
}

Result<std::vector<Shot>> read_shot_list(std::string_view text) {
    return base::json::from_text<std::vector<Shot>>(text);
}

std::string write_shot_list(const std::vector<Shot>& shots) {
    return base::json::to_pretty(shots);
}

}  // namespace mf::probe
