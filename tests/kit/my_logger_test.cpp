/*
 * Checks when the kit logger lets a message through and at which severity it arrives. Messages go
 * through the logger into a capturing sink, whose lines the tests inspect. Two things decide the
 * outcome: the debug build flag, read at run time, and an optional regular expression searched for
 * in the message. The flag, the console switch and the sink list are shared by the process, so the
 * fixture sets them up before a test and restores them after it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kit/LoggerSTD/MyLogger.h"
#include "platform/core/Debug.h"

using engine::CaptureSink;
using engine::Debug;
using engine::LogType;
using Scripts::TamskGameKit::LoggerSTD::MyLogger;

namespace {

class MyLoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The flag is static, so its old value is kept and put back in TearDown; otherwise the
        // release test could silence tests that run later.
        wasDebug = Debug::isDebugBuild;
        Debug::isDebugBuild = true;
        // With the console off, the deliberate errors of these tests do not clutter the test
        // output; the sink still receives them.
        Debug::SetConsoleEnabled(false);
        Debug::AddSink(capture);
    }
    void TearDown() override {
        Debug::RemoveSink(capture);
        Debug::SetConsoleEnabled(true);
        Debug::isDebugBuild = wasDebug;
    }
    // Calls the operation of the given severity.
    static void Write(LogType type, std::string_view message, std::string_view filter = "") {
        switch (type) {
            case LogType::Log: MyLogger::Log(message, filter); break;
            case LogType::Warning: MyLogger::LogWarning(message, filter); break;
            case LogType::Error: MyLogger::LogError(message, filter); break;
        }
    }
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
    bool wasDebug = true;
};

const LogType kSeverities[] = {LogType::Log, LogType::Warning, LogType::Error};

TEST_F(MyLoggerTest, WritesMessageUnchangedAtItsSeverity) {
    for (LogType t : kSeverities) Write(t, "TK==>Load Scene Success Level_3");
    Write(LogType::Log, "");
    Write(LogType::Warning, "");
    // Three severities with text plus two empty messages make five lines. The checks below rely on
    // that order.
    ASSERT_EQ(capture->lines.size(), 5u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(capture->lines[i].type, kSeverities[i]);
        EXPECT_EQ(capture->lines[i].message, "TK==>Load Scene Success Level_3");
    }
    // An empty message is still a line, at its own severity.
    EXPECT_EQ(capture->lines[3].type, LogType::Log);
    EXPECT_EQ(capture->lines[3].message, "");
    EXPECT_EQ(capture->lines[4].type, LogType::Warning);
    EXPECT_EQ(capture->lines[4].message, "");
}

TEST_F(MyLoggerTest, ReleaseWritesNothing) {
    // With the flag off nothing may be written, whether the filter is absent, matching or not even
    // a valid expression.
    Debug::isDebugBuild = false;
    for (LogType t : kSeverities) {
        Write(t, "TK==>Panel Stack Push MainMenuPanel");
        Write(t, "");
        Write(t, "TK==>Panel Stack Push MainMenuPanel", "Panel");
        Write(t, "anything", "(");
    }
    EXPECT_TRUE(capture->lines.empty());
    Debug::isDebugBuild = true;  // switched back at run time: writes again
    MyLogger::Log("back");
    EXPECT_EQ(capture->lines.size(), 1u);
}

struct FilterCase {
    const char* message;
    const char* filter;
    bool written;
};

// Joins the logger fixture with the table of cases, so a fresh sink is used for each row.
class MyLoggerFilter : public MyLoggerTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(MyLoggerFilter, SearchesAnywhereInTheMessage) {
    const FilterCase& c = GetParam();
    // One write per severity, so a row yields either three lines or none.
    for (LogType t : kSeverities) Write(t, c.message, c.filter);
    if (c.written) {
        ASSERT_EQ(capture->lines.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(capture->lines[i].type, kSeverities[i]);
            EXPECT_EQ(capture->lines[i].message, c.message);
        }
    } else {
        // The streamed text is evaluated only when the expectation fails, so lines[0] is not
        // touched while the list is empty.
        EXPECT_TRUE(capture->lines.empty()) << "first written: " << capture->lines[0].message;
    }
    // The predicate must agree with what was really written.
    EXPECT_EQ(MyLogger::Passes(c.message, c.filter), c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Kit, MyLoggerFilter,
    ::testing::Values(
        FilterCase{"TK==>Panel Stack Push GamePanel", "Panel", true},
        FilterCase{"Load Scene Success Level_2", "Panel", false},
        FilterCase{"TK==>Panel Stack Push GamePanel", "^Panel", false},  // anchors still anchor
        FilterCase{"TK==>Panel Stack Push GamePanel", "Push \\w+Panel$", true},
        FilterCase{"TK==>Panel Stack Push GamePanel", "(?i)stack push", true},  // inline flags
        FilterCase{"TK==>Panel Stack Push GamePanel", "(?<=TK==>)Panel", true},  // look-behind
        FilterCase{"Load Scene Success Level_2", "Level_[0-9]+", true},
        FilterCase{"", "", true},
        FilterCase{"", "^$", true},
        FilterCase{"", "x", false},
        FilterCase{"anything", "(", false},  // not a valid expression: nothing
        FilterCase{"anything [", "[", false},
        FilterCase{"a*b", "a\\*b", true},
        FilterCase{"a*b", "*", false}));

TEST_F(MyLoggerTest, InvalidFilterKeepsFailingAndValidOnesStillWork) {
    // Same bad pattern twice (second time from the cache), then a good one.
    MyLogger::LogError("boom", "(unclosed");
    // The cached result of a bad pattern must still mean "does not pass". Of the three writes only
    // the last gets through, hence the single line expected below.
    MyLogger::LogError("boom", "(unclosed");
    MyLogger::LogError("boom", "bo+m");
    ASSERT_EQ(capture->lines.size(), 1u);
    EXPECT_EQ(capture->lines[0].message, "boom");
}

TEST_F(MyLoggerTest, FilterMatchesBytesPastEmbeddedNul) {
    // The explicit length keeps the text after the zero byte: 4 + 1 + 10 = 15. Built from the
    // literal alone, the string would end at "head", and the filter would find nothing.
    const std::string msg("head\0tail Panel", 15);
    MyLogger::Log(msg, "tail Panel");
    ASSERT_EQ(capture->lines.size(), 1u);
    EXPECT_EQ(capture->lines[0].message, msg);
}

TEST_F(MyLoggerTest, ManyDistinctFiltersStayCorrect) {
    // More patterns than the cache holds: every one still decides right.
    for (int i = 0; i < 200; ++i) {
        // The "$" is what makes the second expectation hold: without it "id=1" would also be found
        // in "unit id=1001".
        std::string filter = "id=" + std::to_string(i) + "$";
        EXPECT_TRUE(MyLogger::Passes("unit id=" + std::to_string(i), filter)) << filter;
        EXPECT_FALSE(MyLogger::Passes("unit id=" + std::to_string(i + 1000), filter)) << filter;
    }
}

}  // namespace
