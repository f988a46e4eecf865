// The world's audio over the shipped sound table: events by name, time from the frame loop,
// pauses, stored toggles, vibration pulses, and the table's error messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/SoundTable.h"
#include "platform/data/Settings.h"
#include "TestWorld.h"

using namespace engine;

namespace {

// Events are raised by name on the world's AudioSystem, frames are stepped so that it mixes, and
// the results are read from recording outputs or from the mixer beneath it. Capture collects the
// rendered stereo samples, two floats per frame, and can give the peak from a chosen float index
// onward. The outputs are locals of a test and are handed over by pointer, so tests detach them
// before they go out of scope. Toggles go through Settings and therefore survive ReopenWorld. The
// sound table parser is tested without a world, using a clip loader made in the test.
struct Capture : AudioOutput {
    std::vector<float> samples;
    void Write(const float* s, int frames) override { samples.insert(samples.end(), s, s + 2 * frames); }
    float Peak(size_t from = 0) const {
        float p = 0;
        for (size_t i = from; i < samples.size(); ++i) p = std::max(p, std::fabs(samples[i]));
        return p;
    }
};

// Requested pulses are kept in order, so a test can check both how many there were and how long
// each was.
struct Pulses : HapticsOutput {
    std::vector<int> ms;
    void Pulse(int m) override { ms.push_back(m); }
};

class AudioSystemTest : public testing_support::TestWorld {
protected:
    // The system is looked up on each call, so after ReopenWorld this gives the new world's audio
    // and not a stale reference.
    AudioSystem& audio() { return world->GetSystem<AudioSystem>(); }
    int Sound(const char* name) { return audio().mixer().FindSound(name); }
};

}  // namespace

TEST_F(AudioSystemTest, ShippedTableLoadsCleanAndEveryGameEventIsBound) {
    // front() is evaluated only when the check fails, and then the list has an entry; on success
    // the empty list is not touched.
    EXPECT_TRUE(audio().loadErrors().empty()) << audio().loadErrors().front();
    for (const char* e : {"tap", "start", "recruit", "merge", "door_up", "door_down", "trap_hit", "trap_kill",
                          "tower_shot", "arrow", "sword_hit", "soldier_hurt", "soldier_fall", "enemy_fall",
                          "wall_hit", "wall_collapse", "boss_hit", "boss_fall", "victory", "defeat", "coins",
                          "puzzle_roll", "roll_blocked", "undo", "menu", "star"})
        EXPECT_TRUE(audio().HasEvent(e)) << e;
    EXPECT_FALSE(audio().HasEvent("no_such_event"));
    EXPECT_FALSE(audio().Raise("no_such_event"));
}

TEST(ShippedAudio, StaysWithinTheDownloadBudget) {
    // The web build downloads every sound: all of them together stay under 400 KB.
    uintmax_t total = 0;
    for (const auto& e : std::filesystem::directory_iterator(testing_support::SourceDir() + "/data/Resources/Audio"))
        total += e.file_size();
    // An empty folder would meet the limit trivially, so at least one byte must be found.
    EXPECT_GT(total, 0u);
    EXPECT_LE(total, 400u * 1024u);
}

TEST_F(AudioSystemTest, AnEventSoundsInTheFrameItIsRaised) {
    Capture out;
    audio().SetOutput(&out);
    StepFrames(1);
    EXPECT_EQ(out.Peak(), 0.0f);
    // This counts floats, not frames, which is why the difference is halved below. It also lets
    // Peak skip the silent first frame.
    const size_t before = out.samples.size();
    ASSERT_TRUE(audio().Raise("merge", 2));
    EXPECT_EQ(audio().mixer().voicesOf(Sound("merge")), 1);
    StepFrames(1);
    // A sixtieth of the sample rate need not be a whole number, so one sample frame of difference
    // is allowed.
    EXPECT_NEAR((double)(out.samples.size() - before) / 2, AudioSystem::kSampleRate / 60.0, 1.0);  // one 60 Hz frame
    EXPECT_GT(out.Peak(before), 0.05f);
    // The world outlives this test's locals, so the pointer to out has to be taken back first.
    audio().SetOutput(nullptr);
}

