// Sound tables from arbitrary bytes: parse with clips made in memory, then play every kept event
// through a mixer. Must never crash; every kept row must be whole and within its ranges.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/audio/AudioMixer.h"
#include "platform/audio/SoundTable.h"

// Hands the raw bytes to the sound table parser under the name Fuzz.json, checks what comes back,
// then drives an 8000 Hz mixer with the rows that survived. Sounds are checked and added first, so
// their names are known when the events that refer to them are tested and played. A broken rule
// calls abort, which the fuzzer reports as a crash; input the parser rejects is a normal outcome
// and returns 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto loadClip = [](const std::string& path, engine::AudioClip& c, std::string& e) {
        if (path.find("missing") != std::string::npos) {
            e = "cannot open " + path;
            return false;
        }
        c.sampleRate = 8000;
        // The path's length decides the clip's shape: "a.wav" has 5 characters, which gives 2
        // channels and 2 * 36 = 72 samples, while an empty path still gets one sample.
        c.channels = 1 + (int)(path.size() % 2);
        c.samples.assign((size_t)c.channels * (1 + path.size() * 7), 0.25f);
        return true;
    };
    engine::SoundTable table;
    std::vector<std::string> errors;
    engine::ParseSoundTable(text, "Fuzz.json", loadClip, table, errors);
    for (const std::string& e : errors)
        if (e.rfind("Fuzz.json: ", 0) != 0) std::abort();

    engine::AudioMixer mixer(8000);
    std::set<std::string> names;
    for (const engine::SoundDef& s : table.sounds) {
        if (!s.clip || s.volume < 0 || s.volume > 4 || s.voices < 1 || s.voices > engine::AudioMixer::kMaxVoices) std::abort();
        names.insert(s.name);
        mixer.AddSound(s);
    }
    std::vector<float> out(2 * 64);
    for (const engine::SoundEventDef& e : table.events) {
        if (!e.sound.empty() && !names.count(e.sound)) std::abort();
        if (!e.music.empty() && e.music != "-" && !names.count(e.music)) std::abort();
        // Twelve semitones double the pitch and one step counts as three of them, so a step of 4
        // alone gives exp2(12 / 12) = 2.
        const float pitch = std::exp2((e.pitch.semitones + 3 * e.pitch.step + e.pitch.random) / 12.0f);
        mixer.Play(mixer.FindSound(e.sound), e.volume, pitch);
        if (!e.music.empty()) mixer.PlayMusic(mixer.FindSound(e.music));
        mixer.Render(out.data(), 64);
        // The test is a negated <= so that NaN, which fails the comparison, aborts too.
        for (float f : out)
            if (!(std::fabs(f) <= engine::AudioMixer::kCeiling)) std::abort();
    }
    return 0;
}
