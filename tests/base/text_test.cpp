// The shared text helpers: the blank trim, the ASCII upper case, UTF-8 encoding and the file-name
// readers.
#include "base/text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

namespace mf::base {
namespace {

TEST(Text, TrimBlankTakesTheCLocaleWhiteSpaceAtBothEnds) {
    EXPECT_EQ(trim_blank(" \t\n\r\f\vname \t\n\r\f\v"), "name");
    EXPECT_EQ(trim_blank("a b"), "a b");
    EXPECT_EQ(trim_blank(" \t "), "");
    EXPECT_EQ(trim_blank(""), "");
    EXPECT_FALSE(is_blank('\0'));
    EXPECT_FALSE(is_blank('x'));
}

// Only the 26 ASCII letters change: the bytes of other letters and the neighbours of 'a' and 'z'
// stay as they are.
TEST(Text, AsciiUpperTurnsOnlyTheAsciiLetters) {
    const std::pair<std::string, std::string> cases[] = {
        {"news", "NEWS"}, {"Already UP", "ALREADY UP"},
        {"`az{", "`AZ{"}, {"caf\xc3\xa9 d\xc3\xa9j\xc3\xa0", "CAF\xc3\xa9 D\xc3\xa9J\xc3\xa0"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ascii_upper(in), out) << in;
}

TEST(Text, AsciiLowerTurnsOnlyTheAsciiLetters) {
    // '@' and '[' sit just outside A..Z; the bytes of é and À are left alone.
    const std::pair<std::string, std::string> cases[] = {
        {"NEWS", "news"}, {"Mixed Case 42", "mixed case 42"}, {"@AZ[", "@az["},
        {"CAF\xc3\xa9 \xc3\x80", "caf\xc3\xa9 \xc3\x80"}, {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ascii_lower(in), out) << in;
}

// The first and last code points of each UTF-8 length take one to four bytes.
TEST(Text, AppendUtf8WritesEachLengthUpToItsLastCodePoint) {
    const std::pair<char32_t, std::string> cases[] = {
        {0x00, std::string(1, '\0')},
        {0x7F, "\x7f"},
        {0x80, "\xc2\x80"},
        {0x7FF, "\xdf\xbf"},
        {0x800, "\xe0\xa0\x80"},
        {0xFFFF, "\xef\xbf\xbf"},
        {0x10000, "\xf0\x90\x80\x80"},
        {0x10FFFF, "\xf4\x8f\xbf\xbf"},
    };
    for (const auto& [c, bytes] : cases) {
        std::string out = "a";
        append_utf8(out, c);
        EXPECT_EQ(out, "a" + bytes) << uint32_t(c);
    }
}

// Each reader takes its piece off the front and leaves the rest, or leaves `s` whole and says no.
TEST(Text, FileNameReadersTakeTheirPieceOrLeaveTheNameWhole) {
    enum Reader { Int, Digits, Literal };
    const struct {
        Reader reader;
        std::string_view in;
        bool taken;
        std::string_view rest;
    } cases[] = {
        {Int, "12_-7", true, "_-7"},
        {Int, "-7.tvg", true, ".tvg"},
        {Int, "0", true, ""},
        {Int, "-", false, "-"},
        {Int, "_3", false, "_3"},
        {Int, "", false, ""},
        {Int, "12345678901_", true, "_"},                // eleven digits
        {Int, "-12345678901_", true, "_"},               // eleven after the sign
        {Int, "123456789012_", false, "123456789012_"},  // twelve
        {Int, "--1", false, "--1"},
        {Digits, "00420.x", true, ".x"},
        {Digits, "12345678901234567890", true, ""},  // twenty
        {Digits, "123456789012345678901", false, "123456789012345678901"},
        {Digits, "-1", false, "-1"},
        {Digits, "", false, ""},
        {Literal, ".tvg.3", true, "3"},
        {Literal, ".tv", false, ".tv"},
        {Literal, "x.tvg.", false, "x.tvg."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        std::string_view s = c.in;
        const bool taken = c.reader == Int      ? eat_int(s)
                           : c.reader == Digits ? eat_digits(s)
                                                : eat(s, ".tvg.");
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(s, c.rest);
    }
}

}  // namespace
}  // namespace mf::base
