#include "app/run.h"

#include "app/window.h"

namespace mf::app {

Result<void> check_window_size(std::uint32_t width, std::uint32_t height) {
    if (width < 320 || height < 200 || width > 3840 || height > 2160) {
        return fail("Window dimensions must be between 320×200 and 3840×2160");
    }
    return {};
}

Result<void> run(const Args& args) {
    if (auto size = check_window_size(args.width, args.height); !size) return size;
    if (args.probe) return run_probe_mode(args);
    return app_run_loop(args);
}

Result<void> run_probe_mode(const Args& args) {
    return fail("probe mode is not available in this build (output folder " + args.probe->string() + ")");
}

}  // namespace mf::app
