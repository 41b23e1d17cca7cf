#pragma once
// The documents built into the program (catalogues, manifests, tables): their text, and the read of
// one that must succeed.
#include <fmt/format.h>

#include <cstddef>
#include <source_location>
#include <span>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "base/panic.h"

namespace mf::base {

// The bytes of a built-in document as its text.
inline std::string_view document_text(std::span<const std::byte> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// What a read of a built-in document gave. Nothing at run time can mend one that fails, so a
// failure ends the thread with "<name>: <the error's message>", reported where the read was asked.
template <class T>
T read_or_stop(Result<T> read, std::string_view name,
               std::source_location where = std::source_location::current()) {
    if (!read) panic(fmt::format("{}: {}", name, read.error().message()), where);
    return std::move(*read);
}

}  // namespace mf::base
