// The mixer: a fixed pool of effect voices and two music slots (for cross-fades) mixed into
// interleaved stereo float frames. It knows no clock but the frames it renders, so the same calls
// and the same frame counts give the same output whatever the machine's speed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace engine {

enum class AudioBus { Effects = 0, Music = 1 };

struct SoundDef {
    std::string name;
    std::shared_ptr<const AudioClip> clip;
    AudioBus bus = AudioBus::Effects;
    float volume = 1.0f;
    int voices = 4;           // at most this many of this sound at once; a new one takes the oldest's voice
    float cooldown = 0.04f;   // seconds after a start in which the same sound does not start again
    bool loop = false;
    bool duck = false;        // the music sinks under it while it plays
};

class AudioMixer {
public:
    static constexpr int kMaxVoices = 24;
    static constexpr float kDuckLevel = 0.3f;
    static constexpr float kCeiling = 0.89f;  // about -1 dBFS: the limiter keeps every sample under it

    explicit AudioMixer(int sampleRate = 22050);

    int sampleRate() const { return rate_; }

    // Warm-up: sounds are added before play; everything after this allocates nothing.
    int AddSound(SoundDef def);
    int FindSound(std::string_view name) const;  // -1 when unknown
    const SoundDef* sound(int index) const;
    int soundCount() const { return (int)sounds_.size(); }

    // Starts a sound; returns a voice id, or -1 when unknown, cooling down or its bus is off.
    int Play(int sound, float volume = 1.0f, float pitch = 1.0f);
    void Stop(int voiceId);
    void StopSound(int sound);
    void StopAll();

    // Music: one loop at a time; a new one cross-fades over the old. The same one again changes nothing.
    void PlayMusic(int sound);
    void StopMusic();
    int music() const;  // the sound now playing as music, -1 for none
    double musicPosition() const;  // seconds into the current music's clip

    void SetBusVolume(AudioBus bus, float volume);
    float busVolume(AudioBus bus) const { return busVolume_[(int)bus]; }
    // A bus switched off is silent at once; effects then do not start, music holds its place.
    void SetBusEnabled(AudioBus bus, bool on);
    bool busEnabled(AudioBus bus) const { return busOn_[(int)bus]; }

    // Mixes `frames` stereo frames into out (2 * frames floats, overwritten).
    void Render(float* out, int frames);

    int activeVoices() const;
    int voicesOf(int sound) const;
    double seconds() const { return (double)renderedFrames_ / rate_; }

private:
    struct Voice {
        int sound = -1;
        int id = 0;
        double pos = 0;     // in clip frames
        double step = 1;    // clip frames per output frame
        float gain = 1;
        uint64_t started = 0;
    };
    struct MusicSlot {
        int sound = -1;
        double pos = 0;
        float fade = 0;    // 0..1
        float fadeTo = 0;
    };
    static bool ReadFrame(const AudioClip& c, double pos, bool loop, float& l, float& r);
    int VoiceFor(int sound);

    int rate_;
    std::vector<SoundDef> sounds_;
    std::vector<uint64_t> lastStart_;  // per sound, in rendered frames (+1, 0: never)
    std::array<Voice, kMaxVoices> voices_{};
    std::array<MusicSlot, 2> musicSlots_{};
    int currentMusic_ = -1;  // slot index
    int nextId_ = 1;
    uint64_t renderedFrames_ = 0;
    float busVolume_[2] = {1.0f, 0.6f};
    bool busOn_[2] = {true, true};
    float busGain_[2] = {1.0f, 1.0f};  // follows on/off smoothly
    float duck_ = 1.0f;
    float limiter_ = 1.0f;
};

}  // namespace engine
