#include "launcher/update/update_manifest.h"

#include <gtest/gtest.h>

#include "launcher/update_fixture.h"

namespace mf::launcher {
namespace {

using testing::fiche_text;
using testing::FicheFields;
using testing::make_test_key;
using testing::sign;

std::string chain_of(const Result<Manifest>& r) {
    return r ? std::string("accepted") : r.error().chain();
}

TEST(UpdateRecords, VersionReplyReadsNullsAndMissingKeysAsNoUpdate) {
    for (const char* text : {R"({"version":null,"telechargement":null,"maj":null})", "{}",
                             R"({"futur":[1,2],"version":null})"}) {
        auto v = read_version(text);
        ASSERT_TRUE(v) << text << ": " << v.error().message();
        EXPECT_EQ(v->version, "") << text;
        EXPECT_EQ(v->telechargement, "") << text;
        EXPECT_FALSE(v->maj) << text;
    }
    auto full = read_version(
        R"({"version":"0.2.0","telechargement":"https://x/dl","maj":{"fiche":"{}","signature":"ab"}})");
    ASSERT_TRUE(full) << full.error().message();
    EXPECT_EQ(full->version, "0.2.0");
    ASSERT_TRUE(full->maj);
    EXPECT_EQ(full->maj->fiche, "{}");

    auto twice = read_version(R"({"maj":null,"maj":null})");
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.error().message(), "duplicate field `maj` at line 1 column 17");
    auto no_sig = read_signed(R"({"fiche":"{}"})");
    ASSERT_FALSE(no_sig);
    EXPECT_EQ(no_sig.error().message(), "missing field `signature` at line 1 column 14");
}

TEST(UpdateRecords, ManifestTextReadsOneDocumentWithDefaultsAndStrictNumbers) {
    const std::string bare = R"({"jeu":"tovalin","version":"0.2.0","exe":{"sha256":"a","octets":0},)"
                             R"("paquet":{"url":"/x","octets":1,"sha256":"b","compression":"zstd"}})";
    auto m = manifest_from_text(bare + " \r\n\t ");
    ASSERT_TRUE(m) << m.error().message();
    EXPECT_EQ(m->date, "");
    EXPECT_EQ(m->notes.description, "");
    EXPECT_TRUE(m->notes.nouveautes.empty());
    EXPECT_EQ(m->exe.octets, 0u);  // read; the acceptance refuses it

    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {bare + " {}", "trailing characters at line 1 column 136"},
        {R"({"jeu":"tovalin","version":"0.2.0","exe":{"sha256":"a","octets":1}})",
         "missing field `paquet` at line 1 column 67"},
        {R"({"jeu":"t","version":"v","exe":{"sha256":"a","octets":-1}})",
         "invalid value: integer `-1`, expected u64 at line 1 column 56"},
        {R"({"jeu":"t","version":"v","exe":{"sha256":"a","octets":12.5}})",
         "invalid type: floating point `12.5`, expected u64 at line 1 column 58"},
        {R"({"jeu":"t","version":"v","notes":null})",
         "invalid type: null, expected struct Notes at line 1 column 37"},
        {R"(["tovalin","0.2.0"])",
         "invalid length 3, expected struct Manifest with 6 elements at line 1 column 19"},
    };
    for (const Case& c : cases) {
        auto r = manifest_from_text(c.text);
        ASSERT_FALSE(r) << c.text;
        EXPECT_EQ(r.error().message(), c.message) << c.text;
    }
}

TEST(UpdateRecords, VersionTextsParseAsThreeUnsignedNumbers) {
    struct Case {
        const char* text;
        const char* result;  // "a.b.c" or the error chain
    };
    const Case cases[] = {
        {"0.1.14", "0.1.14"},
        {"+1.2.3", "1.2.3"},
        {"4294967295.0.0", "4294967295.0.0"},
        {"1..3", "invalid version 1..3: empty piece"},
        {"4294967296.0.0", "invalid version 4294967296.0.0: number too large"},
        {"1.2.x", "invalid version 1.2.x: invalid digit"},
        {"v1.2.3", "invalid version v1.2.3: invalid digit"},
        {"1.2. 3", "invalid version 1.2. 3: invalid digit"},
        {"1.2", "invalid version 1.2"},
        {"1.2.3.4", "invalid version 1.2.3.4"},
    };
    for (const Case& c : cases) {
        auto v = parse_version(c.text);
        const std::string got = v ? fmt::format("{}.{}.{}", v->major, v->minor, v->patch) : v.error().chain();
        EXPECT_EQ(got, c.result) << c.text;
    }
    for (const char* newer : {"0.1.15", "0.2.0", "1.0.0"})
        EXPECT_TRUE(manifest_is_newer(newer, "0.1.14")) << newer;
    for (const char* older : {"0.1.14", "0.1.9", "0.2", "x.y.z"})
        EXPECT_FALSE(manifest_is_newer(older, "0.1.14")) << older;
}

TEST(UpdateRecords, HexTextDecodesPairsOfEitherCase) {
    EXPECT_EQ(decode_hex("00ff"), (std::vector<uint8_t>{0, 255}));
    EXPECT_EQ(decode_hex("00FF"), (std::vector<uint8_t>{0, 255}));
    EXPECT_EQ(decode_hex("a1B2"), (std::vector<uint8_t>{0xa1, 0xb2}));
    EXPECT_EQ(decode_hex(""), std::vector<uint8_t>{});
    for (const char* bad : {"0", "0g", "g0", "abc", " 00"}) {
        auto r = decode_hex(bad);
        ASSERT_FALSE(r) << bad;
        EXPECT_EQ(r.error().message(), "invalid hex") << bad;
    }
}

// Every refusal of a signed record, in the order the checks run: each case is signed with the
// test's own key, so only the named fault fails it.
TEST(SignedManifest, EachFaultGivesItsOwnMessage) {
    const testing::TestKey key = make_test_key();
    struct Case {
        const char* what;
        FicheFields fields;
        std::string expected;
    };
    auto with = [](auto change) {
        FicheFields f;
        change(f);
        return f;
    };
    const Case cases[] = {
        {"another game", with([](FicheFields& f) { f.jeu = "tovalin "; }),
         "manifest signed for another game"},
        {"two numbers", with([](FicheFields& f) { f.version = "1.2"; }), "invalid version 1.2"},
        {"four numbers", with([](FicheFields& f) { f.version = "1.2.3.4"; }), "invalid version 1.2.3.4"},
        {"short exe hash", with([](FicheFields& f) { f.exe_sha = std::string(63, 'a'); }),
         "invalid hash in the manifest"},
        {"payload hash with g", with([](FicheFields& f) { f.paquet_sha = std::string(63, 'b') + "g"; }),
         "invalid hash in the manifest"},
        {"capital compression", with([](FicheFields& f) { f.compression = "ZSTD"; }),
         "unknown compression ZSTD"},
        {"empty exe", with([](FicheFields& f) { f.exe_octets = "0"; }), "invalid sizes"},
        {"payload too big", with([](FicheFields& f) { f.paquet_octets = "4000000001"; }), "invalid sizes"},
        {"plain http", with([](FicheFields& f) { f.url = "http://dl.example/x.zst"; }),
         "invalid payload URL"},
        {"two slashes", with([](FicheFields& f) { f.url = "//dl.example/x.zst"; }), "invalid payload URL"},
        {"no address", with([](FicheFields& f) { f.url = ""; }), "invalid payload URL"},
        {"capital scheme", with([](FicheFields& f) { f.url = "HTTPS://dl.example/x"; }),
         "invalid payload URL"},
        {"largest sizes", with([](FicheFields& f) { f.exe_octets = f.paquet_octets = "4000000000"; }),
         "accepted"},
        {"https address", with([](FicheFields& f) { f.url = "https://dl.example/x.zst"; }), "accepted"},
        {"upper-case hashes", with([](FicheFields& f) { f.exe_sha = std::string(64, 'A'); }), "accepted"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chain_of(verify_signed_manifest(sign(fiche_text(c.fields), key), key.public_key)),
                  c.expected)
            << c.what;

    auto accepted = verify_signed_manifest(sign(fiche_text({}), key), key.public_key);
    ASSERT_TRUE(accepted) << accepted.error().chain();
    EXPECT_EQ(accepted->version, "0.2.0");
    EXPECT_EQ(accepted->paquet.url, "/dl/tovalin-0.2.0.zst");
    EXPECT_EQ(accepted->notes.nouveautes, std::vector<std::string>{"Faster boats"});
}

TEST(SignedManifest, TheSignatureCoversTheExactTextUnderTheGivenKey) {
    const testing::TestKey key = make_test_key();
    const std::string text = fiche_text({});
    const Signed good = sign(text, key);

    Signed upper = good;
    for (char& c : upper.signature)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(chain_of(verify_signed_manifest(upper, key.public_key)), "accepted");

    Signed changed = good;
    changed.fiche[changed.fiche.find("0.2.0")] = '1';
    Signed reencoded = good;
    reencoded.fiche = " " + good.fiche;
    Signed short_hex = good;
    short_hex.signature.pop_back();
    Signed long_sig = good;
    long_sig.signature += "00";
    Signed short_sig = good;
    short_sig.signature.resize(126);
    const testing::TestKey other = make_test_key();
    UpdateKey not_a_point;
    not_a_point.fill(0xff);
    not_a_point[31] = 0x7f;  // y = 2^255 - 1 is no field element

    struct Case {
        const char* what;
        Signed record;
        UpdateKey key;
        std::string expected;
    };
    const Case cases[] = {
        {"one character changed", changed, key.public_key, "update manifest signature REFUSED"},
        {"a space added", reencoded, key.public_key, "update manifest signature REFUSED"},
        {"another key", good, other.public_key, "update manifest signature REFUSED"},
        {"127 digits", short_hex, key.public_key, "invalid hex"},
        {"130 digits", long_sig, key.public_key, "invalid signature size"},
        {"63 bytes", short_sig, key.public_key, "invalid signature size"},
        {"not a point", good, not_a_point, "invalid public key: not a valid Ed25519 point"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chain_of(verify_signed_manifest(c.record, c.key)), c.expected) << c.what;
}

TEST(SignedManifest, TheFicheIsVerifiedAsUnescapedTextThenRead) {
    const testing::TestKey key = make_test_key();
    // The reply carries the fiche as a JSON string; its escapes are resolved before the check.
    const std::string fiche =
        R"({"jeu":"tovalin","version":"0.2.0","exe":{"sha256":")" + std::string(64, 'a') +
        R"(","octets":5},"paquet":{"url":"/x","octets":5,"sha256":")" + std::string(64, 'b') +
        R"(","compression":"zstd"},"notes":{"description":"Caf\u00e9 \"neuf\""}})";
    std::string escaped;
    base::json::Writer w(escaped, false);
    w.string(fiche);
    const std::string reply = R"({"version":"0.2.0","maj":{"fiche":)" + escaped + R"(,"signature":")" +
                              testing::signature_hex(fiche, key) + R"("}})";
    auto v = read_version(reply);
    ASSERT_TRUE(v && v->maj) << reply;
    auto m = verify_signed_manifest(*v->maj, key.public_key);
    ASSERT_TRUE(m) << m.error().chain();
    EXPECT_EQ(m->notes.description, "Café \"neuf\"");
    EXPECT_EQ(m->date, "");

    const std::string no_payload = R"({"jeu":"tovalin","version":"0.2.0","exe":{"sha256":"a","octets":1}})";
    EXPECT_EQ(chain_of(verify_signed_manifest(sign(no_payload, key), key.public_key)),
              "unreadable update manifest: missing field `paquet` at line 1 column 67");
    EXPECT_EQ(chain_of(verify_signed_manifest(sign("[1]", key), key.public_key)),
              "unreadable update manifest: invalid type: integer `1`, expected a string at line 1 column 2");
}

TEST(SignedManifest, TheBuiltInKeyIsAPointAndRefusesTestSignatures) {
    const testing::TestKey key = make_test_key();
    EXPECT_EQ(chain_of(verify_signed_manifest(sign(fiche_text({}), key), kUpdateSigningKey)),
              "update manifest signature REFUSED");
}

}  // namespace
}  // namespace mf::launcher
