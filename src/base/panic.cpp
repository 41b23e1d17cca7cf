#include "base/panic.h"

#include <execinfo.h>

#include <atomic>

#include "base/log.h"

namespace mf {
namespace {

void default_hook(const PanicInfo& info) {
    if (info.file.empty()) {
        base::log("[crash] thread '{}' panicked: {}", info.thread, info.message);
    } else {
        base::log("[crash] thread '{}' panicked at {}:{}: {}", info.thread, info.file, info.line, info.message);
    }
}

std::atomic<PanicHook> g_hook{default_hook};

}  // namespace

void panic(std::string message, std::source_location where) {
    constexpr int kMaxFrames = 64;
    void* raw[kMaxFrames];
    const int n = ::backtrace(raw, kMaxFrames);
    // The first frame is this function.
    std::vector<void*> frames(raw + (n > 0 ? 1 : 0), raw + n);
    throw Panic(std::move(message), where, std::move(frames));
}

void set_panic_hook(PanicHook hook) { g_hook.store(hook ? hook : default_hook); }

void run_panic_hook(const PanicInfo& info) { g_hook.load()(info); }

std::string report_panic(std::exception_ptr current) {
    PanicInfo info;
    info.thread = base::thread_label();
    std::string message;
    std::vector<void*> frames;
    try {
        std::rethrow_exception(current);
    } catch (const Panic& p) {
        message = p.message();
        info.file = p.where().file_name();
        info.line = p.where().line();
        info.column = p.where().column();
        frames.assign(p.frames().begin(), p.frames().end());
        info.frames = frames;
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "unknown exception";
    }
    info.message = message;
    run_panic_hook(info);
    return message;
}

}  // namespace mf
