#pragma once
// Embedded data (see cmake/embed.cmake) sits in the executable's read-only pages; once decoded
// it is only dead weight in resident memory. Releasing those pages keeps the bytes valid: a later
// read fetches them again from the executable file.
#include <cstddef>
#include <span>

namespace mf::base {

// Drops the whole pages inside `bytes` from resident memory when `bytes` lies in a read-only
// segment of the program's own file; anything else (heap, stack, writable data) is left alone.
// Returns the number of bytes released.
std::size_t release_embedded_pages(std::span<const std::byte> bytes);

}  // namespace mf::base
