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

// Hands back to the system the whole pages inside `bytes`, writable memory of ours (heap or
// mapped) whose contents the caller has read for the last time: a later read finds zeros and costs
// a fresh page. Lets a large buffer be consumed piece by piece without holding it whole to the end.
// Returns the number of bytes released.
std::size_t release_spent_pages(std::span<std::byte> bytes);

}  // namespace mf::base
