#include "app/entry/last_error.h"

#include "base/files.h"
#include "base/log.h"
#include "platform/folders.h"
#include "platform/message_box.h"

namespace mf::app {

Result<void> write_last_error(const std::filesystem::path& folder, const Error& error) {
    const std::string text = error.chain() + "\n";
    return base::write_file_atomic(folder / "last-error.txt",
                                   [&text](base::json::Sink& sink) { return sink.write(text); });
}

void report_entry_error(const Args& args, const Error& error) {
    const std::string text = error.chain();
    base::log("[app] {}", text);
    if (auto folder = platform::settings_dir(args.save_dir)) {
        if (auto written = write_last_error(*folder, error); !written) {
            base::log("[app] last-error.txt: {}", written.error().chain());
        }
    }
    platform::show_message_box(platform::MessageBoxKind::Error, "Morrowfen", text);
}

void report_refusal(const Args& args, const Error& error) {
    if (auto folder = platform::settings_dir(args.save_dir)) (void)write_last_error(*folder, error);
    platform::show_message_box(platform::MessageBoxKind::Error, "Morrowfen", error.chain());
}

}  // namespace mf::app
