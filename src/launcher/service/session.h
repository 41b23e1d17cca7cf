#pragma once
// The signed-in session on disk: session.bin in the brand data folder holds the compact JSON
// {"token", "profile"} sealed with libsodium's secretbox under a random key of this user, kept
// beside it in session.key (mode 0600). This is the Linux form of the system-bound seal of other
// platforms and is weaker: whoever copies the whole folder can open it elsewhere. Both files are
// trusted only while they are plain files of this user that no one else may read or change, in a
// folder of this user that no one else may change (as a careful SSH client treats its keys).
// Every session operation runs on the main thread.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "launcher/service/records.h"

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
// The session of the last run: none when session.bin is missing, not private, cannot be opened
// or read. Nothing is shown, logged or removed.
std::optional<Session> load_session();

// Why the stored session may not be trusted: which file, and what is wrong with it.
struct SessionExposure {
    std::string file;
    std::string why;
};
// When session.key or session.bin is not private to this user (another owner, open to others,
// not a plain file, or in a folder others may change), logs why in one line, sets both files
// aside as "<name>.exposed" (removes them where renaming fails) and says why; none when both are
// private or absent.
std::optional<SessionExposure> set_aside_exposed_session();

}  // namespace mf::launcher
