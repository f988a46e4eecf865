/*
 * Checks how a command text is cut into commands at each ";" and into a name and arguments at each
 * single space, and what is then run, returned and logged. The fixture registers "add", whose
 * handler stores its arguments in calls, so a test can compare the text with what the handler
 * received. Most outcomes are read from the log, which needs the debug flag set first.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "TestWorld.h"
#include "kit/Command/CommandRunner.h"

using TamskGameKit::Command::CommandRunner;
using engine::LogType;
using Args = std::vector<std::string>;

namespace {

class CommandRunnerTest : public testing_support::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        engine::Debug::isDebugBuild = true;  // outcomes are logged through the kit logger
        runner().RegisterCommand("add", [this](const Args& a) { calls.push_back(a); });
    }
    static CommandRunner& runner() { return CommandRunner::Instance(); }
    std::vector<Args> calls;
};

// The result is true as soon as one part succeeds. The numbers ok and failed add up to the number
// of parts, so "add a;b;add c" gives true with 2 and 1.
struct CommandCase {
    const char* text;
    bool result;
    std::vector<Args> calls;
    int ok, failed;
};

TEST_F(CommandRunnerTest, CommandTexts) {
    const CommandCase cases[] = {
        {"add 1 2", true, {{"1", "2"}}, 1, 0},
        {"add", true, {{}}, 1, 0},
        {"add 1;add 2", true, {{"1"}, {"2"}}, 2, 0},
        {"add 1;nope", true, {{"1"}}, 1, 1},
        {"nope;nope", false, {}, 0, 2},
        {"add 1;", true, {{"1"}}, 1, 1},          // trailing ";" gives an empty command
        {"add  1", true, {{"", "1"}}, 1, 0},      // two spaces: an empty argument
        {" add", false, {}, 0, 1},                // leading space: an empty name
        {"add 1 ", true, {{"1", ""}}, 1, 0},
        {";;", false, {}, 0, 3},
        {"Add 1", false, {}, 0, 1},               // names keep their letter case
        {"add a;b;add c", true, {{"a"}, {"c"}}, 2, 1},
    };
    for (const auto& c : cases) {
        // Calls and log are emptied for each case, or the records of an earlier text would satisfy
        // a later check.
        calls.clear();
        log->Clear();
        EXPECT_EQ(runner().RunCommand(c.text), c.result) << c.text;
        EXPECT_EQ(calls, c.calls) << c.text;
        EXPECT_TRUE(Logged("命令集执行完毕。成功执行 " + std::to_string(c.ok) + " 条，失败执行 " +
                           std::to_string(c.failed) + " 条"))
            << c.text;
    }
}

TEST_F(CommandRunnerTest, EachPartIsLoggedWithItsOutcome) {
    // The closing ";" adds a third, empty part, which causes the empty command error.
    runner().RunCommand("add 1;nope x;");
    EXPECT_TRUE(Logged("<>成功执行命令 add 1"));
    EXPECT_TRUE(Logged("><执行命令失败 nope x"));
    EXPECT_TRUE(LoggedAt(LogType::Warning, "nope 不存在该条命令!"));
    EXPECT_TRUE(LoggedAt(LogType::Error, "无法执行空命令！"));
}

// An empty text is refused before any counting, so no summary is logged, unlike ";;", which counts
// three failed parts.
TEST_F(CommandRunnerTest, EmptyTextsFail) {
    EXPECT_FALSE(runner().RunCommand(""));
    EXPECT_FALSE(runner().RunSingleCommand(""));
    EXPECT_EQ(LoggedCount("无法执行空命令！"), 2u);
    EXPECT_FALSE(Logged("命令集执行完毕"));
}

TEST_F(CommandRunnerTest, RegisteringANameTwiceKeepsTheFirst) {
    bool second = false;
    EXPECT_FALSE(runner().RegisterCommand("add", [&](const Args&) { second = true; }));
    EXPECT_TRUE(LoggedAt(LogType::Warning, "add 命令注册失败！存在同名命令!"));
    runner().RunSingleCommand("add 1");
    EXPECT_FALSE(second);
    EXPECT_EQ(calls.size(), 1u);
}

// The exception is caught and counted as one failure, and the commands after it still run.
TEST_F(CommandRunnerTest, AThrowingHandlerFailsItsPartOnly) {
    runner().RegisterCommand("boom", [](const Args&) { throw std::runtime_error("bad"); });
    EXPECT_TRUE(runner().RunCommand("boom;add 2"));
    EXPECT_TRUE(LoggedAt(LogType::Error, "boom 命令执行出错: bad"));
    EXPECT_EQ(calls, (std::vector<Args>{{"2"}}));
    EXPECT_TRUE(Logged("成功执行 1 条，失败执行 1 条"));
}

}  // namespace
