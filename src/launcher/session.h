#pragma once
// The signed-in session on disk: session.bin in the brand data folder holds the compact JSON
// {"token", "profile"} sealed with libsodium's secretbox under a random key of this user, kept
// beside it in session.key (mode 0600). This stands in for the system-bound seal of other
// platforms and is weaker: whoever copies the whole folder can open it elsewhere.
// Every session operation runs on the main thread.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "launcher/records.h"

namespace mf::launcher {

// The brand data folder: Tovalin in the per-user data folder (XDG, private to the user).
Result<std::filesystem::path> brand_data_dir();

enum class SealDirection : uint8_t { Seal, Open };
// Seals (or opens) bytes with the user's key; failure: "Data protection unavailable.". Sealing
// makes the key file when there is none.
Result<std::vector<uint8_t>> protect_session(std::span<const uint8_t> bytes, SealDirection direction);

// Seals the session's JSON and writes it over session.bin; nothing is written on failure.
Result<void> save_session(const Session& session);
// Removes session.bin; every failure is ignored.
void delete_session_file();
// The session in opened bytes: the JSON, then only whitespace.
Result<Session> session_from_bytes(std::span<const uint8_t> bytes);
// The session of the last run: none when session.bin is missing, cannot be opened or read.
// Nothing is shown, logged or removed.
std::optional<Session> load_session();

}  // namespace mf::launcher
