// Fuzz target of the player record on its own: any bytes read as the record's text (the object
// form by key name or the older array form by position). What reads must write a record that
// reads back to itself, in text and as a value tree.
#include "game/records/saved/player_record.h"

#include <cstdint>
#include <string>

#include "base/json.h"
#include "fuzz_support.h"

namespace {

namespace saved = mf::game::saved;
using mf::fuzz::broken;

constexpr const char* kName = "player_record";

// A float too large for its width reads as an infinity, which is written as null: the first
// write may lose it. Written once more, the record must stand still.
bool null_float(const mf::Error& e) {
    return e.message().starts_with("invalid type: null, expected f");
}

void check_round_trip(const saved::GameSave& record) {
    auto once = saved::game_save_from_text(saved::game_save_to_text(record));
    if (!once) {
        if (!null_float(once.error()))
            broken(kName, "a written record does not read", once.error().message());
        return;
    }
    const std::string text = saved::game_save_to_text(*once);
    auto twice = saved::game_save_from_text(text);
    if (!twice) broken(kName, "a written record does not read", twice.error().message());
    if (saved::game_save_to_text(*twice) != text) broken(kName, "a record reads back different", text);
    auto tree = saved::game_save_from_value(saved::game_save_to_value(*twice));
    if (!tree) broken(kName, "a record's tree does not read", tree.error().message());
    if (saved::game_save_to_text(*tree) != text) broken(kName, "a record's tree reads back different", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mf::fuzz::quiet_log();
    if (auto record = saved::game_save_from_text(mf::fuzz::text_of(data, size))) check_round_trip(*record);
    return 0;
}
