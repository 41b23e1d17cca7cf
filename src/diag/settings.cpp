#include "diag/settings.h"

#include "base/files.h"
#include "base/json.h"
#include "platform/folders.h"

namespace mf::diag {

constexpr auto json_record(base::json::Tag<Diagnostics>) {
    namespace j = base::json;
    return j::record<Diagnostics>("Diagnostics",
                                  j::field<&Diagnostics::show_console>("show_console").or_default(),
                                  j::field<&Diagnostics::auto_send>("auto_send").or_default(),
                                  j::field<&Diagnostics::attach_account>("attach_account").or_default());
}

Result<Diagnostics> read_diagnostics_json(std::string_view text) {
    // One object: the array form the record reader would also take is not a settings file.
    base::json::TextReader probe(text);
    if (probe.peek_ws() != '{') return fail("diagnostics.json does not hold an object");
    return base::json::from_text<Diagnostics>(text);
}

std::string diagnostics_json_text(const Diagnostics& settings) {
    return base::json::to_pretty(settings);
}

Diagnostics read_diagnostics_settings() {
    auto dir = platform::service_data_dir();
    if (!dir) return {};
    const auto text = base::read_file_text(*dir / "diagnostics.json", base::kMaxSmallFileBytes);
    if (!text || !*text) return {};
    return read_diagnostics_json(**text).value_or(Diagnostics{});
}

Result<void> write_diagnostics_settings(const Diagnostics& settings) {
    auto dir = platform::service_data_dir();
    if (!dir) return fail(dir.error());
    const std::string text = diagnostics_json_text(settings);
    return base::write_file_atomic(*dir / "diagnostics.json", base::raw_bytes(text));
}

}  // namespace mf::diag
