// The corpus of broken inputs (tests/corpus): each case has one fault, and the game meets each with
// its clear error. Nothing crashes; a broken start-up asset stops the game before any window, with one
// line naming the file; a broken level stops it when it loads; broken settings never stop it.
//
// tests/corpus/data/<case>/ holds files that replace their namesakes under data/; tests/corpus/settings/
// <case>/ is a save folder. Each case's EXPECT file says "exit N" and "line TEXT": the exit status and a
// text the error line must hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestWorld.h"
#include "app/RunExe.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunTroopline;

struct Expect {
    int exit = -1;
    std::string line;
};

Expect ReadExpect(const fs::path& file) {
    Expect e;
    std::ifstream in(file);
    std::string l;
    while (std::getline(in, l)) {
        if (l.rfind("exit ", 0) == 0) e.exit = std::stoi(l.substr(5));
        if (l.rfind("line ", 0) == 0) e.line = l.substr(5);
    }
    return e;
}

std::vector<std::string> Lines(const std::string& text, const std::string& prefix) {
    std::vector<std::string> out;
    std::stringstream ss(text);
    for (std::string l; std::getline(ss, l);)
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

std::vector<fs::path> Cases(const std::string& kind) {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(testing_support::SourceDir() + "/tests/corpus/" + kind))
        if (e.is_directory()) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(BrokenCorpusE2E, EachBrokenAssetStopsTheGameWithOneLineNamingIt) {
    const auto cases = Cases("data");
    ASSERT_FALSE(cases.empty());
    for (const fs::path& c : cases) {
        SCOPED_TRACE(c.filename().string());
        const Expect want = ReadExpect(c / "EXPECT");
        ASSERT_GT(want.exit, 0) << "EXPECT names a failing exit status";
        const std::string dir = testing_support::MakeTempDir("troopline-corpus");
        const fs::path data = fs::path(dir) / "data";
        fs::copy(testing_support::SourceDir() + "/data", data, fs::copy_options::recursive);
        for (auto& e : fs::recursive_directory_iterator(c))
            if (e.is_regular_file() && e.path().filename() != "EXPECT")
                fs::copy_file(e.path(), data / fs::relative(e.path(), c), fs::copy_options::overwrite_existing);

        // Start-up faults are found before any window: run windowed with no display at all, which
        // would fail with another status (no display) if a window were tried first.
        std::vector<std::string> args = {"--frames", "30", "--save-dir", dir + "/save", "--data-dir", data.string()};
        if (want.exit != 4) args.insert(args.begin(), "--headless");
        auto r = RunTroopline(args, testing_support::NoDisplay(), dir);
        EXPECT_EQ(r.exitCode, want.exit) << r.err;
        const auto lines = Lines(r.err, "troopline: ");
        ASSERT_EQ(lines.size(), 1u) << r.err;
        EXPECT_NE(lines[0].find(want.line), std::string::npos) << lines[0];
        if (want.exit == 4) {
            // Nothing half-starts: not a panel pushed, not a service started.
            EXPECT_EQ(r.out.find("Panel Stack Push"), std::string::npos) << r.out;
            EXPECT_EQ(r.out.find("Analytics"), std::string::npos) << r.out;
            EXPECT_EQ(r.err, lines[0] + "\n") << "the one line is all that is said";
        }
        fs::remove_all(dir);
    }
}

TEST(BrokenCorpusE2E, EachBrokenSettingsFileIsReportedAndTheGamePlaysOn) {
    const auto cases = Cases("settings");
    ASSERT_FALSE(cases.empty());
    for (const fs::path& c : cases) {
        SCOPED_TRACE(c.filename().string());
        const Expect want = ReadExpect(c / "EXPECT");
        const std::string dir = testing_support::MakeTempDir("troopline-corpus");
        fs::create_directories(dir + "/save");
        for (const char* name : {"settings.json", "settings.prev.json"})
            if (fs::exists(c / name)) fs::copy_file(c / name, dir + "/save/" + name);
        // --debug: the kit's diagnostics ("Load Scene Success") show in every build type.
        auto r = RunTroopline({"--headless", "--debug", "--autoplay", "--autoplay-levels", "1", "--seconds", "300",
                               "--save-dir", dir + "/save"},
                              testing_support::NoDisplay(), dir);
        EXPECT_EQ(r.exitCode, want.exit) << r.err;
        EXPECT_NE(r.err.find(want.line), std::string::npos) << r.err;
        EXPECT_NE(r.out.find("Load Scene Success"), std::string::npos) << "the game started: " << r.out;
        // Whatever was broken, the settings are good again after the run.
        auto again = RunTroopline({"--headless", "--frames", "5", "--save-dir", dir + "/save"}, testing_support::NoDisplay(), dir);
        EXPECT_EQ(again.exitCode, 0);
        EXPECT_EQ(again.err.find("settings:"), std::string::npos) << again.err;
        fs::remove_all(dir);
    }
}

}  // namespace
