#pragma once
// The crash report as it is sent to the service: the record's facts, its masked summary and log
// tail, and a description of this machine.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "diag/crash_record.h"

namespace mf::diag {

struct SystemDescription {
    std::string os;  // distribution and kernel, e.g. "Debian GNU/Linux 12 (bookworm) (kernel 6.1.0-18-amd64)"
    std::string cpu;       // the processor's brand name, "x86_64" when unknown
    uint32_t threads = 0;  // logical processors online
    uint64_t ram_mib = 0;  // total physical memory, 0 when unknown
};

// The renderer's description of its GPU, recorded once the device is open.
struct GpuInfo {
    std::string name;
    std::string driver;
    uint64_t vram_mib = 0;
};

// The machine this runs on (the Linux counterpart of the Windows version and processor queries).
SystemDescription windows_version();

// Replaces the recorded GPU description.
void record_gpu_info(const GpuInfo& info);
// A copy of the recorded description, none before the renderer recorded one.
std::optional<GpuInfo> gpu_info_snapshot();

// The body posted with the report: a compact JSON object with its keys in byte-wise order
// ("code", "codeName", "compte", "cpu", …, "vramMib"). Paths are not sent; the summary (cut to
// 2000 characters after masking) and the log's last 40,960 bytes are scrubbed of personal data.
std::string crash_report_body(const Record& record, bool attach_account);

// The processor brand text cleaned up: NULs and white space trimmed from both ends, inner runs
// of white space made single spaces, invalid UTF-8 replaced; "x86_64" when nothing is left.
std::string tidy_cpu_brand(std::string_view raw);

// "PRETTY_NAME" of an os-release text, unquoted; empty when absent.
std::string os_release_pretty_name(std::string_view os_release);

}  // namespace mf::diag
