#include "base/documents.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace mf::base {
namespace {

Result<std::vector<int>> read_sizes(std::string_view text) {
    if (text.empty()) return fail("empty document");
    return std::vector<int>{int(text.size()), int(text.find('\0'))};
}

TEST(Documents, TheTextKeepsEveryByteOfTheDocument) {
    const std::array<std::byte, 4> bytes{std::byte{'a'}, std::byte{0}, std::byte{'b'}, std::byte{0xE9}};
    const std::string_view text = document_text(bytes);
    EXPECT_EQ(text, std::string_view("a\0b\xE9", 4));
    EXPECT_EQ(read_or_stop(read_sizes(text), "sizes.json"), (std::vector<int>{4, 1}));
}

// A document that does not read stops the thread naming it, and the report points at the read
// asked for, not at the helper.
TEST(Documents, AFailedReadStopsWithTheDocumentsNameWhereItWasAsked) {
    try {
        (void)read_or_stop(read_sizes({}), "sizes.json");
        FAIL() << "no panic";
    } catch (const Panic& p) {
        EXPECT_EQ(p.message(), "sizes.json: empty document");
        EXPECT_TRUE(std::string_view(p.where().file_name()).ends_with("documents_test.cpp"))
            << p.where().file_name();
    }
}

}  // namespace
}  // namespace mf::base
