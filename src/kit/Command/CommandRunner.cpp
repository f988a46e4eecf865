/*
 * Cuts a command text into parts and dispatches each to the handler stored under its first word.
 * RunCommand splits at ";" and passes the parts in order to RunSingleCommand, which looks the name
 * up in registerCommandDict and calls the handler with the remaining words. A failed part does not
 * stop the ones after it. Handlers must be registered before a text that names them runs.
 */
#include "kit/Command/CommandRunner.h"

#include <exception>

#include "kit/LoggerSTD/MyLogger.h"
#include "kit/Tools/KitText.h"
#include "platform/core/World.h"

namespace TamskGameKit::Command {

using Scripts::TamskGameKit::LoggerSTD::MyLogger;
namespace Tools = Scripts::TamskGameKit::Tools;

CommandRunner& CommandRunner::Instance() { return engine::World::Current()->Service<CommandRunner>(); }

bool CommandRunner::RegisterCommand(const std::string& command, Handler runner) {
    if (registerCommandDict.count(command)) {
        MyLogger::LogWarning(command + " 命令注册失败！存在同名命令!");
        return false;
    }
    registerCommandDict.emplace(command, std::move(runner));
    return true;
}

bool CommandRunner::RunSingleCommand(const std::string& command) {
    if (command.empty()) {
        MyLogger::LogError("无法执行空命令！");
        return false;
    }
    // Split returns at least one part, so front() is valid. Two spaces in a row produce an empty
    // argument: "add 1  2" gives the name "add" and the arguments "1", "" and "2".
    std::vector<std::string> parts = Tools::Split(command, ' ');
    std::string name = std::move(parts.front());
    parts.erase(parts.begin());
    auto it = registerCommandDict.find(name);
    // A name registered with an empty function counts as unknown, since calling it would throw
    // std::bad_function_call.
    if (it == registerCommandDict.end() || !it->second) {
        MyLogger::LogWarning(name + " 不存在该条命令!");
        return false;
    }
    // Copy: a handler may register further commands while it runs.
    Handler h = it->second;
    try {
        h(parts);
    } catch (const std::exception& e) {
        MyLogger::LogError(name + " 命令执行出错: " + e.what());
        return false;
    } catch (...) {
        MyLogger::LogError(name + " 命令执行出错");
        return false;
    }
    return true;
}

bool CommandRunner::RunCommand(const std::string& command) {
    if (command.empty()) {
        MyLogger::LogError("无法执行空命令！");
        return false;
    }
    int ok = 0, failed = 0;
    // A trailing ";" leaves an empty last part that counts as a failure: "a;" can log one success
    // and one failure and still return true.
    for (const std::string& part : Tools::Split(command, ';')) {
        if (RunSingleCommand(part)) {
            ++ok;
            MyLogger::Log("<>成功执行命令 " + part);
        } else {
            ++failed;
            MyLogger::Log("><执行命令失败 " + part);
        }
    }
    MyLogger::Log("命令集执行完毕。成功执行 " + std::to_string(ok) + " 条，失败执行 " + std::to_string(failed) + " 条");
    return ok > 0;
}

}  // namespace TamskGameKit::Command
