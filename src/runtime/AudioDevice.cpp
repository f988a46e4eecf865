/*
 * Takes the mixed stereo floats to the sound device or to a WAV file, and plays vibration pulses.
 * On the device path the game writes into a ring and SDL's callback drains it from another thread,
 * so game-side access to the ring of an open device happens under SDL's device lock. The WAV path
 * writes a provisional header, appends converted samples and rewrites the header on closing, when
 * the length is known.
 */
#include "runtime/AudioDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "SDL.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace app {

// At least one frame is kept, since the positions are taken modulo the capacity; each frame takes
// two floats, left and right interleaved.
AudioRing::AudioRing(int capacityFrames) : buf_(2 * (size_t)std::max(capacityFrames, 1)), capacity_(std::max(capacityFrames, 1)) {}

void AudioRing::Write(const float* stereo, int frames) {
    if (frames <= 0) return;
    // With a capacity of 2048, a write of 3000 frames skips the first 952 (1904 floats) and counts
    // them as dropped; the 2048 left then push out everything queued.
    if (frames > capacity_) {  // only the newest part fits
        dropped_ += (uint64_t)(frames - capacity_);
        stereo += 2 * (size_t)(frames - capacity_);
        frames = capacity_;
    }
    // Room is made by moving the head past the oldest frames. With 1800 of 2048 queued and 500
    // arriving, over is 252: the head moves on 252, the size falls to 1548, and the write fills it
    // to 2048.
    const int over = size_ + frames - capacity_;
    if (over > 0) {
        head_ = (head_ + over) % capacity_;
        size_ -= over;
        dropped_ += (uint64_t)over;
    }
    // Worked out after the drop, because both head and size may just have changed.
    int tail = (head_ + size_) % capacity_;
    for (int i = 0; i < frames; ++i) {
        buf_[2 * (size_t)tail] = stereo[2 * i];
        buf_[2 * (size_t)tail + 1] = stereo[2 * i + 1];
        tail = tail + 1 == capacity_ ? 0 : tail + 1;
    }
    size_ += frames;
}

int AudioRing::Read(float* stereo, int frames) {
    const int n = std::min(frames, size_);
    for (int i = 0; i < n; ++i) {
        stereo[2 * i] = buf_[2 * (size_t)head_];
        stereo[2 * i + 1] = buf_[2 * (size_t)head_ + 1];
        head_ = head_ + 1 == capacity_ ? 0 : head_ + 1;
    }
    size_ -= n;
    // If 512 frames are asked for and 300 are queued, the last 212 are zeroed and counted as
    // silent.
    if (n < frames) {
        std::fill(stereo + 2 * n, stereo + 2 * (size_t)frames, 0.0f);
        silent_ += (uint64_t)(frames - n);
    }
    return n;
}

// ---- SDL device ------------------------------------------------------------------------------

