// Fuzz target of the launcher's record readers: any bytes as a reply of the account service (a
// profile, the news list, the sign-in poll's reply, an error body, the version reply) and as an
// opened session file or an update manifest.
// What reads must write back and read the same.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "launcher/service/records.h"
#include "launcher/update/update_manifest.h"

namespace {

using mf::fuzz::broken;

constexpr const char* kName = "launcher_records";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mf::fuzz::quiet_log();
    const std::string_view text = mf::fuzz::text_of(data, size);

    if (auto profile = mf::launcher::read_profile(text); profile && *profile) {
        std::string out;
        mf::launcher::write_profile(**profile, out);
        auto again = mf::launcher::read_profile(out);
        if (!again) broken(kName, "a written profile does not read", again.error().message());
        if (!*again || **again != **profile) broken(kName, "a written profile reads back different", out);
    }
    if (auto session = mf::launcher::read_session(text)) {
        const std::string out = mf::launcher::write_session(*session);
        auto again = mf::launcher::read_session(out);
        if (!again) broken(kName, "a written session does not read", again.error().message());
        if (*again != *session) broken(kName, "a written session reads back different", out);
    }
    (void)mf::launcher::read_news_list(text);
    (void)mf::launcher::read_reply(text);
    (void)mf::launcher::read_error_word(text);
    (void)mf::launcher::read_version(text);
    if (auto manifest = mf::launcher::manifest_from_text(text)) {
        const std::string out = mf::base::json::to_compact(*manifest);
        auto again = mf::launcher::manifest_from_text(out);
        if (!again) broken(kName, "a written manifest does not read", again.error().message());
        if (mf::base::json::to_compact(*again) != out)
            broken(kName, "a written manifest reads back different", out);
    }
    (void)mf::launcher::parse_version(text);
    (void)mf::launcher::decode_hex(text);
    return 0;
}
