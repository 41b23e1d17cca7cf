#pragma once
// What the update tests share: a signing key pair of the test's own, manifests written as text
// and signed with it, zstd payloads and SHA-256 texts.
#include <fmt/core.h>
#include <sodium.h>
#include <stdlib.h>
#include <zstd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "launcher/update/update_manifest.h"

namespace mf::launcher::testing {

struct TestKey {
    UpdateKey public_key{};
    std::array<uint8_t, crypto_sign_SECRETKEYBYTES> secret{};
};

inline TestKey make_test_key() {
    if (sodium_init() < 0) std::abort();
    TestKey k;
    crypto_sign_keypair(k.public_key.data(), k.secret.data());
    return k;
}

inline std::string signature_hex(std::string_view text, const TestKey& key) {
    std::array<uint8_t, crypto_sign_BYTES> sig{};
    crypto_sign_detached(sig.data(), nullptr, reinterpret_cast<const unsigned char*>(text.data()),
                         text.size(), key.secret.data());
    return encode_hex(sig);
}

inline Signed sign(std::string fiche, const TestKey& key) {
    std::string sig = signature_hex(fiche, key);
    return {std::move(fiche), std::move(sig)};
}

inline std::string sha256_hex(std::string_view bytes) {
    std::array<uint8_t, crypto_hash_sha256_BYTES> d{};
    crypto_hash_sha256(d.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return encode_hex(d);
}

inline std::string zstd_of(std::string_view bytes, int level = 3) {
    std::string out(ZSTD_compressBound(bytes.size()), '\0');
    const size_t n = ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), level);
    if (ZSTD_isError(n)) std::abort();
    out.resize(n);
    return out;
}

// The fields of a manifest as they stand in its text (numbers too), each replaceable.
struct FicheFields {
    std::string jeu = "tovalin";
    std::string version = "0.2.0";
    std::string exe_octets = "1000";
    std::string exe_sha = std::string(64, 'a');
    std::string url = "/dl/tovalin-0.2.0.zst";
    std::string paquet_octets = "500";
    std::string paquet_sha = std::string(64, 'b');
    std::string compression = "zstd";
};

inline std::string fiche_text(const FicheFields& f) {
    return fmt::format(
        R"({{"jeu":"{}","version":"{}","date":"2026-12-01","exe":{{"sha256":"{}","octets":{}}},)"
        R"("paquet":{{"url":"{}","octets":{},"sha256":"{}","compression":"{}"}},)"
        R"("notes":{{"nouveautes":["Faster boats"],"description":"A release."}}}})",
        f.jeu, f.version, f.exe_sha, f.exe_octets, f.url, f.paquet_octets, f.paquet_sha, f.compression);
}

// A manifest for a real payload: the executable's bytes and the zstd payload that holds them.
inline Manifest manifest_for(std::string_view exe_bytes, std::string_view payload,
                             std::string version = "0.2.0", std::string url = "/dl/tovalin.zst") {
    Manifest m;
    m.jeu = "tovalin";
    m.version = std::move(version);
    m.exe = {exe_bytes.size(), sha256_hex(exe_bytes)};
    m.paquet = {std::move(url), payload.size(), sha256_hex(payload), "zstd"};
    m.notes.nouveautes = {"Faster boats"};
    return m;
}

inline void write_text(const std::filesystem::path& p, std::string_view bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

inline std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace mf::launcher::testing
