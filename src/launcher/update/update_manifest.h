#pragma once
// The service's version reply and the signed update manifest it may carry: the records as read,
// version texts as (major, minor, patch), hex text, and the acceptance of a signed manifest, which
// checks an Ed25519 signature over the exact bytes of the manifest text before reading it.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"

namespace mf::launcher {

// The executable an update must produce.
struct FileRef {
    uint64_t octets = 0;
    std::string sha256;
};

// The download that carries it.
struct Payload {
    std::string url;  // "https://…", or "/…" on the service
    uint64_t octets = 0;
    std::string sha256;
    std::string compression;
};

struct Notes {
    std::string description;
    std::vector<std::string> nouveautes;
};

struct Manifest {
    std::string jeu;
    std::string version;
    std::string date;
    FileRef exe;
    Payload paquet;
    Notes notes;
};

// The manifest text and its signature (128 hex digits).
struct Signed {
    std::string fiche;
    std::string signature;
};

// GET /api/jeu/version. A null or missing text reads as empty; no "maj" means no self-update.
struct Version {
    std::string version;
    std::string telechargement;
    std::optional<Signed> maj;
};

// The public half of the project's update-signing key pair. Its secret half is kept outside the
// repository by whoever publishes updates.
inline constexpr std::array<uint8_t, 32> kUpdateSigningKey = {
    0x2f, 0xff, 0xb5, 0xd3, 0x93, 0x3d, 0xcd, 0xd0, 0x55, 0xd1, 0xd9, 0xeb, 0xb6, 0xf4, 0xf8, 0x7a,
    0x18, 0x26, 0xdc, 0xd3, 0x73, 0x15, 0xaf, 0x86, 0xf0, 0xdf, 0x87, 0x0f, 0x67, 0x44, 0x32, 0x4e,
};
using UpdateKey = std::array<uint8_t, 32>;

Result<Version> read_version(std::string_view text);
Result<Signed> read_signed(std::string_view text);
// One manifest from the whole fiche text; only whitespace may follow it.
Result<Manifest> manifest_from_text(std::string_view text);

struct VersionTriple {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t patch = 0;
    friend auto operator<=>(const VersionTriple&, const VersionTriple&) = default;
};
// Exactly three "."-separated unsigned 32-bit numbers (each may start with "+"); otherwise
// "invalid version <text>", caused by the first piece's number error when there is one.
Result<VersionTriple> parse_version(std::string_view text);
// Whether a manifest's version is above the running one; false when either does not parse.
bool manifest_is_newer(std::string_view version, std::string_view running);

// Pairs of 0-9, a-f, A-F, high digit first; "invalid hex" otherwise.
Result<std::vector<uint8_t>> decode_hex(std::string_view text);
// Lower-case hex of bytes.
std::string encode_hex(std::span<const uint8_t> bytes);

// Accepts a signed manifest against `key`: the signature over the fiche's bytes, then the fields.
// The first failing check gives one of "invalid public key", "invalid hex", "invalid signature
// size", "update manifest signature REFUSED", "unreadable update manifest", "manifest signed for
// another game", "invalid version <text>", "invalid hash in the manifest", "unknown compression
// <value>", "invalid sizes", "invalid payload URL".
Result<Manifest> verify_signed_manifest(const Signed& record, const UpdateKey& key);

}  // namespace mf::launcher

namespace mf::base::json {

// Null texts read as empty.
template <>
struct Codec<mf::launcher::Version> {
    static bool read(TextReader& r, mf::launcher::Version& out);
};

}  // namespace mf::base::json

namespace mf::launcher {

constexpr auto json_record(base::json::Tag<FileRef>) {
    namespace j = base::json;
    return j::record<FileRef>("FileRef", j::field<&FileRef::octets>("octets"),
                              j::field<&FileRef::sha256>("sha256"));
}

constexpr auto json_record(base::json::Tag<Payload>) {
    namespace j = base::json;
    return j::record<Payload>("Payload", j::field<&Payload::url>("url"), j::field<&Payload::octets>("octets"),
                              j::field<&Payload::sha256>("sha256"),
                              j::field<&Payload::compression>("compression"));
}

constexpr auto json_record(base::json::Tag<Notes>) {
    namespace j = base::json;
    return j::record<Notes>("Notes", j::field<&Notes::description>("description").or_default(),
                            j::field<&Notes::nouveautes>("nouveautes").or_default());
}

constexpr auto json_record(base::json::Tag<Manifest>) {
    namespace j = base::json;
    return j::record<Manifest>(
        "Manifest", j::field<&Manifest::jeu>("jeu"), j::field<&Manifest::version>("version"),
        j::field<&Manifest::date>("date").or_default(), j::field<&Manifest::exe>("exe"),
        j::field<&Manifest::paquet>("paquet"), j::field<&Manifest::notes>("notes").or_default());
}

constexpr auto json_record(base::json::Tag<Signed>) {
    namespace j = base::json;
    return j::record<Signed>("Signed", j::field<&Signed::fiche>("fiche"),
                             j::field<&Signed::signature>("signature"));
}

}  // namespace mf::launcher
