// The executable's sound: a windowed run hands its mix to SDL's audio device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TestWorld.h"
#include "app/RunExe.h"
#include "support/Platform.h"

TEST(AudioDevice, AWindowedRunHandsTheMixToSdlsDevice) {
    TROOPLINE_SKIP_ON_WEB(kWebHasNoWindow);
    // SDL's disk driver writes what the device is given to a file: the start screen's music.
    const std::string dir = testing_support::MakeTempDir("audio-disk");
    testing_support::EnvChanges env = {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", dir + "/device.raw"}};
    if (!std::getenv("DISPLAY")) env.push_back({"SDL_VIDEODRIVER", "offscreen"});
    auto r = testing_support::RunTroopline({"--screenshot", dir + "/shot.png", "--at", "1.5", "--fresh", "--save-dir", dir + "/save"},
                                           env, dir);
    if (r.exitCode == 3) GTEST_SKIP() << "no window or GL context on this machine: " << r.err;
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string raw = testing_support::ReadAll(dir + "/device.raw");
    ASSERT_GE(raw.size(), 4096u) << "the device was given nothing";
    float peak = 0;
    for (size_t i = 0; i + 4 <= raw.size(); i += 4) {
        float f;
        std::memcpy(&f, raw.data() + i, 4);
        peak = std::max(peak, std::fabs(f));
    }
    EXPECT_GT(peak, 0.01f);
    EXPECT_LT(peak, 1.0f);
}
