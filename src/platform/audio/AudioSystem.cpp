/*
 * Plays the sounds, music changes and vibration pulses that named events ask for, and renders the
 * mix for the attached output. The first call to mixer() reads the stored toggles and fills the
 * mixer from the sound table; after that Raise looks an event up and acts on it, and EndOfFrame
 * renders the sound that the elapsed time calls for. events_, eventSound_ and eventMusic_ share
 * one index, so their order has to stay matched.
 */
#include "platform/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Debug.h"
#include "platform/data/Resources.h"
#include "platform/data/Settings.h"

namespace engine {

AudioSystem::AudioSystem(World& w) : world_(w) {
    // Room for the longest frame the world steps (its delta is capped), so a frame never allocates.
    scratch_.resize(2 * (size_t)(kSampleRate * World::kMaxDeltaTime + 2));
}

AudioMixer& AudioSystem::mixer() {
    if (!loaded_) Load();
    return mixer_;
}

void AudioSystem::Load() {
    // Set before any return, so loading is tried once. This holds for a muted world too: unmuting
    // after the first use does not load the table.
    loaded_ = true;
    if (muted_) return;
    SettingsStore& store = world_.GetSystem<SettingsSystem>().store();
    soundOn_ = store.GetInt(kSoundKey, 1) != 0;
    musicOn_ = store.GetInt(kMusicKey, 1) != 0;
    vibrationOn_ = store.GetInt(kVibrationKey, 1) != 0;
    mixer_.SetBusEnabled(AudioBus::Effects, soundOn_);
    mixer_.SetBusEnabled(AudioBus::Music, musicOn_);

    const std::string file = Resources::FindFile(world_, kTablePath, {".json"});
    if (file.empty()) return;  // a data folder without sounds plays silent
    std::string text, err;
    if (!Resources::ReadFile(file, text, err)) {
        errors_.push_back(err);
    } else {
        SoundTable table;
        auto loadClip = [this](const std::string& path, AudioClip& clip, std::string& e) {
            if (!Resources::ValidPath(path, e)) {
                e = "expected " + e;
                return false;
            }
            const std::string full = Resources::ResolvePath(world_, path, ".ogg");
            std::string bytes;
            if (!Resources::ReadFile(full, bytes, e)) return false;
            if (!DecodeOgg(bytes, clip, e)) {
                e = full + ": " + e;
                return false;
            }
            return true;
        };
        ParseSoundTable(text, file, loadClip, table, errors_);
        for (SoundDef& d : table.sounds) mixer_.AddSound(std::move(d));
        events_ = std::move(table.events);
        // FindEvent's binary search needs this order, and the index lists below are built after it
        // so that they match.
        std::sort(events_.begin(), events_.end(), [](auto& a, auto& b) { return a.name < b.name; });
        for (const SoundEventDef& e : events_) {
            eventSound_.push_back(e.sound.empty() ? -1 : mixer_.FindSound(e.sound));
            // A name the mixer lacks gives -1, the same as no entry, so that part of the event
            // does nothing.
            eventMusic_.push_back(e.music.empty() ? -1 : e.music == "-" ? -2 : mixer_.FindSound(e.music));
        }
    }
    for (const std::string& e : errors_) Debug::LogError(e);
}

const SoundEventDef* AudioSystem::FindEvent(std::string_view name) const {
    auto it = std::lower_bound(events_.begin(), events_.end(), name,
                               [](const SoundEventDef& e, std::string_view n) { return e.name < n; });
    return it != events_.end() && it->name == name ? &*it : nullptr;
}

bool AudioSystem::HasEvent(std::string_view event) {
    mixer();
    return FindEvent(event) != nullptr;
}

bool AudioSystem::Raise(std::string_view event, float value) {
    if (muted_) return false;
    mixer();
    const SoundEventDef* e = FindEvent(event);
    if (!e) return false;
    const size_t i = (size_t)(e - events_.data());
    if (onRaise) onRaise(event, mixer_.seconds());
    lastVoice_ = -1;
    if (eventSound_[i] >= 0) {
        // The generator steps for each raised event with a sound, even when Play then refuses it
        // or the random range is 0; r falls in [-1, 1).
        rng_ ^= rng_ << 13;
        rng_ ^= rng_ >> 17;
        rng_ ^= rng_ << 5;
        const float r = (float)(rng_ & 0xffffff) / (float)0x1000000 * 2.0f - 1.0f;
        const float semis = e->pitch.semitones + e->pitch.step * value + e->pitch.random * r;
        // Twelve semitones double the pitch: a step of 2 at value 3 adds 6 semitones, a factor of
        // about 1.41.
        lastVoice_ = mixer_.Play(eventSound_[i], e->volume, std::exp2(semis / 12.0f));
    }
    if (eventMusic_[i] == -2) mixer_.StopMusic();
    else if (eventMusic_[i] >= 0) mixer_.PlayMusic(eventMusic_[i]);
    // Pulses closer than this blur into one buzz on a phone: a volley of hits gives one.
    constexpr double kPulseGap = 0.2;
    const double now = world_.unscaledTime();
    if (e->vibrateMs > 0 && vibrationOn_ && (lastPulseAt_ < 0 || now - lastPulseAt_ >= kPulseGap)) {
        // A skipped pulse does not move this time: hits at 0, 0.1 and 0.25 s pulse at 0 and 0.25.
        lastPulseAt_ = now;
        lastPulseMs_ = e->vibrateMs;
        if (haptics_) haptics_->Pulse(e->vibrateMs);
    }
    return true;
}

void AudioSystem::StoreToggle(const char* key, bool on) {
    world_.GetSystem<SettingsSystem>().store().SetInt(key, on ? 1 : 0);
}

void AudioSystem::SetSoundOn(bool on) {
    // Loads first, so the stored toggles are read before this change and not over it later.
    mixer();
    soundOn_ = on;
    mixer_.SetBusEnabled(AudioBus::Effects, on);
    StoreToggle(kSoundKey, on);
}

void AudioSystem::SetMusicOn(bool on) {
    mixer();
    musicOn_ = on;
    mixer_.SetBusEnabled(AudioBus::Music, on);
    StoreToggle(kMusicKey, on);
}

void AudioSystem::SetVibrationOn(bool on) {
    mixer();
    vibrationOn_ = on;
    StoreToggle(kVibrationKey, on);
}

void AudioSystem::EndOfFrame() {
    // Returns before owed_ grows, so time spent paused or muted is not caught up later. With no
    // output and nothing loaded yet, the table stays unread.
    if (muted_ || paused_ || (!loaded_ && !output_)) return;
    mixer();
    owed_ += (double)world_.unscaledDeltaTime() * kSampleRate;
    // A 1/60 s step owes 367.5 frames: 367 are rendered, then 368 the next time. What exceeds the
    // buffer stays owed.
    const int frames = std::min((int)owed_, (int)(scratch_.size() / 2));
    if (frames <= 0) return;
    owed_ -= frames;
    mixer_.Render(scratch_.data(), frames);
    rendered_ += (uint64_t)frames;
    if (output_) output_->Write(scratch_.data(), frames);
}

}  // namespace engine
