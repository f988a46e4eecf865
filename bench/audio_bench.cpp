// Mixing cost: one 60 Hz frame of the mix (at the mixer's 22.05 kHz) with N effect voices and the
// music playing, and the heap allocations made by starting sounds once the table is loaded.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "AllocCounter.h"
#include "platform/audio/AudioMixer.h"

namespace {

using namespace engine;
constexpr int kFrame = 22050 / 60;

std::shared_ptr<AudioClip> Clip(int frames) {
    auto c = std::make_shared<AudioClip>();
    c->sampleRate = 22050;
    c->channels = 1;
    c->samples.resize((size_t)frames);
    for (int i = 0; i < frames; ++i) c->samples[(size_t)i] = (float)(i % 200 - 100) / 100.0f;
    return c;
}

void BM_AudioMixFrame(benchmark::State& state) {
    const int voices = (int)state.range(0);
    AudioMixer m(22050);
    SoundDef fx;
    fx.name = "fx";
    fx.clip = Clip(22050 * 60);  // long enough that no voice ends during the run
    fx.voices = voices;  // the start each frame takes the oldest voice: N stay active
    fx.cooldown = 0;
    const int s = m.AddSound(fx);
    SoundDef mu = fx;
    mu.name = "music";
    mu.bus = AudioBus::Music;
    m.PlayMusic(m.AddSound(mu));
    std::vector<float> out(2 * kFrame);
    for (int i = 0; i < voices; ++i) {
        m.Play(s, 0.1f, 0.8f + 0.02f * (float)i);
        m.Render(out.data(), 1);
    }
    const uint64_t allocs = bench::Allocations();
    for (auto _ : state) {
        m.Play(s, 0.1f, 1.1f);  // a voice stolen and restarted every frame
        m.Render(out.data(), kFrame);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["allocs_per_frame"] = (double)(bench::Allocations() - allocs) / (double)state.iterations();
    state.counters["voices"] = m.activeVoices();
}
BENCHMARK(BM_AudioMixFrame)->Arg(1)->Arg(8)->Arg(AudioMixer::kMaxVoices)->Unit(benchmark::kMicrosecond);

}  // namespace