TEST_F(AudioSystemTest, MergePitchRisesWithTheLevel) {
    // A higher level plays the same clip faster, so it ends sooner.
    auto framesPlayed = [&](float level) {
        // A fresh world has no voice or cooldown left from the previous level, so the two runs can
        // be compared.
        ReopenWorld();
        audio().Raise("merge", level);
        int frames = 0;
        // The cap of 600 frames ends the loop even if the voice never finishes.
        while (audio().mixer().voicesOf(Sound("merge")) > 0 && frames < 600) {
            StepFrames(1);
            ++frames;
        }
        return frames;
    };
    const int l2 = framesPlayed(2), l3 = framesPlayed(3);
    EXPECT_GT(l2, 0);
    EXPECT_LT(l3, l2);
    // Two semitones are a factor of 2^(2/12), about 1.122. The durations are counted in whole
    // frames, hence the tolerance: 45 against 40 frames, for example, would give 1.125.
    EXPECT_NEAR((double)l2 / l3, std::exp2(2.0 / 12), 0.05);  // the table's step: 2 semitones a level
}

TEST_F(AudioSystemTest, TheMixRunsOnUnscaledTimeAndStopsWhilePaused) {
    Capture out;
    audio().SetOutput(&out);
    audio().Raise("menu");
    world->timeScale = 0.05f;  // a hit-stop
    StepFrames(60);
    // 60 frames are one real second, so a full second of samples is due. On scaled time it would
    // be a twentieth of that.
    EXPECT_EQ(audio().renderedFrames(), (uint64_t)AudioSystem::kSampleRate);
    const double at = audio().mixer().musicPosition();
    EXPECT_NEAR(at, 1.0, 0.01);

    world->SetApplicationPause(true);
    StepFrames(30);
    // Half a second of paused frames adds no samples, and the music position stays exactly where
    // it was.
    EXPECT_EQ(audio().renderedFrames(), (uint64_t)AudioSystem::kSampleRate);
    EXPECT_EQ(audio().mixer().musicPosition(), at);
    world->SetApplicationPause(false);
    StepFrames(30);
    // The 30 frames after the pause add 0.5 s; the paused time is not caught up.
    EXPECT_NEAR(audio().mixer().musicPosition(), at + 0.5, 0.01);
    audio().SetOutput(nullptr);
}

TEST_F(AudioSystemTest, TogglesAreStoredAppliedAtOnceAndReadBack) {
    audio().SetSoundOn(false);
    audio().SetMusicOn(false);
    audio().SetVibrationOn(false);
    // The fallback of -1 tells a stored 0 from a setting that was never written.
    EXPECT_EQ(Settings::GetInt(AudioSystem::kSoundKey, -1), 0);
    EXPECT_EQ(Settings::GetInt(AudioSystem::kMusicKey, -1), 0);
    EXPECT_EQ(Settings::GetInt(AudioSystem::kVibrationKey, -1), 0);
    audio().Raise("merge", 1);
    EXPECT_EQ(audio().mixer().activeVoices(), 0);

    StepFrames(1);
    ReopenWorld();
    EXPECT_FALSE(audio().soundOn());
    EXPECT_FALSE(audio().musicOn());
    EXPECT_FALSE(audio().vibrationOn());
    // The stored value must reach the mixer's bus in the new world, not just the flag that is read
    // back.
    EXPECT_FALSE(audio().mixer().busEnabled(AudioBus::Effects));
    audio().SetSoundOn(true);
    audio().Raise("merge", 1);
    // Music is still off, so the one active voice is the merge sound.
    EXPECT_EQ(audio().mixer().activeVoices(), 1);
}

TEST_F(AudioSystemTest, VibrationPulsesFollowTheTableAndTheToggle) {
    Pulses p;
    audio().SetHaptics(&p);
    audio().Raise("merge", 1);
    audio().Raise("recruit");  // no pulse in its row
    // The wait keeps the next pulse clear of the minimum gap that is tested further down.
    StepSeconds(0.5);
    audio().Raise("boss_fall");
    ASSERT_EQ(p.ms.size(), 2u);
    EXPECT_EQ(p.ms[0], 30);
    EXPECT_EQ(p.ms[1], 120);
    audio().Raise("merge", 2);  // too close to the last pulse: one buzz, not two
    EXPECT_EQ(p.ms.size(), 2u);
    // Enough time passes again, so the missing pulse below can only come from the toggle.
    StepSeconds(0.5);
    audio().SetVibrationOn(false);
    audio().Raise("merge", 2);
    EXPECT_EQ(p.ms.size(), 2u);
    audio().SetHaptics(nullptr);
}

