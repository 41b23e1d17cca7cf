#include "probe/shot_list.h"

#include "base/json.h"

namespace mf::probe {

constexpr auto json_record(base::json::Tag<Avatar>) {
    namespace j = base::json;
    return j::record<Avatar>("Avatar", j::field<&Avatar::feet>("feet"), j::field<&Avatar::look>("look"),
                             j::field<&Avatar::outfit>("outfit").or_default(),
                             j::field<&Avatar::on_ground>("on_ground").or_default(),
                             j::field<&Avatar::flying>("flying").or_default());
}

constexpr auto json_record(base::json::Tag<Shot>) {
    namespace j = base::json;
    return j::record<Shot>("Shot", j::field<&Shot::name>("name"), j::field<&Shot::eye>("eye"),
                           j::field<&Shot::target>("target"), j::field<&Shot::fov>("fov"),
                           j::field<&Shot::time>("time"), j::field<&Shot::relative>("relative").or_default(),
                           j::field<&Shot::avatar>("avatar"));
}

Result<std::vector<Shot>> read_shot_list(std::string_view text) {
    return base::json::from_text<std::vector<Shot>>(text);
}

}  // namespace mf::probe
