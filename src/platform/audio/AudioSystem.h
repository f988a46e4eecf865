// The world's audio: the mixer with the sound table loaded on first use, the events the game
// raises by name, and the hand-off of each frame's mix to whatever output the app attached (an
// audio device, a WAV file, a test). The mix advances by the frame's unscaled time at the end of
// each frame, so a headless run renders the same output at any speed, a slowed game (hit-stop)
// does not slow the sound, and a paused application renders nothing: its music resumes where it
// stopped.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioMixer.h"
#include "platform/audio/SoundTable.h"
#include "platform/core/World.h"

namespace engine {

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Interleaved stereo floats, 2 * frames of them, at the mixer's rate.
    virtual void Write(const float* stereo, int frames) = 0;
    // The application went to the background (true) or came back: a device falls silent at once.
    virtual void Pause(bool paused) {}
};

// Short vibration pulses; the desktop app drives a haptic device, the web build the browser's.
class HapticsOutput {
public:
    virtual ~HapticsOutput() = default;
    virtual void Pulse(int milliseconds) = 0;
};

class AudioSystem : public WorldSystem {
public:
    static constexpr const char* kTablePath = "Audio/SoundTable";
    // Stored toggles (1 on, 0 off; absent reads as on).
    static constexpr const char* kSoundKey = "SoundOn";
    static constexpr const char* kMusicKey = "MusicOn";
    static constexpr const char* kVibrationKey = "VibrationOn";
    // The sounds are made at this rate: mixing at it adds no resampling images above their band.
    static constexpr int kSampleRate = 22050;

    explicit AudioSystem(World& w);

    // Loads the sound table and the stored toggles the first time; a broken table logs one error
    // per problem naming the file and field, and the rest plays.
    AudioMixer& mixer();
    const std::vector<std::string>& loadErrors() { mixer(); return errors_; }

    // Plays the event's sound by its rule (value: the pitch rule's step count, a merge's level),
    // pulses and changes the music as the table says. False for an event the table lacks.
    bool Raise(std::string_view event, float value = 0);
    bool HasEvent(std::string_view event);
    int lastVoice() const { return lastVoice_; }
    int lastPulseMs() const { return lastPulseMs_; }

    void SetSoundOn(bool on);
    void SetMusicOn(bool on);
    void SetVibrationOn(bool on);
    bool soundOn() { mixer(); return soundOn_; }
    bool musicOn() { mixer(); return musicOn_; }
    bool vibrationOn() { mixer(); return vibrationOn_; }

    // A muted world loads nothing and renders nothing (--mute, the checker, the simulator).
    void SetMuted(bool muted) { muted_ = muted; }
    bool muted() const { return muted_; }

    // Told of every raised event the table knows, with the mix's time at which its sound starts.
    std::function<void(std::string_view event, double mixSeconds)> onRaise;

    void SetOutput(AudioOutput* out) { output_ = out; }
    void SetHaptics(HapticsOutput* h) { haptics_ = h; }

    // Renders the frame's share of unscaled time and hands it on.
    void EndOfFrame() override;
    void OnApplicationPause(bool paused) override {
        paused_ = paused;
        if (output_) output_->Pause(paused);
    }
    bool paused() const { return paused_; }
    uint64_t renderedFrames() const { return rendered_; }

private:
    void Load();
    void StoreToggle(const char* key, bool on);
    const SoundEventDef* FindEvent(std::string_view name) const;

    World& world_;
    AudioMixer mixer_{kSampleRate};
    bool loaded_ = false;
    bool muted_ = false;
    bool paused_ = false;
    bool soundOn_ = true, musicOn_ = true, vibrationOn_ = true;
    std::vector<std::string> errors_;
    std::vector<SoundEventDef> events_;  // sorted by name
    std::vector<int> eventSound_, eventMusic_;  // mixer indices (-1 none, -2 stop music)
    std::vector<float> scratch_;
    double owed_ = 0;  // frames of time not yet rendered (fractions carry over)
    uint64_t rendered_ = 0;
    uint32_t rng_ = 0x9e3779b9u;  // fixed seed: the same run gives the same pitches
    int lastVoice_ = -1;
    int lastPulseMs_ = 0;
    double lastPulseAt_ = -1;
    AudioOutput* output_ = nullptr;
    HapticsOutput* haptics_ = nullptr;
};

// The current world's audio, for the game's one-line hooks.
struct Audio {
    static AudioSystem* system() { return World::Current() ? &World::Current()->GetSystem<AudioSystem>() : nullptr; }
    static void Raise(std::string_view event, float value = 0) {
        if (auto* a = system()) a->Raise(event, value);
    }
};

}  // namespace engine
