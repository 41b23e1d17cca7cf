// Fuzz target of the world-save reader: any bytes, read as a world save by the loader's road
// (text, with the repair of nulls standing for floats) and as a player record by the value-tree
// road. Neither may crash, and what reads must write a record that reads back to itself.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "base/files.h"
#include "base/json.h"
#include "base/log.h"
#include "save/read_json.h"
#include "save/world_save.h"

namespace {

namespace j = mf::base::json;
using mf::save::GameSave;
using mf::save::Saved;

[[noreturn]] void broken(const char* what, std::string_view detail) {
    std::fprintf(stderr, "save reader fuzz: %s: %.*s\n", what, static_cast<int>(detail.size()),
                 detail.data());
    std::abort();
}

bool null_float(const mf::Error& e) {
    return e.message().starts_with("invalid type: null, expected f");
}

// The loader's reading of a world save's text.
mf::Result<Saved> read_world(std::string text) {
    std::optional<Saved> saved;
    auto read = mf::base::detail::parse_repairing(text, [&](std::string_view t) -> mf::Result<void> {
        auto v = j::from_text<Saved>(t);
        if (!v) return std::unexpected(std::move(v.error()));
        saved = std::move(*v);
        return {};
    });
    if (!read) return std::unexpected(std::move(read.error()));
    return std::move(*saved);
}

// A float too large for its width reads as an infinity, which is written as null: the first
// write may lose it (a null float fails, past the repairs, and an optional one reads as none).
// Written once more, the record must stand still.
void check_text_round_trip(const Saved& saved) {
    auto once = read_world(j::to_pretty(saved));
    if (!once) {
        if (!null_float(once.error())) broken("a written world save does not read", once.error().message());
        return;
    }
    const std::string text = j::to_pretty(*once);
    auto twice = read_world(text);
    if (!twice) broken("a written world save does not read", twice.error().message());
    if (j::to_pretty(*twice) != text) broken("a world save reads back different", text);
}

void check_value_round_trip(const GameSave& player) {
    auto once = mf::save::game_save_from_value(mf::save::game_save_to_value(player));
    if (!once) {
        if (!null_float(once.error())) broken("a player tree does not read", once.error().message());
        return;
    }
    const j::Value tree = mf::save::game_save_to_value(*once);
    auto twice = mf::save::game_save_from_value(tree);
    if (!twice) broken("a player tree does not read", twice.error().message());
    if (mf::save::game_save_to_value(*twice) != tree)
        broken("a player tree reads back different", j::to_compact(tree));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The repair logs each null it mends; thousands of runs a second need no log.
    static const bool quiet = (mf::base::set_log_sink([](std::string_view, std::string_view) {}), true);
    (void)quiet;
    // The loader refuses a larger file before reading it.
    if (size > mf::save::kMaxSaveBytes) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    if (auto saved = read_world(std::string(bytes))) check_text_round_trip(*saved);

    if (auto tree = j::parse(bytes)) {
        const j::Value* whole = &*tree;
        for (const j::Value* v : {whole, whole->find("player")}) {
            if (!v) continue;
            if (auto player = mf::save::game_save_from_value(*v)) check_value_round_trip(*player);
        }
    }
    return 0;
}
