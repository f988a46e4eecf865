// Where the engine's mix goes: SDL's audio device (through a bounded ring, so a frame never waits
// on the device), a WAV file (--audio-dump), and SDL's haptic device for the vibration pulses.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioSystem.h"

namespace app {

// A fixed ring of stereo frames between the game (writer) and the device (reader). A reader that
// finds too little plays silence for the rest (underrun); a writer that finds it full drops the
// oldest frames (overrun), so the latency never grows past the ring. Not locked itself: the
// device holds its own lock around both sides.
class AudioRing {
public:
    explicit AudioRing(int capacityFrames);
    void Write(const float* stereo, int frames);
    // Fills `frames` frames; returns how many came from the ring (the rest is silence).
    int Read(float* stereo, int frames);
    void Clear() { head_ = size_ = 0; }
    int size() const { return size_; }
    int capacity() const { return capacity_; }
    uint64_t dropped() const { return dropped_; }
    uint64_t silent() const { return silent_; }

private:
    std::vector<float> buf_;
    int capacity_;
    int head_ = 0;  // the oldest frame
    int size_ = 0;
    uint64_t dropped_ = 0, silent_ = 0;
};

// SDL's audio device, fed by the ring from its callback.
class AudioDevice : public engine::AudioOutput {
public:
    // Latency at the mixer's 22.05 kHz: the ring holds at most this much ahead of the device
    // (about 93 ms, some six frames of the game), and the device asks for this many frames per
    // callback (about 23 ms).
    static constexpr int kQueueFrames = 2048;
    static constexpr int kDeviceFrames = 512;

    AudioDevice() : ring_(kQueueFrames) {}
    ~AudioDevice() override;
    // Opens the default output at the mixer's rate; false with SDL's reason (the game then plays silent).
    bool Open(int sampleRate, std::string& error);
    bool open() const { return device_ != 0; }

    void Write(const float* stereo, int frames) override;
    void Pause(bool paused) override;

    // For tests and the log: what the ring holds now and how often it under- or overran.
    int queuedFrames();
    uint64_t droppedFrames();
    uint64_t silentFrames();

private:
    static void Callback(void* self, uint8_t* stream, int bytes);

    AudioRing ring_;
    uint32_t device_ = 0;
};

// The mix written to a 16-bit stereo WAV file; the header is completed when it closes.
class WavFileOutput : public engine::AudioOutput {
public:
    ~WavFileOutput() override { Close(); }
    bool Open(const std::string& path, int sampleRate, std::string& error);
    void Write(const float* stereo, int frames) override;
    // Completes the header; false when the file could not be written in full.
    bool Close();
    uint64_t frames() const { return frames_; }

private:
    std::FILE* file_ = nullptr;
    int rate_ = 0;
    uint64_t frames_ = 0;
    bool failed_ = false;
    std::vector<int16_t> pcm_;
};

// Vibration through SDL's first haptic device, where there is one (a phone, a rumble pad); in the
// web build through the browser's navigator.vibrate, where the page has it.
class SdlHaptics : public engine::HapticsOutput {
public:
    ~SdlHaptics() override;
    bool Open();  // false when no haptic device is present
    void Pulse(int milliseconds) override;

private:
    void* haptic_ = nullptr;
};

}  // namespace app
