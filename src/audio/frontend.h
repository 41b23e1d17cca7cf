#pragma once
// The game's side of the audio: what the frame routine hands the mixer (cues, volumes, the
// listener, loops, death and underwater state) and the audio thread it starts.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "audio/mixer.h"
#include "base/thread.h"

namespace mf::audio {

struct AudioTiming;

class AudioFrontend {
public:
    // Stops and joins the audio thread.
    ~AudioFrontend();
    AudioFrontend() = default;
    AudioFrontend(AudioFrontend&&) = default;
    AudioFrontend& operator=(AudioFrontend&&) = default;

    std::shared_ptr<AudioShared> shared;
    JoinHandle<void> thread;  // empty when the thread did not start
};

// Shared state with defaults and the "morrowfen-audio" thread playing the embedded bank.
AudioFrontend audio_frontend_new();
// The same with a bank source and waits of the caller's choice (tests).
AudioFrontend audio_frontend_new(std::function<Result<SharedBank>()> load, const AudioTiming& timing);

// Refused (and counted in queue_full) when 96 cues wait.
void queue_cue(AudioFrontend& audio, SoundCue cue);
// Each clamped to 0..1, non-finite 0.
void set_volumes(AudioFrontend& audio, float master, float effects, float ambience, float music);
void set_underwater(AudioFrontend& audio, bool underwater);
// dead holds only with a finite, non-negative time.
void set_death_state(AudioFrontend& audio, bool dead, float seconds);
// Ignored for a non-finite position; the right vector follows the view's horizontal part.
void set_listener(AudioFrontend& audio, const float position[3], const float view[3]);
// The 20 loudest requests with a name and a gain above 0, loudest first (stable), gains clamped,
// pitches cleared.
void set_loops(AudioFrontend& audio, std::span<const LoopRequest> loops);
// Sets the pitch of the first slot of each name, clamped to 0.45..2.4 (non-finite 0).
void set_loop_pitches(AudioFrontend& audio, std::span<const std::pair<std::string, float>> pitches);
// Clears death and the loops and moves the epoch on: the mixer drops every voice.
void reset_audio(AudioFrontend& audio);
// The counters as a JSON object text.
std::string audio_status(const AudioFrontend& audio);
// Sets the stop flag, wakes and joins the audio thread.
void stop_audio(AudioFrontend& audio);

}  // namespace mf::audio
