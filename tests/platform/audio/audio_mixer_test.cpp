// The mixer driven directly, with clips made in memory: voices, limits, cooldowns, pitch, buses,
// ducking, the limiter, and that rendering in any chunks gives the same samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/data/Resources.h"
#include "TestWorld.h"
#include "support/AllocationCount.h"

using namespace engine;

namespace {

// Clips are built in memory, registered with a mixer and started, and then sound is pulled out by
// hand. Time in the mixer moves only through Render, so the number of frames asked for is the
// clock: at this rate one frame is one millisecond. Play answers with a positive voice id, or a
// negative number when the start is refused. The checks look at voice counts, the music position
// and the peak of the rendered samples. The last two tests leave the mixer and decode shipped OGG
// files.
constexpr int kRate = 1000;  // a small rate keeps the sample arithmetic readable

// The sign flips on each frame while the size stays the same, so the peak of any stretch is the
// amplitude itself. The length is frames / rate: 100 frames at 1000 last 0.1 s.
std::shared_ptr<AudioClip> Tone(int frames, float amplitude = 0.5f, int rate = kRate) {
    auto c = std::make_shared<AudioClip>();
    c->sampleRate = rate;
    c->channels = 1;
    for (int i = 0; i < frames; ++i) c->samples.push_back(amplitude * (i % 2 ? 1.0f : -1.0f));
    return c;
}

// Bus, loop and duck keep their SoundDef defaults; tests that need others set them on the result
// before AddSound, since the cooldown and voices are the only limits passed here.
SoundDef Def(const char* name, std::shared_ptr<AudioClip> clip, int voices = 4, float cooldown = 0.0f) {
    SoundDef d;
    d.name = name;
    d.clip = std::move(clip);
    d.voices = voices;
    d.cooldown = cooldown;
    return d;
}

float Peak(const std::vector<float>& v) {
    float p = 0;
    for (float s : v) p = std::max(p, std::fabs(s));
    return p;
}

// The output is stereo, two floats per frame, even though the clips made here have one channel.
std::vector<float> Render(AudioMixer& m, int frames) {
    std::vector<float> out(2 * (size_t)frames);
    m.Render(out.data(), frames);
    return out;
}

}  // namespace

TEST(AudioMixer, VoicePlaysItsClipOnceThenFrees) {
    AudioMixer m(kRate);
    const int s = m.AddSound(Def("beep", Tone(100)));
    EXPECT_GT(m.Play(s), 0);
    EXPECT_EQ(m.voicesOf(s), 1);
    auto first = Render(m, 50);
    EXPECT_GT(Peak(first), 0.4f);
    // 50 + 60 = 110 frames take the 100-frame clip past its end, so its voice must be free again.
    Render(m, 60);
    EXPECT_EQ(m.activeVoices(), 0);
    EXPECT_EQ(Peak(Render(m, 50)), 0.0f);
}

TEST(AudioMixer, PitchChangesHowFastTheClipIsRead) {
    // The two frame counts bracket the end of the clip: the voice must still be on one frame
    // before the computed end and off one frame after it. At pitch 2 the end is at 50, so 49 and
    // 51.
    struct Case { float pitch; int clipRate; int endsBy; int stillOnAt; };
    // A 100-frame clip: twice the pitch or twice the clip's rate plays it in half the frames.
    const Case cases[] = {{1.0f, kRate, 101, 99}, {2.0f, kRate, 51, 49}, {0.5f, kRate, 201, 199}, {1.0f, 2 * kRate, 51, 49}};
    for (const Case& c : cases) {
        AudioMixer m(kRate);
        const int s = m.AddSound(Def("beep", Tone(100, 0.5f, c.clipRate)));
        m.Play(s, 1.0f, c.pitch);
        Render(m, c.stillOnAt);
        EXPECT_EQ(m.voicesOf(s), 1) << "pitch " << c.pitch << " rate " << c.clipRate;
        Render(m, c.endsBy - c.stillOnAt);
        EXPECT_EQ(m.voicesOf(s), 0) << "pitch " << c.pitch << " rate " << c.clipRate;
    }
}

