/*
 * Picks where the run's sound goes, connects that output to the world's audio system and takes it
 * apart again at the end. Start hands the audio system raw pointers to objects this class owns, so
 * Finish has to detach them before destroying them, and the world must still be alive at that
 * point.
 */
#include "app/AppAudio.h"

#include <cstdio>

#include "platform/audio/AudioSystem.h"
#include "platform/core/Debug.h"

namespace app {

// Covers the early returns that skip Finish; after an explicit Finish it finds world_ and dump_
// null and has nothing left to do.
AppAudio::~AppAudio() {
    std::string ignored;
    Finish(ignored);
}

bool AppAudio::Start(engine::World& world, const AppOptions& o, std::string& error) {
    world_ = &world;
    auto& audio = world.GetSystem<engine::AudioSystem>();
    if (o.mute || (o.headless && o.audioDump.empty())) {
        audio.SetMuted(true);
        return true;
    }
    // The dump takes the device's place: a windowed run with --audio-dump does not open the
    // device.
    if (!o.audioDump.empty()) {
        dump_ = std::make_unique<WavFileOutput>();
        if (!dump_->Open(o.audioDump, engine::AudioSystem::kSampleRate, error)) {
            dump_.reset();
            return false;
        }
        dumpPath_ = o.audioDump;
        audio.SetOutput(dump_.get());
    } else {
        device_ = std::make_unique<AudioDevice>();
        std::string why;
        if (device_->Open(engine::AudioSystem::kSampleRate, why)) {
            audio.SetOutput(device_.get());
        } else {
            engine::Debug::LogWarning("The game plays without sound: " + why);
            device_.reset();
        }
    }
    if (!o.headless) {
        haptics_ = std::make_unique<SdlHaptics>();
        if (haptics_->Open()) audio.SetHaptics(haptics_.get());
        else haptics_.reset();
    }
    if (engine::Debug::isDebugBuild)
        audio.onRaise = [](std::string_view event, double at) {
            char line[96];
            // A string_view need not end in a null character, hence the explicit length; snprintf
            // cuts a name too long for the buffer.
            std::snprintf(line, sizeof line, "sound %.*s at %.3f s", (int)event.size(), event.data(), at);
            engine::Debug::Log(line);
        };
    audio.mixer();  // loaded now, so the output starts with the run's first frame
    return true;
}

bool AppAudio::Finish(std::string& error) {
    if (world_) {
        if (auto* audio = world_->FindSystem<engine::AudioSystem>()) {
            audio->SetOutput(nullptr);
            audio->onRaise = nullptr;
            audio->SetHaptics(nullptr);
        }
    }
    world_ = nullptr;
    device_.reset();
    haptics_.reset();
    if (!dump_) return true;
    const bool ok = dump_->Close();
    dump_.reset();
    if (!ok) error = "cannot write the audio dump " + dumpPath_;
    return ok;
}

}  // namespace app
