#include "game/gadgets/scanner.h"

#include <fmt/format.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "game/core/events.h"
#include "game/gadgets/gadgets_state.h"
#include "game/records/text.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr float kScanReach = 64.0f;
constexpr int32_t kOreReach = 16;
constexpr size_t kMostMarks = 160;

std::optional<std::string_view> ore_kind(world::Block b) {
    using world::Block;
    switch (b) {
        case Block::Ore:
        case Block::IronOre:
        case Block::DeepslateOre:
        case Block::DeepslateIronOre:
            return "iron";
        case Block::CoalOre:
        case Block::DeepslateCoalOre:
            return "coal";
        case Block::DiamondOre:
        case Block::DeepslateDiamondOre:
            return "diamond";
        default:
            return std::nullopt;
    }
}

struct OreFind {
    std::string_view kind;
    float distance = 0.0f;
    glm::vec3 at{0.0f};
};

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += ", ";
        out += parts[i];
    }
    return out;
}

}  // namespace

std::vector<std::string> scan_entry_texts(std::span<const std::pair<std::string, size_t>> entries) {
    std::vector<std::string> out;
    out.reserve(entries.size());
    for (const auto& [text, count] : entries)
        out.push_back(count < 2 ? text : fmt::format("{} {}", count, text));
    return out;
}

std::string compass_label(glm::vec3 direction) {
    static constexpr std::string_view kWords[] = {"n", "ne", "e", "se", "s", "sw", "w", "nw"};
    float a = std::atan2(direction.x, -direction.z) * 57.29578f;
    a = std::fmod(a, 360.0f);
    if (a < 0.0f) a += 360.0f;
    const float step = std::floor((a + 22.5f) / 45.0f);
    const size_t index = std::isfinite(step) ? static_cast<size_t>(static_cast<int64_t>(step) % 8) : 0;
    return translate_key(fmt::format("chat.scan.dir.{}", kWords[index]));
}

void scan_pulse(GadgetsState& g, Events& events, const world::World& world, glm::vec3 centre,
                std::span<const ScanBody> bodies, glm::vec3 hand) {
    if (g.scan_cooldown > 0.0f) return;
    g.scan_cooldown = 2.0f;
    ScanResult scan{{}, 0.0f, centre};
    std::vector<std::pair<std::string, size_t>> counted;
    for (const ScanBody& b : bodies) {
        if (!(glm::length(b.position - centre) <= kScanReach)) continue;
        auto it = counted.begin();
        while (it != counted.end() && it->first != b.name)
            ++it;
        if (it == counted.end())
            counted.emplace_back(b.name, 1);
        else
            ++it->second;
        scan.marks.push_back({b.mark, 1});
    }
    std::vector<OreFind> ores;
    const glm::ivec3 c0{static_cast<int32_t>(std::floor(centre.x)),
                        static_cast<int32_t>(std::floor(centre.y)),
                        static_cast<int32_t>(std::floor(centre.z))};
    for (int32_t dz = -kOreReach; dz <= kOreReach; ++dz) {
        for (int32_t dy = -kOreReach; dy <= kOreReach; ++dy) {
            for (int32_t dx = -kOreReach; dx <= kOreReach; ++dx) {
                const world::BlockPos pos{c0.x + dx, c0.y + dy, c0.z + dz};
                const std::optional<std::string_view> kind = ore_kind(world::block_at(world, pos));
                if (!kind) continue;
                const glm::vec3 at = glm::vec3(pos.x, pos.y, pos.z) + glm::vec3(0.5f);
                const float d = glm::length(at - centre);
                auto it = ores.begin();
                while (it != ores.end() && it->kind != *kind)
                    ++it;
                if (it == ores.end())
                    ores.push_back({*kind, d, at});
                else if (d < it->distance)
                    *it = {*kind, d, at};
                if (scan.marks.size() < kMostMarks) scan.marks.push_back({at, 0});
            }
        }
    }
    const std::vector<std::string> life = scan_entry_texts(counted);
    std::vector<std::string> rocks;
    for (const OreFind& o : ores) {
        // Whole metres, a half going to the even neighbour.
        const long metres = std::lrint(o.distance);
        rocks.push_back(fmt::format("{} {} m {}", translate_key(fmt::format("chat.scan.ore.{}", o.kind)),
                                    metres, compass_label(o.at - centre)));
    }
    push_chat_line(events,
                   fill_key("chat.scan.result",
                            {{"life", life.empty() ? translate_key("chat.scan.no_creatures") : joined(life)},
                             {"rocks", rocks.empty() ? translate_key("chat.scan.no_ore") : joined(rocks)}}));
    g.scan = std::move(scan);
    push_sound_at(events, "gadget_scan", hand, 0.7f, 1.0f);
}

}  // namespace mf::game