TEST(AudioMixer, VoiceLimitsHoldPerSoundAndOverall) {
    AudioMixer m(kRate);
    // 10000 frames far outlast the 50 or so rendered here, so a voice can only disappear through a
    // limit or Stop.
    const int hit = m.AddSound(Def("hit", Tone(10000), 3));
    const int many = m.AddSound(Def("many", Tone(10000), AudioMixer::kMaxVoices));
    int lastId = 0;
    for (int i = 0; i < 10; ++i) {
        lastId = m.Play(hit);
        // One frame between starts gives the voices different ages, which makes the oldest one
        // well defined.
        Render(m, 1);
    }
    EXPECT_EQ(m.voicesOf(hit), 3);
    // The newest start took the oldest's voice, so the last one started still plays.
    m.Stop(lastId);
    // Had the limit refused the newest start instead, stopping its id would have left three
    // voices.
    EXPECT_EQ(m.voicesOf(hit), 2);
    for (int i = 0; i < 40; ++i) {
        m.Play(many);
        Render(m, 1);
    }
    EXPECT_EQ(m.activeVoices(), AudioMixer::kMaxVoices);
}

TEST(AudioMixer, CooldownKeepsABurstToOneStart) {
    AudioMixer m(kRate);
    const int s = m.AddSound(Def("hit", Tone(10000), 8, 0.05f));  // 50 frames at this rate
    int started = 0;
    for (int i = 0; i < 20; ++i) started += m.Play(s) > 0;
    EXPECT_EQ(started, 1);
    Render(m, 49);
    // Still refused at frame 49 and accepted at 50. The refused call in between must not restart
    // the cooldown, or the next one would fail as well.
    EXPECT_LT(m.Play(s), 0);
    Render(m, 1);
    EXPECT_GT(m.Play(s), 0);
    EXPECT_EQ(m.voicesOf(s), 2);
}

TEST(AudioMixer, LimiterKeepsAPileOfLoudVoicesUnderTheCeiling) {
    AudioMixer m(kRate);
    auto full = std::make_shared<AudioClip>(*Tone(2000));
    // A constant signal adds up wherever the voices start. The alternating tone would partly
    // cancel itself, because the voices below begin one frame apart.
    std::fill(full->samples.begin(), full->samples.end(), 1.0f);  // full scale, all in phase
    const int s = m.AddSound(Def("loud", full, AudioMixer::kMaxVoices));
    for (int i = 0; i < AudioMixer::kMaxVoices; ++i) {
        m.Play(s, 4.0f);
        Render(m, 1);
    }
    const auto out = Render(m, 1000);
    EXPECT_LE(Peak(out), AudioMixer::kCeiling);
    EXPECT_GT(Peak(out), 0.5f * AudioMixer::kCeiling);  // limited, not silenced
}

TEST(AudioMixer, SwitchedOffBusesAreSilentAndMusicHoldsItsPlace) {
    AudioMixer m(kRate);
    const int fx = m.AddSound(Def("fx", Tone(5000)));
    SoundDef mu = Def("loop", Tone(3000));
    mu.bus = AudioBus::Music;
    mu.loop = true;
    const int music = m.AddSound(mu);
    m.PlayMusic(music);
    Render(m, 500);
    EXPECT_NEAR(m.musicPosition(), 0.5, 1e-9);

    m.SetBusEnabled(AudioBus::Music, false);
    Render(m, 20);  // the short switch-off ramp
    // The position is read after the ramp, as the music may still move while it fades. From here
    // on it must not move at all.
    const double heldAt = m.musicPosition();
    EXPECT_EQ(Peak(Render(m, 500)), 0.0f);
    EXPECT_EQ(m.musicPosition(), heldAt);

    m.SetBusEnabled(AudioBus::Effects, false);
    // On a bus that is off the start is refused outright, rather than played silently.
    EXPECT_LT(m.Play(fx), 0);

    m.SetBusEnabled(AudioBus::Music, true);
    Render(m, 100);
    // 100 frames are 0.1 s, so the music goes on from where it was held, without jumping to where
    // it would have been.
    EXPECT_NEAR(m.musicPosition(), heldAt + 0.1, 1e-9);
    EXPECT_GT(Peak(Render(m, 10)), 0.0f);
}

