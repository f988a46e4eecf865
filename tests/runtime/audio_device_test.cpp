// The hand-off of the mix: the ring's underrun and overrun rules, SDL's device (dummy driver), and
// the WAV dump's file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "SDL.h"
#include "TestWorld.h"
#include "runtime/AudioDevice.h"
#include "runtime/Window.h"
#include "support/Platform.h"

using app::AudioRing;

namespace {

std::vector<float> Frames(int first, int count) {
    std::vector<float> v;
    for (int i = 0; i < count; ++i) {
        v.push_back((float)(first + i));
        v.push_back(-(float)(first + i));
    }
    return v;
}

}  // namespace

TEST(AudioRing, UnderrunPlaysSilenceAndOverrunDropsTheOldest) {
    AudioRing ring(8);
    auto a = Frames(0, 5);
    ring.Write(a.data(), 5);
    std::vector<float> out(2 * 8, 7.0f);
    EXPECT_EQ(ring.Read(out.data(), 8), 5);
    EXPECT_EQ(out[2 * 4], 4.0f);
    EXPECT_EQ(out[2 * 4 + 1], -4.0f);
    for (int i = 10; i < 16; ++i) EXPECT_EQ(out[i], 0.0f) << i;  // the missing frames are silent
    EXPECT_EQ(ring.silent(), 3u);

    // 12 frames into a ring of 8 (wrapping past its end): the newest 8 stay, in order.
    auto b = Frames(100, 6), c = Frames(106, 6);
    ring.Write(b.data(), 6);
    ring.Write(c.data(), 6);
    EXPECT_EQ(ring.size(), 8);
    EXPECT_EQ(ring.dropped(), 4u);
    EXPECT_EQ(ring.Read(out.data(), 8), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[2 * i], (float)(104 + i)) << i;

    // One write larger than the ring keeps only its end.
    auto d = Frames(200, 20);
    ring.Write(d.data(), 20);
    EXPECT_EQ(ring.Read(out.data(), 8), 8);
    EXPECT_EQ(out[0], 212.0f);
    EXPECT_EQ(ring.dropped(), 16u);
}

TEST(AudioDevice, DummyDriverTakesTheMixWithoutGrowingTheQueue) {
    TROOPLINE_SKIP_ON_WEB("SDL's audio device needs its audio thread; the browser build is single-threaded");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    app::AudioDevice dev;
    std::string error;
    ASSERT_TRUE(dev.Open(44100, error)) << error;
    // A burst far beyond the queue: the frame never waits, the latency stays bounded.
    std::vector<float> frame(2 * 735, 0.25f);
    for (int i = 0; i < 40; ++i) dev.Write(frame.data(), 735);
    EXPECT_LE(dev.queuedFrames(), app::AudioDevice::kQueueFrames);
    EXPECT_GT(dev.droppedFrames(), 0u);
    dev.Pause(true);
    EXPECT_EQ(dev.queuedFrames(), 0);
    dev.Pause(false);
}

TEST(WavFileOutput, WritesAPlayableHeaderAndClampedSamples) {
    const std::string dir = testing_support::MakeTempDir("wav");
    const std::string path = dir + "/out.wav";
    app::WavFileOutput wav;
    std::string error;
    ASSERT_TRUE(wav.Open(path, 44100, error)) << error;
    const float s[] = {0.5f, -0.5f, 2.0f, -2.0f, 0.0f, 0.0f};
    wav.Write(s, 3);
    ASSERT_TRUE(wav.Close());
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(b.size(), 44u + 12u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    auto u32 = [&](size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (uint32_t)b[at + 3] << 24; };
    auto i16 = [&](size_t at) { return (int16_t)(b[at] | b[at + 1] << 8); };
    EXPECT_EQ(u32(4), 36u + 12u);
    EXPECT_EQ(u32(24), 44100u);
    EXPECT_EQ(u32(40), 12u);
    EXPECT_EQ(i16(44), 16384);
    EXPECT_EQ(i16(46), -16384);
    EXPECT_EQ(i16(48), 32767);   // clamped, not wrapped
    EXPECT_EQ(i16(50), -32767);

    app::WavFileOutput bad;
    EXPECT_FALSE(bad.Open(dir + "/no/such/folder/x.wav", 44100, error));
    EXPECT_NE(error.find("x.wav"), std::string::npos);
}

TEST(AudioDevice, AHiddenWindowIsInTheBackgroundAndSilent) {
    // A hidden window (a hidden page in the browser) pauses like a minimised one; the pause
    // stops the mix, which the audio system tests pin.
    app::Window window;  // never opened: Handle needs no video
    engine::World world;
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_HIDDEN;
    EXPECT_EQ(window.Handle(e, world), app::Window::EventResult::Pause);
    e.window.event = SDL_WINDOWEVENT_SHOWN;
    EXPECT_EQ(window.Handle(e, world), app::Window::EventResult::Resume);
}

