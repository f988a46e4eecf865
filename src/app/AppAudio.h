// The run's sound: SDL's device for a windowed game, a WAV file for --audio-dump, nothing for
// --mute or a headless run without a dump (nobody listens: the mixer is not even loaded).
#pragma once

#include <memory>
#include <string>

#include "runtime/AudioDevice.h"
#include "app/Cli.h"
#include "platform/core/World.h"

namespace app {

class AppAudio {
public:
    ~AppAudio();
    // false with a message when the dump file cannot be written; a missing device only logs.
    bool Start(engine::World& world, const AppOptions& o, std::string& error);
    // Completes the dump; false with a message when it could not be written in full.
    bool Finish(std::string& error);

private:
    engine::World* world_ = nullptr;
    std::unique_ptr<AudioDevice> device_;
    std::unique_ptr<WavFileOutput> dump_;
    std::unique_ptr<SdlHaptics> haptics_;
    std::string dumpPath_;
};

}  // namespace app
