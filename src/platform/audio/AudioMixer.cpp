/*
 * Mixes sound effects and looping music into stereo frames. Play and PlayMusic only set up a voice
 * or a music slot; Render does the reading and moves positions, fades and gains on one output
 * frame at a time. A voice or slot is free when its sound is -1, which Render sets at the end of a
 * clip or a fade-out. Time is the count of rendered frames, so cooldowns and voice ages stand
 * still between Render calls.
 */
#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr float kMusicFadeSeconds = 0.6f;
constexpr float kDuckSeconds = 0.15f;
constexpr float kBusSwitchSeconds = 0.01f;  // short enough to be "at once", long enough not to click
}  // namespace

AudioMixer::AudioMixer(int sampleRate) : rate_(sampleRate > 0 ? sampleRate : 22050) {}

int AudioMixer::AddSound(SoundDef def) {
    sounds_.push_back(std::move(def));
    lastStart_.push_back(0);
    return (int)sounds_.size() - 1;
}

int AudioMixer::FindSound(std::string_view name) const {
    for (size_t i = 0; i < sounds_.size(); ++i)
        if (sounds_[i].name == name) return (int)i;
    return -1;
}

const SoundDef* AudioMixer::sound(int index) const {
    return index >= 0 && index < (int)sounds_.size() ? &sounds_[index] : nullptr;
}

int AudioMixer::VoiceFor(int sound) {
    // Its own oldest voice once the sound has all it may have; else a free one; else the oldest.
    const int limit = std::max(1, sounds_[sound].voices);
    int own = 0, ownOldest = -1, freeVoice = -1, oldest = 0;
    for (int i = 0; i < kMaxVoices; ++i) {
        const Voice& v = voices_[i];
        if (v.sound == sound) {
            ++own;
            if (ownOldest < 0 || v.started < voices_[ownOldest].started) ownOldest = i;
        }
        if (v.sound < 0 && freeVoice < 0) freeVoice = i;
        if (v.started < voices_[oldest].started) oldest = i;
    }
    // The limit is at least 1, so ownOldest is set whenever it is returned. With voices = 2 and
    // starts at 100 and 500, a third start takes the voice from 100 even if others are free.
    if (own >= limit) return ownOldest;
    return freeVoice >= 0 ? freeVoice : oldest;
}

int AudioMixer::Play(int sound, float volume, float pitch) {
    if (sound < 0 || sound >= (int)sounds_.size()) return -1;
    const SoundDef& def = sounds_[sound];
    if (!def.clip || def.clip->frames() == 0 || !busOn_[(int)def.bus]) return -1;
    const uint64_t now = renderedFrames_ + 1;
    const uint64_t cool = (uint64_t)std::llround(std::max(0.0f, def.cooldown) * rate_);
    // A cooldown of 0.04 s at 22050 Hz is 882 frames. The minimum of 1 refuses a second start at
    // the same rendered position even with no cooldown, so identical copies do not stack.
    if (lastStart_[sound] != 0 && now - lastStart_[sound] < std::max<uint64_t>(cool, 1)) return -1;
    lastStart_[sound] = now;

    Voice& v = voices_[VoiceFor(sound)];
    v.sound = sound;
    v.id = nextId_++;
    if (nextId_ <= 0) nextId_ = 1;
    v.pos = 0;
    // A 44100 Hz clip in a 22050 Hz mix at pitch 1 steps 2 clip frames per output frame; pitch is
    // held within three octaves either way.
    v.step = (double)def.clip->sampleRate / rate_ * std::clamp(pitch, 0.125f, 8.0f);
    v.gain = std::max(0.0f, def.volume * volume);
    v.started = now;
    return v.id;
}

// A reused voice gets a new id, so an id kept from an ended sound does not stop its successor.
void AudioMixer::Stop(int voiceId) {
    for (Voice& v : voices_)
        if (v.sound >= 0 && v.id == voiceId) v.sound = -1;
}

void AudioMixer::StopSound(int sound) {
    for (Voice& v : voices_)
        if (v.sound == sound) v.sound = -1;
}

void AudioMixer::StopAll() {
    for (Voice& v : voices_) v.sound = -1;
}

void AudioMixer::PlayMusic(int sound) {
    if (sound < 0 || sound >= (int)sounds_.size() || !sounds_[sound].clip) return;
    if (music() == sound) return;
    // The old slot keeps playing as it fades while the new music takes the other slot; a tail
    // still fading there is cut off.
    if (currentMusic_ >= 0) musicSlots_[currentMusic_].fadeTo = 0;
    const int slot = currentMusic_ == 0 ? 1 : 0;
    MusicSlot& m = musicSlots_[slot];
    m.sound = sound;
    m.pos = 0;
    m.fade = currentMusic_ >= 0 ? 0.0f : 1.0f;  // the first music starts at full, a change fades in
    m.fadeTo = 1;
    currentMusic_ = slot;
}

void AudioMixer::StopMusic() {
    if (currentMusic_ >= 0) musicSlots_[currentMusic_].fadeTo = 0;
    currentMusic_ = -1;
}

int AudioMixer::music() const { return currentMusic_ >= 0 ? musicSlots_[currentMusic_].sound : -1; }

