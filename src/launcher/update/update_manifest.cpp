#include "launcher/update/update_manifest.h"

#include <sodium.h>

#include "base/text.h"
#include "launcher/service/messages.h"

namespace mf::launcher {
namespace update_wire {

struct VersionWire {
    std::optional<std::string> version;
    std::optional<std::string> telechargement;
    std::optional<Signed> maj;
};

constexpr auto json_record(base::json::Tag<VersionWire>) {
    namespace j = base::json;
    return j::record<VersionWire>("Version", j::field<&VersionWire::version>("version").or_default(),
                                  j::field<&VersionWire::telechargement>("telechargement").or_default(),
                                  j::field<&VersionWire::maj>("maj").or_default());
}

}  // namespace update_wire
}  // namespace mf::launcher

namespace mf::base::json {

bool Codec<mf::launcher::Version>::read(TextReader& r, mf::launcher::Version& out) {
    mf::launcher::update_wire::VersionWire w;
    if (!Codec<mf::launcher::update_wire::VersionWire>::read(r, w)) return false;
    out = {std::move(w.version).value_or(""), std::move(w.telechargement).value_or(""), std::move(w.maj)};
    return true;
}

}  // namespace mf::base::json

namespace mf::launcher {
namespace {

constexpr uint64_t kMaxUpdateBytes = 4'000'000'000;

bool signatures_ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// One piece of a version text as an unsigned 32-bit number; the reason when it is not one.
std::expected<uint32_t, std::string> version_piece(std::string_view p) {
    if (!p.empty() && p.front() == '+') p.remove_prefix(1);
    if (p.empty()) return std::unexpected("empty piece");
    uint64_t v = 0;
    for (char c : p) {
        if (c < '0' || c > '9') return std::unexpected("invalid digit");
        v = v * 10 + uint64_t(c - '0');
        if (v > UINT32_MAX) return std::unexpected("number too large");
    }
    return uint32_t(v);
}

bool hash_text_ok(std::string_view s) {
    return s.size() == 64 && decode_hex(s).has_value();
}

bool size_ok(uint64_t n) {
    return n >= 1 && n <= kMaxUpdateBytes;
}

bool payload_url_ok(std::string_view url) {
    return url.starts_with("https://") || (url.starts_with("/") && !url.starts_with("//"));
}

}  // namespace

Result<Version> read_version(std::string_view text) {
    return base::json::from_text<Version>(text);
}

Result<Signed> read_signed(std::string_view text) {
    return base::json::from_text<Signed>(text);
}

Result<Manifest> manifest_from_text(std::string_view text) {
    return base::json::from_text<Manifest>(text);
}

Result<VersionTriple> parse_version(std::string_view text) {
    std::vector<uint32_t> pieces;
    std::string_view rest = text;
    for (;;) {
        const size_t dot = rest.find('.');
        auto n = version_piece(rest.substr(0, dot));
        if (!n) return fail(Error(n.error()).context(invalid_version_error(text).message()));
        pieces.push_back(*n);
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    if (pieces.size() != 3) return fail(invalid_version_error(text));
    return VersionTriple{pieces[0], pieces[1], pieces[2]};
}

bool manifest_is_newer(std::string_view version, std::string_view running) {
    const auto offered = parse_version(version);
    const auto own = parse_version(running);
    return offered && own && *offered > *own;
}

Result<std::vector<uint8_t>> decode_hex(std::string_view text) {
    if (text.size() % 2 != 0) return fail("invalid hex");
    std::vector<uint8_t> out;
    out.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = base::hex_digit(text[i]);
        const int lo = base::hex_digit(text[i + 1]);
        if (hi < 0 || lo < 0) return fail("invalid hex");
        out.push_back(uint8_t(hi << 4 | lo));
    }
    return out;
}

std::string encode_hex(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

Result<Manifest> verify_signed_manifest(const Signed& record, const UpdateKey& key) {
    if (!signatures_ready())
        return fail(Error("the signature library could not start").context("invalid public key"));
    // libsodium's check also refuses small-order points: stricter than a plain decoding, and the
    // project's own key is a full-order point.
    if (crypto_core_ed25519_is_valid_point(key.data()) != 1)
        return fail(Error("not a valid Ed25519 point").context("invalid public key"));
    auto signature = decode_hex(record.signature);
    if (!signature) return fail(std::move(signature.error()));
    if (signature->size() != crypto_sign_BYTES) return fail("invalid signature size");
    const auto* message = reinterpret_cast<const unsigned char*>(record.fiche.data());
    if (crypto_sign_verify_detached(signature->data(), message, record.fiche.size(), key.data()) != 0)
        return fail("update manifest signature REFUSED");
    auto manifest = manifest_from_text(record.fiche);
    if (!manifest) return fail(std::move(manifest.error()).context("unreadable update manifest"));
    if (manifest->jeu != "tovalin") return fail("manifest signed for another game");
    if (auto v = parse_version(manifest->version); !v) return fail(std::move(v.error()));
    if (!hash_text_ok(manifest->exe.sha256) || !hash_text_ok(manifest->paquet.sha256))
        return fail("invalid hash in the manifest");
    if (manifest->paquet.compression != "zstd")
        return fail("unknown compression " + manifest->paquet.compression);
    if (!size_ok(manifest->exe.octets) || !size_ok(manifest->paquet.octets)) return fail("invalid sizes");
    if (!payload_url_ok(manifest->paquet.url)) return fail("invalid payload URL");
    return manifest;
}

}  // namespace mf::launcher
