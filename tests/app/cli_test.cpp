/*
 * Checks the command-line parser by calling it directly, without starting the executable. Each
 * test hands ParseCommandLine a list of arguments without a program name, then looks at the
 * AppOptions it filled or at the error text it left. Accepted lines are checked option by option;
 * refused ones must return false and give a message naming what was wrong.
 */
#include <gtest/gtest.h>

#include "app/Cli.h"

namespace {

using app::AppOptions;
using app::ParseCommandLine;

TEST(AppCli, EveryFlagLandsInItsOption) {
    AppOptions o;
    std::string err;
    ASSERT_TRUE(ParseCommandLine({"--autoplay", "--frames", "30", "--seconds", "2.5", "--level", "4", "--fresh",
                                  "--save-dir", "/tmp/s", "--data-dir", "/tmp/d", "--screenshot", "a.png", "--at", "1.5",
                                  "--log", "l.txt", "--debug", "--audio-dump", "mix.wav"},
                                 o, err))
        << err;
    EXPECT_TRUE(o.autoplay);
    // --headless is left out of the long line because it is refused together with --screenshot.
    EXPECT_FALSE(o.headless);
    EXPECT_EQ(o.frames, 30);
    EXPECT_DOUBLE_EQ(o.seconds, 2.5);
    EXPECT_EQ(o.level, 4);
    EXPECT_TRUE(o.fresh);
    EXPECT_EQ(o.saveDir, "/tmp/s");
    EXPECT_EQ(o.dataDir, "/tmp/d");
    EXPECT_EQ(o.screenshot, "a.png");
    EXPECT_DOUBLE_EQ(o.screenshotAt, 1.5);
    EXPECT_EQ(o.logFile, "l.txt");
    EXPECT_TRUE(o.debug);
    EXPECT_EQ(o.audioDump, "mix.wav");
    EXPECT_FALSE(o.mute);
    EXPECT_FALSE(o.autoplayVideo);
    // Needs a call of its own, since --mute and --audio-dump exclude each other. The --audio-dump
    // parsed into the same o earlier must not count against it.
    ASSERT_TRUE(ParseCommandLine({"--mute"}, o, err)) << err;
    EXPECT_TRUE(o.mute);
    ASSERT_TRUE(ParseCommandLine({"--autoplay", "--autoplay-video"}, o, err)) << err;
    EXPECT_TRUE(o.autoplayVideo);
    EXPECT_FALSE(ParseCommandLine({"--autoplay-video=1"}, o, err)) << "a switch takes no value";
}

TEST(AppCli, DefaultsMeanNoLimitsAndNoOverrides) {
    AppOptions o;
    std::string err;
    ASSERT_TRUE(ParseCommandLine(std::vector<std::string>{}, o, err));
    // A negative number marks an option as not given. It cannot be confused with a typed value,
    // because negative ones are refused.
    EXPECT_LT(o.frames, 0);
    EXPECT_LT(o.seconds, 0);
    EXPECT_LT(o.level, 0);
    EXPECT_TRUE(o.saveDir.empty());
    EXPECT_TRUE(o.screenshot.empty());
    EXPECT_FALSE(o.debug);
}

TEST(AppCli, ValuesMayFollowAnEqualsSign) {
    AppOptions o;
    std::string err;
    ASSERT_TRUE(ParseCommandLine({"--headless", "--frames=5", "--save-dir=/x"}, o, err)) << err;
    EXPECT_EQ(o.frames, 5);
    EXPECT_EQ(o.saveDir, "/x");
}

TEST(AppCli, BadCommandLinesNameTheFlag) {
    struct Case {
        std::vector<std::string> args;
        const char* mention;
    };
    // Numbers must be used up whole, so "12x" is not read as 12, and "nan" and "inf" are refused
    // although the standard conversions accept them. In "--log --debug" the second flag is not
    // taken as a file name.
    const Case cases[] = {
        {{"--frames"}, "--frames needs"},
        {{"--log", "--debug"}, "--log needs a file name"},
        {{"--frames", "-3"}, "--frames"},
        {{"--frames", "12x"}, "'12x'"},
        {{"--seconds", "nan"}, "--seconds"},
        {{"--seconds", "inf"}, "--seconds"},
        {{"--at", "1"}, "--at needs --screenshot"},
        {{"--level", "0"}, "--level"},
        {{"--level", "3x"}, "'3x'"},
        {{"--level", "-2"}, "--level"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--log="}, "--log needs a non-empty value"},
        {{"--headless", "--screenshot", "x.png"}, "--headless"},
        {{"-x"}, "unknown option -x"},
        {{"level3"}, "'level3'"},
        {{"--audio-dump"}, "--audio-dump needs a file name"},
        {{"--mute=1"}, "--mute takes no value"},
        {{"--mute", "--audio-dump", "a.wav"}, "cannot be used together"},
    };
    for (const auto& c : cases) {
        // New options for each case, so nothing set by a refused line reaches the next one.
        AppOptions o;
        std::string err;
        EXPECT_FALSE(ParseCommandLine(c.args, o, err)) << c.args[0];
        EXPECT_NE(err.find(c.mention), std::string::npos) << c.args[0] << " -> " << err;
    }
}

}  // namespace
