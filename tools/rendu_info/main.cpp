// rendu-info: opens a render context with no window and prints its summary as one JSON line on
// standard output. The library's own diagnostic lines (validation, pipeline cache) go to standard
// error. Exit code 0 on success, 1 when no context could be made, 2 on a usage error.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "rendu/contexte.h"

namespace {

constexpr const char* usage_text =
    "usage: rendu-info [--software]\n"
    "  --software  prefer a CPU adapter (e.g. lavapipe)\n";

}  // namespace

int main(int argc, char** argv) {
    bool software = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--software") {
            software = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(usage_text, stdout);
            return 0;
        } else {
            std::fprintf(stderr, "rendu-info: unknown option %s\n%s", argv[i], usage_text);
            return 2;
        }
    }
    auto made = rendu::create_vulkan_context(software, {}, {});
    if (!made) {
        std::fprintf(stderr, "rendu-info: %s\n", made.error().chain().c_str());
        return 1;
    }
    std::printf("%s\n", rendu::context_summary_json(**made).c_str());
    std::fflush(stdout);
    return 0;
}