TEST(AudioMixer, MusicLoopsAndChangesByCrossFade) {
    AudioMixer m(kRate);
    SoundDef a = Def("a", Tone(300));
    a.bus = AudioBus::Music;
    SoundDef b = Def("b", Tone(300));
    b.bus = AudioBus::Music;
    const int ia = m.AddSound(a), ib = m.AddSound(b);
    m.PlayMusic(ia);
    Render(m, 450);
    // 450 frames of a 300-frame clip leave 150, which is 0.15 s.
    EXPECT_NEAR(m.musicPosition(), 0.15, 1e-9);  // wrapped once
    m.PlayMusic(ia);                               // the same music again: no restart
    EXPECT_NEAR(m.musicPosition(), 0.15, 1e-9);
    m.PlayMusic(ib);
    EXPECT_EQ(m.music(), ib);
    // The position belongs to the new music at once, even while the old one is still fading out.
    EXPECT_NEAR(m.musicPosition(), 0.0, 1e-9);
    m.StopMusic();
    EXPECT_EQ(m.music(), -1);
    Render(m, 1000);  // past the fade-out
    EXPECT_EQ(Peak(Render(m, 10)), 0.0f);
}

TEST(AudioMixer, MusicSinksUnderADuckingSound) {
    AudioMixer m(kRate);
    SoundDef mu = Def("loop", Tone(1000, 0.5f));
    mu.bus = AudioBus::Music;
    const int music = m.AddSound(mu);
    SoundDef win = Def("win", std::make_shared<AudioClip>(*Tone(2000, 0.0f)));  // silent: only the duck shows
    win.duck = true;
    const int w = m.AddSound(win);
    m.PlayMusic(music);
    const float before = Peak(Render(m, 200));
    m.Play(w);
    // These frames let the music sink fully before the ducked level is measured.
    Render(m, 300);
    const float ducked = Peak(Render(m, 200));
    EXPECT_NEAR(ducked, before * AudioMixer::kDuckLevel, 0.01f);
    // With the 500 frames before, this makes 2500. The sound lasts 2000, so 500 remain for the
    // music to come back up.
    Render(m, 2000);  // the ducking sound is over
    EXPECT_NEAR(Peak(Render(m, 200)), before, 0.01f);
}

