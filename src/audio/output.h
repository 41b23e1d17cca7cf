#pragma once
// The audio thread: loads the sound bank, then keeps an output stream open on the default device,
// opening it again a while after each failure.
#include <chrono>
#include <functional>
#include <memory>

#include "audio/bank.h"
#include "audio/mixer.h"

namespace mf::audio {

// The waits of the audio thread; tests shorten them.
struct AudioTiming {
    std::chrono::milliseconds poll{125};
    std::chrono::milliseconds retry{15000};
};

// One run: opens the default device with its own configuration, plays the mixer through it and
// returns when the stop flag is set (success) or the device fails.
Result<void> run_output_stream(const std::shared_ptr<AudioShared>& shared, const SharedBank& bank,
                               const AudioTiming& timing = {});

// Body of the "morrowfen-audio" thread. `load` gives the bank (the embedded one in the game).
void audio_thread_main(const std::shared_ptr<AudioShared>& shared, const std::function<Result<SharedBank>()>& load,
                       const AudioTiming& timing = {});

// Sleeps up to `wait`, waking early when the stop flag is set (through stop_audio's notify).
void wait_unless_stopped(AudioShared& shared, std::chrono::milliseconds wait);

}  // namespace mf::audio