AudioDevice::~AudioDevice() {
    // The device is closed before the members go, so no callback can still be reading the ring
    // when it is destroyed.
    if (device_) SDL_CloseAudioDevice(device_);
    if (device_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioDevice::Open(int sampleRate, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no audio: ") + SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kDeviceFrames;
    want.callback = &AudioDevice::Callback;
    want.userdata = this;
    // SDL converts whatever the device takes from this one format and rate.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) {
        error = std::string("no audio device: ") + SDL_GetError();
        // Balances the successful init above; the destructor does not do it, as device_ is still
        // 0.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // SDL opens a device paused; the callbacks begin here.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void AudioDevice::Callback(void* self, uint8_t* stream, int bytes) {
    auto* d = static_cast<AudioDevice*>(self);
    // A frame is 8 bytes, so a 4096-byte request is 512 frames. No lock is taken because SDL
    // already holds the device lock during the callback. Read fills the whole buffer, with silence
    // if need be.
    d->ring_.Read(reinterpret_cast<float*>(stream), bytes / (int)(2 * sizeof(float)));
}

void AudioDevice::Write(const float* stereo, int frames) {
    if (!device_) return;
    // The lock is held only for a copy of one frame's samples.
    SDL_LockAudioDevice(device_);
    ring_.Write(stereo, frames);
    SDL_UnlockAudioDevice(device_);
}

void AudioDevice::Pause(bool paused) {
    if (!device_) return;
    SDL_LockAudioDevice(device_);
    // This runs on resuming too, so playback restarts from an empty ring; the dropped and silent
    // counts are kept.
    ring_.Clear();  // what was queued belongs to the moment before the pause
    SDL_UnlockAudioDevice(device_);
    SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

int AudioDevice::queuedFrames() {
    if (!device_) return 0;
    SDL_LockAudioDevice(device_);
    const int n = ring_.size();
    SDL_UnlockAudioDevice(device_);
    return n;
}

uint64_t AudioDevice::droppedFrames() {
    if (!device_) return 0;
    SDL_LockAudioDevice(device_);
    const uint64_t n = ring_.dropped();
    SDL_UnlockAudioDevice(device_);
    return n;
}

uint64_t AudioDevice::silentFrames() {
    if (!device_) return 0;
    SDL_LockAudioDevice(device_);
    const uint64_t n = ring_.silent();
    SDL_UnlockAudioDevice(device_);
    return n;
}

// ---- WAV file --------------------------------------------------------------------------------

namespace {
void Put32(uint8_t* p, uint32_t v) {
    // Lowest byte first whatever the machine's own order: 0x12345678 becomes 78 56 34 12.
    for (int i = 0; i < 4; ++i) p[i] = (uint8_t)(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}
void WavHeader(uint8_t* h, int rate, uint64_t frames) {
    // Each frame is 4 bytes. The cap keeps 36 + data, the RIFF size, within 32 bits for very long
    // recordings. One second at 22050 Hz gives 88200 data bytes and a RIFF size of 88236.
    const uint32_t data = (uint32_t)std::min<uint64_t>(frames * 4, 0xFFFFFFFFu - 36);
    std::memcpy(h, "RIFF", 4);
    Put32(h + 4, 36 + data);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, 1);  // PCM
    Put16(h + 22, 2);
    Put32(h + 24, (uint32_t)rate);
    Put32(h + 28, (uint32_t)rate * 4);
    Put16(h + 32, 4);
    Put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, data);
}
}  // namespace

bool WavFileOutput::Open(const std::string& path, int sampleRate, std::string& error) {
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        error = "cannot write the audio dump " + path;
        return false;
    }
    rate_ = sampleRate;
    uint8_t h[44];
    WavHeader(h, rate_, 0);
    // A failed header write does not fail Open; it is remembered and comes out as the result of
    // Close.
    failed_ = std::fwrite(h, 1, sizeof h, file_) != sizeof h;
    return true;
}

void WavFileOutput::Write(const float* stereo, int frames) {
    if (!file_ || frames <= 0) return;
    pcm_.resize(2 * (size_t)frames);
    // Clamping comes first because a mix louder than full scale would not fit 16 bits. 0.5 becomes
    // 16384 and -1 becomes -32767.
    for (size_t i = 0; i < pcm_.size(); ++i)
        pcm_[i] = (int16_t)std::lround(std::clamp(stereo[i], -1.0f, 1.0f) * 32767.0f);
    // The samples go out little-endian, as WAV wants, on the little-endian machines we build for.
    if (std::fwrite(pcm_.data(), sizeof(int16_t), pcm_.size(), file_) != pcm_.size()) failed_ = true;
    frames_ += (uint64_t)frames;
}

bool WavFileOutput::Close() {
    // A repeated call, such as the destructor's after an explicit Close, just gives the earlier
    // result again.
    if (!file_) return !failed_;
    uint8_t h[44];
    WavHeader(h, rate_, frames_);
    // The new header has the same 44 bytes as the provisional one, so it replaces it without
    // touching the samples.
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, file_) != sizeof h) failed_ = true;
    // Buffered data may reach the disk only now, so a failure here counts as well.
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    return !failed_;
}

// ---- haptics ---------------------------------------------------------------------------------

#ifdef __EMSCRIPTEN__
// The browser's vibration (Android browsers have it, iOS Safari not); it needs the first tap, which
// every run has before its first pulse.
EM_JS(int, troopline_can_vibrate, (), { return typeof navigator !== "undefined" && typeof navigator.vibrate === "function" ? 1 : 0; });
EM_JS(void, troopline_vibrate, (int ms), { try { navigator.vibrate(ms); } catch (e) {} });
#endif

SdlHaptics::~SdlHaptics() {
    // Set only when Open went all the way through, so the close and the quit each have their
    // counterpart.
    if (haptic_) {
        SDL_HapticClose(static_cast<SDL_Haptic*>(haptic_));
        SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    }
}

bool SdlHaptics::Open() {
#ifdef __EMSCRIPTEN__
    // Nothing is opened in the browser, so haptic_ stays null and the destructor has nothing to
    // release.
    return troopline_can_vibrate() != 0;
#endif
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) return false;
    SDL_Haptic* h = SDL_NumHaptics() > 0 ? SDL_HapticOpen(0) : nullptr;
    // A device that opens but cannot rumble is given back, and the subsystem with it, so a failed
    // Open leaves nothing held.
    if (!h || SDL_HapticRumbleInit(h) != 0) {
        if (h) SDL_HapticClose(h);
        SDL_QuitSubSystem(SDL_INIT_HAPTIC);
        return false;
    }
    haptic_ = h;
    return true;
}

void SdlHaptics::Pulse(int milliseconds) {
#ifdef __EMSCRIPTEN__
    troopline_vibrate(milliseconds);
    return;
#endif
    // Plays at 0.6 of full strength; without an opened device the pulse is skipped.
    if (haptic_) SDL_HapticRumblePlay(static_cast<SDL_Haptic*>(haptic_), 0.6f, (Uint32)milliseconds);
}

}  // namespace app