// The current slot's fadeTo is 1, so Render does not free it, and PlayMusic has checked its clip:
// both lookups hold.
double AudioMixer::musicPosition() const {
    if (currentMusic_ < 0) return 0;
    const MusicSlot& m = musicSlots_[currentMusic_];
    return m.pos / sounds_[m.sound].clip->sampleRate;
}

void AudioMixer::SetBusVolume(AudioBus bus, float volume) { busVolume_[(int)bus] = std::clamp(volume, 0.0f, 1.0f); }

void AudioMixer::SetBusEnabled(AudioBus bus, bool on) {
    busOn_[(int)bus] = on;
    // Render moves voices on even while the bus is off, so without this a looping effect would be
    // heard again when the bus comes back.
    if (!on && bus == AudioBus::Effects) StopAll();
}

int AudioMixer::activeVoices() const {
    int n = 0;
    for (const Voice& v : voices_) n += v.sound >= 0;
    return n;
}

int AudioMixer::voicesOf(int sound) const {
    int n = 0;
    for (const Voice& v : voices_) n += v.sound == sound;
    return n;
}

bool AudioMixer::ReadFrame(const AudioClip& c, double pos, bool loop, float& l, float& r) {
    const int n = c.frames();
    int i0 = (int)pos;
    if (i0 >= n) {
        if (!loop) return false;
        i0 %= n;
    }
    const float t = (float)(pos - std::floor(pos));
    int i1 = i0 + 1;
    // The last frame blends into the first when looping and is held otherwise. Halfway between
    // samples 0.2 and 0.6 the result is 0.4.
    if (i1 >= n) i1 = loop ? 0 : i0;
    const float* s = c.samples.data();
    if (c.channels == 1) {
        l = r = s[i0] + (s[i1] - s[i0]) * t;
    } else {
        l = s[2 * i0] + (s[2 * i1] - s[2 * i0]) * t;
        r = s[2 * i0 + 1] + (s[2 * i1 + 1] - s[2 * i0 + 1]) * t;
    }
    return true;
}

void AudioMixer::Render(float* out, int frames) {
    std::fill(out, out + 2 * (size_t)std::max(frames, 0), 0.0f);
    if (frames <= 0) return;
    const float busStep = 1.0f / (kBusSwitchSeconds * rate_);
    const float duckStep = (1.0f - kDuckLevel) / (kDuckSeconds * rate_);
    const float fadeStep = 1.0f / (kMusicFadeSeconds * rate_);
    bool ducking = false;
    // Decided once per call: a ducking voice that ends partway keeps the music low until the next
    // Render.
    for (const Voice& v : voices_)
        if (v.sound >= 0 && sounds_[v.sound].duck) ducking = true;

    for (int f = 0; f < frames; ++f) {
        for (int b = 0; b < 2; ++b) {
            const float target = busOn_[b] ? 1.0f : 0.0f;
            busGain_[b] += std::clamp(target - busGain_[b], -busStep, busStep);
        }
        duck_ += std::clamp((ducking ? kDuckLevel : 1.0f) - duck_, -duckStep, duckStep);

        float l = 0, r = 0;
        const float fx = busGain_[0] * busVolume_[0];
        for (Voice& v : voices_) {
            if (v.sound < 0) continue;
            const SoundDef& d = sounds_[v.sound];
            float a, b;
            if (!ReadFrame(*d.clip, v.pos, d.loop, a, b)) {
                v.sound = -1;
                continue;
            }
            l += a * v.gain * fx;
            r += b * v.gain * fx;
            v.pos += v.step;
            if (d.loop && v.pos >= d.clip->frames()) v.pos -= d.clip->frames();
        }
        // The ramp above lands exactly on 0. From then on, with the bus off, the slots are not
        // touched, so position and fade hold where they were.
        if (busGain_[1] > 0 || busOn_[1]) {
            const float mu = busGain_[1] * busVolume_[1] * duck_;
            for (MusicSlot& m : musicSlots_) {
                if (m.sound < 0) continue;
                m.fade += std::clamp(m.fadeTo - m.fade, -fadeStep, fadeStep);
                if (m.fade <= 0 && m.fadeTo <= 0) {
                    m.sound = -1;
                    continue;
                }
                const SoundDef& d = sounds_[m.sound];
                float a, b;
                ReadFrame(*d.clip, m.pos, true, a, b);
                const float g = d.volume * m.fade * mu;
                l += a * g;
                r += b * g;
                m.pos += (double)d.clip->sampleRate / rate_;
                if (m.pos >= d.clip->frames()) m.pos -= d.clip->frames();
            }
        }

        // Instant attack, slow release: no sample leaves above the ceiling however many voices sum.
        const float peak = std::max(std::fabs(l), std::fabs(r));
        // Closes 0.02% of the gap to 1 per frame, a time constant of 5000 frames, about 0.23 s at
        // 22050 Hz.
        limiter_ += (1.0f - limiter_) * 0.0002f;
        // With a peak of 1.78 the gain drops to 0.5 and the frame leaves at 0.89; one gain for
        // both channels keeps the stereo balance.
        if (peak * limiter_ > kCeiling) limiter_ = kCeiling / peak;
        out[2 * f] = l * limiter_;
        out[2 * f + 1] = r * limiter_;
    }
    renderedFrames_ += (uint64_t)frames;
}

}  // namespace engine
