#include "base/pages.h"

#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace mf::base {

namespace {

struct Query {
    uintptr_t begin = 0, end = 0;
    bool read_only = false;
};

// Whether [begin, end) lies inside one loaded, non-writable segment of the main program: pages
// there were never written (relocated data lives in writable segments), so dropping them loses
// nothing the file does not hold.
int find_segment(dl_phdr_info* info, size_t, void* data) {
    auto* q = static_cast<Query*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || (ph.p_flags & PF_W) != 0) continue;
        const uintptr_t lo = info->dlpi_addr + ph.p_vaddr;
        const uintptr_t hi = lo + ph.p_memsz;
        if (q->begin >= lo && q->end <= hi) q->read_only = true;
    }
    return 1;  // the first object is the program itself
}

}  // namespace

std::size_t release_embedded_pages(std::span<const std::byte> bytes) {
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t from = (reinterpret_cast<uintptr_t>(bytes.data()) + page - 1) & ~(page - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(bytes.data()) + bytes.size()) & ~(page - 1);
    if (bytes.empty() || to <= from) return 0;
    Query q{from, to, false};
    dl_iterate_phdr(find_segment, &q);
    if (!q.read_only) return 0;
    if (madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED) != 0) return 0;
    return to - from;
}

std::size_t release_spent_pages(std::span<std::byte> bytes) {
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t from = (reinterpret_cast<uintptr_t>(bytes.data()) + page - 1) & ~(page - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(bytes.data()) + bytes.size()) & ~(page - 1);
    if (bytes.empty() || to <= from) return 0;
    if (madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED) != 0) return 0;
    return to - from;
}

}  // namespace mf::base
