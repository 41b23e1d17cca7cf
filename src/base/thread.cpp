#include "base/thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include "base/log.h"

#include <atomic>

namespace mf {
namespace {
std::atomic<ThreadStartHook> g_start_hook{nullptr};
}  // namespace

void set_thread_start_hook(ThreadStartHook hook) { g_start_hook.store(hook); }

void lower_current_thread_priority() {
    // On Linux a nice value set through the thread id applies to that thread alone.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
}

namespace detail {

void enter_named_thread(const std::string& name, const SpawnOptions& options) {
    if (const ThreadStartHook hook = g_start_hook.load()) hook();
    std::string os_name = name.substr(0, 15);
    pthread_setname_np(pthread_self(), os_name.c_str());
    base::set_thread_label(name);
    if (options.below_normal_priority) lower_current_thread_priority();
}

}  // namespace detail
}  // namespace mf