TEST(AudioMixer, ChunkingDoesNotChangeTheOutput) {
    // Sounds start every 300 frames; the mix is rendered in blocks of `chunk` frames.
    auto play = [](int chunk) {
        AudioMixer m(kRate);
        const int s = m.AddSound(Def("s", Tone(700)));
        // 333 does not divide the block sizes evenly, so the loop wraps in the middle of blocks as
        // well.
        SoundDef mu = Def("m", Tone(333));
        mu.bus = AudioBus::Music;
        m.PlayMusic(m.AddSound(mu));
        std::vector<float> all;
        // The chunk must divide 300, or starts would be missed: in steps of 7, frame 0 would be
        // the only multiple of 300 before 1800.
        for (int frame = 0; frame < 1800; frame += chunk) {
            // Pitch 1.3 reads between clip samples, so the fractional position has to carry over
            // from one block to the next.
            if (frame % 300 == 0) m.Play(s, 1.0f, 1.3f);
            auto part = Render(m, chunk);
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    };
    const auto whole = play(300);
    // Without this check, silence compared with silence would pass too.
    EXPECT_GT(Peak(whole), 0.0f);
    for (int chunk : {1, 30, 100}) EXPECT_EQ(play(chunk), whole) << "chunk " << chunk;
}

TEST(AudioMixer, PlayingAndMixingAllocateNothingAfterWarmUp) {
    AudioMixer m(kRate);
    const int s = m.AddSound(Def("s", Tone(50), 2));
    SoundDef mu = Def("m", Tone(400));
    mu.bus = AudioBus::Music;
    const int music = m.AddSound(mu);
    // The buffer and the sounds are made before counting starts, so their own allocations stay out
    // of the count.
    std::vector<float> out(2 * 64);
    testing_support::CountAllocations(true);
    for (int i = 0; i < 200; ++i) {
        m.Play(s, 1.0f, 1.0f + (i % 5) * 0.1f);
        // Rounds 0 and 100 stop the music, 50 and 150 start it, so both changes happen while
        // allocations are counted.
        if (i % 50 == 0) m.PlayMusic(i % 100 ? music : -1);
        m.Render(out.data(), 64);
    }
    const int allocations = testing_support::AllocationCount();
    testing_support::CountAllocations(false);
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(Peak(out), 0.0f);
}

TEST(AudioClip, MusicLoopsLastTwentyToFortySecondsAndJoinWithoutAClick) {
    for (const char* name : {"music_menu", "music_run"}) {
        std::string bytes, err;
        ASSERT_TRUE(Resources::ReadFile(testing_support::SourceDir() + "/data/Resources/Audio/" + name + ".ogg", bytes, err)) << err;
        AudioClip clip;
        ASSERT_TRUE(DecodeOgg(bytes, clip, err)) << err;
        EXPECT_GE(clip.seconds(), 20.0f) << name;
        EXPECT_LE(clip.seconds(), 40.0f) << name;
        // The step from the last sample back to the first is no larger than the loop's ordinary
        // steps between neighbours: no click at the loop point.
        const int n = clip.frames(), c = clip.channels;
        std::vector<float> steps;
        for (int i = 1; i < n; ++i) steps.push_back(std::fabs(clip.samples[(size_t)i * c] - clip.samples[(size_t)(i - 1) * c]));
        std::sort(steps.begin(), steps.end());
        // The step at the 99.9th percentile is the yardstick, so a few unusually sharp steps
        // inside the music cannot loosen the limit. Steps are taken on the first channel.
        const float usual = steps[steps.size() * 999 / 1000];
        EXPECT_LE(std::fabs(clip.samples[0] - clip.samples[(size_t)(n - 1) * c]), usual) << name;
    }
}

TEST(AudioClip, DecodesTheShippedOggAndRefusesOtherBytes) {
    std::string bytes, err;
    ASSERT_TRUE(Resources::ReadFile(testing_support::SourceDir() + "/data/Resources/Audio/tap.ogg", bytes, err)) << err;
    AudioClip clip;
    ASSERT_TRUE(DecodeOgg(bytes, clip, err)) << err;
    EXPECT_EQ(clip.channels, 1);
    EXPECT_EQ(clip.sampleRate, 22050);
    EXPECT_NEAR(clip.seconds(), 0.05f, 0.01f);
    float peak = 0;
    for (float f : clip.samples) peak = std::max(peak, std::fabs(f));
    EXPECT_GT(peak, 0.3f);

    AudioClip bad;
    EXPECT_FALSE(DecodeOgg("RIFF....WAVEfmt ", bad, err));
    EXPECT_EQ(err, "not an OGG Vorbis file");
    // The first 40 bytes of a good file start correctly but break off, so a valid beginning alone
    // must not be enough.
    EXPECT_FALSE(DecodeOgg(bytes.substr(0, 40), bad, err));
    EXPECT_FALSE(DecodeOgg("", bad, err));
}
