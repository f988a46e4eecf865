/*
 * Exercises the logging front end through sinks that record, remove themselves or write to a file.
 * Debug keeps its sinks and flags in static state, so the fixture registers a fresh capture sink
 * before each test and takes it out afterwards. Messages go from the Debug calls to the registered
 * sinks, and the tests compare what arrived in memory or on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "TestWorld.h"
#include "platform/core/Debug.h"

using engine::CaptureSink;
using engine::Debug;
using engine::LogSink;
using engine::LogType;

namespace {

// Quiet console and a capture sink for the test; both removed afterwards.
class DebugLog : public ::testing::Test {
protected:
    void SetUp() override {
        Debug::SetConsoleEnabled(false);
        Debug::AddSink(capture);
    }
    void TearDown() override {
        Debug::RemoveSink(capture);
        Debug::SetConsoleEnabled(true);
    }
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
};

// Reads in binary mode so that line endings are compared byte for byte. A file that cannot be
// opened gives an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST_F(DebugLog, CaptureKeepsSeverityAndTextInOrder) {
    Debug::Log("plain line");
    Debug::LogWarning("careful");
    Debug::LogError("broken: 42");
    // An empty message still counts as a line, hence the four entries expected below.
    Debug::Log("");
    // Must be an ASSERT: the loop below indexes four lines and would read past the end of a
    // shorter list.
    ASSERT_EQ(capture->lines.size(), 4u);
    const std::pair<LogType, const char*> expected[] = {
        {LogType::Log, "plain line"}, {LogType::Warning, "careful"}, {LogType::Error, "broken: 42"}, {LogType::Log, ""}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(capture->lines[i].type, expected[i].first) << i;
        EXPECT_EQ(capture->lines[i].message, expected[i].second) << i;
    }
    EXPECT_TRUE(capture->Contains("broken"));
    EXPECT_FALSE(capture->Contains("missing"));
    EXPECT_EQ(capture->Count("e"), 3u);  // "plain line", "careful", "broken: 42"
    capture->Clear();
    EXPECT_TRUE(capture->lines.empty());
}

TEST_F(DebugLog, RemovedSinkGetsNothingMore) {
    auto second = std::make_shared<CaptureSink>();
    Debug::AddSink(second);
    Debug::Log("both");
    Debug::RemoveSink(second);
    Debug::Log("only first");
    EXPECT_EQ(second->lines.size(), 1u);
    EXPECT_EQ(capture->lines.size(), 2u);
}

// A sink that unregisters itself from inside Write.
class SelfRemovingSink : public LogSink {
public:
    void Write(LogType, std::string_view) override {
        ++writes;
        // lock() makes a temporary owner that keeps the sink alive until RemoveSink returns, even
        // if the list held the last other reference.
        Debug::RemoveSink(self.lock());
    }
    // Weak, because an owning pointer to itself would keep the sink from being freed.
    std::weak_ptr<LogSink> self;
    int writes = 0;
};

TEST_F(DebugLog, SinkMayRemoveItselfWhileWriting) {
    auto s = std::make_shared<SelfRemovingSink>();
    s->self = s;
    Debug::AddSink(s);
    Debug::Log("one");
    Debug::Log("two");
    // The removal takes effect after "one", so "two" never reaches this sink.
    EXPECT_EQ(s->writes, 1);
    EXPECT_EQ(capture->lines.size(), 2u);  // the sink after it still got both lines
}

TEST_F(DebugLog, FileSinkAppendsOneLinePerMessage) {
    const std::string dir = testing_support::MakeTempDir("troopline-log");
    const std::string path = dir + "/game.log";
    {
        // The temporary stream closes at the end of this statement, so the old line is on disk
        // before the sink opens the file. It must survive, which shows that opening appends rather
        // than truncates.
        std::ofstream(path) << "earlier run\n";
        auto file = std::make_shared<engine::FileSink>(path);
        ASSERT_TRUE(file->ok());
        Debug::AddSink(file);
        Debug::Log("started");
        Debug::LogWarning("slow frame");
        // Flushed per line: readable while the sink is still open.
        EXPECT_EQ(ReadFile(path), "earlier run\nstarted\n[warning] slow frame\n");
        Debug::LogError("no data");
        Debug::Log("");
        // Drops the list's reference; the local one goes at the end of the block, before the file
        // is opened again.
        Debug::RemoveSink(file);
    }
    {
        engine::FileSink again(path);
        again.Write(LogType::Log, "second run");
    }
    // Plain messages carry no tag, while warnings and errors do. The empty message accounts for
    // the two newlines in a row before "second run".
    EXPECT_EQ(ReadFile(path), "earlier run\nstarted\n[warning] slow frame\n[error] no data\n\nsecond run\n");
    std::filesystem::remove_all(dir);
}

TEST_F(DebugLog, FileSinkOnUnwritablePathIsHarmless) {
    engine::FileSink bad("/nonexistent-dir-for-troopline/x.log");
    EXPECT_FALSE(bad.ok());
    bad.Write(LogType::Error, "dropped");  // must not crash
}

TEST(DebugFlag, DefaultsToBuildTypeAndCanBeSwitched) {
#ifdef NDEBUG
    EXPECT_FALSE(Debug::isDebugBuild);
#else
    EXPECT_TRUE(Debug::isDebugBuild);
#endif
    // The flag is shared by the whole process, so its value is put back for the tests that run
    // later.
    const bool before = Debug::isDebugBuild;
    Debug::isDebugBuild = !before;
    EXPECT_NE(Debug::isDebugBuild, before);
    Debug::isDebugBuild = before;
}

}  // namespace
