#pragma once
// Process and system memory figures (the Linux stand-ins for the Windows process memory counters
// and the global memory status). Each call reads one small /proc file into a stack buffer: cheap
// enough to call every frame, and allocation-free, so the out-of-memory report may call them.
#include <cstdint>
#include <optional>

namespace mf::platform {

// From /proc/self/status. Mapping to the Windows counters:
//   working_set_bytes      VmRSS   (WorkingSetSize)
//   peak_working_set_bytes VmHWM   (PeakWorkingSetSize)
//   private_bytes          VmData  (PrivateUsage, the "commit" figure: private writable memory,
//                                   heap and anonymous mappings, touched or not)
//   virtual_bytes          VmSize  (all mapped address space, files and libraries included)
struct ProcessMemory {
    uint64_t working_set_bytes = 0;
    uint64_t peak_working_set_bytes = 0;
    uint64_t private_bytes = 0;
    uint64_t virtual_bytes = 0;
};

// From /proc/meminfo: MemTotal (ullTotalPhys), MemAvailable (ullAvailPhys), SwapTotal, SwapFree,
// CommitLimit (ullTotalPageFile) and Committed_AS.
struct SystemMemory {
    uint64_t total_bytes = 0;
    uint64_t available_bytes = 0;
    uint64_t swap_total_bytes = 0;
    uint64_t swap_free_bytes = 0;
    uint64_t commit_limit_bytes = 0;
    uint64_t committed_bytes = 0;
};

// nullopt when the file cannot be read or lacks the figures.
std::optional<ProcessMemory> process_memory();
std::optional<SystemMemory> system_memory();

}  // namespace mf::platform
