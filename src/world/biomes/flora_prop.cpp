#include "world/biomes/flora_prop.h"

#include "world/biomes/flora_catalogue.h"

namespace mf::world {

const std::array<HellFloraList, 5>& hell_flora_lists() {
    static const std::array<HellFloraList, 5> lists = [] {
        std::array<HellFloraList, 5> out;
        const auto& catalogue = flora_catalogue();
        for (uint8_t zone = 0; zone < 5; ++zone) {
            for (std::size_t i = 0; i < catalogue.size(); ++i) {
                const FloraPropEntry& e = catalogue[i];
                for (const auto& [h, weight] : e.hell_weights) {
                    if (h != zone) continue;
                    auto& list = e.layer == FloraLayer::Liana ? out[zone].hanging : out[zone].ground;
                    list.emplace_back(i, weight);
                    break;
                }
            }
        }
        return out;
    }();
    return lists;
}

}  // namespace mf::world