TEST_F(AudioSystemTest, MutedWorldLoadsAndRendersNothing) {
    Capture out;
    // Muting comes before the first event and frame; after ten frames the mixer must still hold no
    // sounds at all.
    audio().SetMuted(true);
    audio().SetOutput(&out);
    EXPECT_FALSE(audio().Raise("merge", 1));
    StepFrames(10);
    EXPECT_TRUE(out.samples.empty());
    EXPECT_EQ(audio().mixer().soundCount(), 0);
    audio().SetOutput(nullptr);
}

TEST(SoundTable, ProblemsNameTheFileAndTheField) {
    // Replaces real file reading: any path but one gives a clip of 10 frames at 100 Hz, and
    // Audio/missing fails with a fixed message that should reappear behind the field name.
    auto okClip = [](const std::string& path, AudioClip& c, std::string& e) {
        if (path == "Audio/missing") {
            e = "cannot open data/Resources/Audio/missing.ogg";
            return false;
        }
        c.sampleRate = 100;
        c.channels = 1;
        c.samples.assign(10, 0.1f);
        return true;
    };
    struct Case { const char* json; const char* error; };
    // Each input holds a single mistake and must give exactly one error. A wrong type and a number
    // out of range share the same message, as the two volume rows show.
    const Case cases[] = {
        {R"([1])", "T.json: (file): expected a JSON object"},
        {R"({"sound": {}})", "T.json: (file).sound: unknown field"},
        {R"({"sounds": {"a": {"file": "Audio/a", "volume": "loud"}}})", "T.json: sounds.a.volume: expected a number from 0 to 4"},
        {R"({"sounds": {"a": {"file": "Audio/a", "volume": 9}}})", "T.json: sounds.a.volume: expected a number from 0 to 4"},
        {R"({"sounds": {"a": {"file": "Audio/a", "bus": "radio"}}})", "T.json: sounds.a.bus: expected \"effects\" or \"music\" (not \"radio\")"},
        {R"({"sounds": {"a": {"file": "Audio/a", "voices": 0}}})", "T.json: sounds.a.voices: expected a number from 1 to 24"},
        {R"({"sounds": {"a": {}}})", "T.json: sounds.a.file: expected the resource path of an OGG file"},
        {R"({"sounds": {"a": {"file": "Audio/missing"}}})", "T.json: sounds.a.file: cannot open data/Resources/Audio/missing.ogg"},
        {R"({"sounds": {"a": {"file": "Audio/a", "lop": true}}})", "T.json: sounds.a.lop: unknown field"},
        {R"({"sounds": {"a": {"file": "Audio/a", "loop": 1}}})", "T.json: sounds.a.loop: expected true or false"},
        {R"({"events": {"e": {"sound": "nope"}}})", "T.json: events.e.sound: no sound named \"nope\" in sounds"},
        {R"({"events": {"e": {"music": "nope"}}})", "T.json: events.e.music: no sound named \"nope\" in sounds"},
        {R"({"events": {"e": {"pitch": {"step": 40}}}})", "T.json: events.e.pitch.step: expected a number from -12 to 12"},
        {R"({"events": {"e": {"pitch": 3}}})", "T.json: events.e.pitch: expected an object with semitones, step and random"},
        {R"({"events": {"e": {"vibrate": -5}}})", "T.json: events.e.vibrate: expected a number from 0 to 1000"},
    };
    for (const Case& c : cases) {
        SoundTable t;
        std::vector<std::string> errors;
        ParseSoundTable(c.json, "T.json", okClip, t, errors);
        ASSERT_EQ(errors.size(), 1u) << c.json;
        // Only the beginning is compared, so a message may carry further detail after the expected
        // text.
        EXPECT_EQ(errors[0].substr(0, std::string(c.error).size()), c.error) << c.json;
    }
    // A bad row is left out; the good rows beside it stay.
    SoundTable t;
    std::vector<std::string> errors;
    ParseSoundTable(R"({"sounds": {"a": {"file": "Audio/a"}, "b": {"file": "Audio/missing"}},
                        "events": {"e": {"sound": "a", "pitch": {"step": 2}}, "f": {"sound": "b"}}})",
                    "T.json", okClip, t, errors);
    // One mistake gives two errors here: b cannot be loaded, and event f then names a sound that
    // is not in the table. Sound a and event e are unaffected.
    EXPECT_EQ(errors.size(), 2u);
    ASSERT_EQ(t.sounds.size(), 1u);
    EXPECT_EQ(t.sounds[0].name, "a");
    ASSERT_EQ(t.events.size(), 1u);
    EXPECT_EQ(t.events[0].pitch.step, 2.0f);
}
