#include "cosmetics/worn.h"

#include <fmt/format.h>

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "base/log.h"

namespace mf::cosmetics {
namespace {

struct Current {
    std::shared_mutex lock;
    Equipped set;
};

Current& current() {
    static Current c;
    return c;
}

std::atomic<bool> emote_request{false};

// The slot field of that name in a set or a read-only set.
template <class Set>
auto slot_field(Set& set, std::string_view slot) -> decltype(&set.skin) {
    if (slot == "skin") return &set.skin;
    if (slot == "chapeau") return &set.chapeau;
    if (slot == "trainee") return &set.trainee;
    if (slot == "dos") return &set.dos;
    if (slot == "familier") return &set.familier;
    if (slot == "aura") return &set.aura;
    if (slot == "emote") return &set.emote;
    return nullptr;
}

}  // namespace

std::optional<std::string>* equipped_slot(Equipped& set, std::string_view slot) {
    return slot_field(set, slot);
}

std::optional<std::string> equipped_id(const Equipped& set, std::string_view slot) {
    const auto* s = slot_field(set, slot);
    return s ? *s : std::nullopt;
}

void cosmetic_slot_list(Equipped set) {
    for (std::string_view slot : kWornSlots) {
        std::optional<std::string>& id = *equipped_slot(set, slot);
        if (!id) continue;
        const auto item = find_cosmetic(*id);
        if (item && item->emplacement == slot) continue;
        base::log("cosmetics: {} is not a {}, ignored", *id, slot);
        id.reset();
    }
    Current& c = current();
    const std::unique_lock hold(c.lock);
    c.set = std::move(set);
}

Equipped current_equipped() {
    Current& c = current();
    const std::shared_lock hold(c.lock);
    return c.set;
}

const CatalogueItem* worn_look(std::string_view slot) {
    Current& c = current();
    const std::shared_lock hold(c.lock);
    const auto* s = slot_field(std::as_const(c.set), slot);
    if (!s || !*s) return nullptr;
    return find_cosmetic(**s);
}

void equipped_from_pairs(const std::vector<std::pair<std::string, std::string>>& pairs) {
    Equipped set;
    for (const auto& [slot, id] : pairs)
        if (auto* s = equipped_slot(set, slot)) *s = id;
    cosmetic_slot_list(std::move(set));
}

std::array<std::string, 7> worn_slot_texts(const Equipped& set) {
    std::array<std::string, 7> out;
    for (size_t i = 0; i < kWornSlots.size(); ++i)
        out[i] = fmt::format("{}={}", kWornSlots[i], equipped_id(set, kWornSlots[i]).value_or("-"));
    return out;
}

std::string equipped_text(const Equipped& set) {
    std::string out = "Equipped { ";
    for (size_t i = 0; i < kWornSlots.size(); ++i) {
        const auto id = equipped_id(set, kWornSlots[i]);
        out += fmt::format("{}{}: {}", i == 0 ? "" : ", ", kWornSlots[i],
                           id ? fmt::format("Some(\"{}\")", *id) : std::string("None"));
    }
    return out + " }";
}

void raise_emote_request() {
    emote_request.store(true, std::memory_order_release);
}

bool request_worn_emote() {
    if (!worn_look("emote")) return false;
    raise_emote_request();
    return true;
}

bool take_emote_request() {
    return emote_request.exchange(false, std::memory_order_acq_rel);
}

}  // namespace mf::cosmetics
