/*
 * Starts a program as a child process, waits for it to end and returns its exit code with what it
 * wrote to stdout and stderr. The output goes through two files in `workDir`, read back after the
 * child has ended, so a long output cannot block on a full pipe. The folder must already exist,
 * and a second run in it overwrites the first one's files. Under Emscripten node spawns the child;
 * elsewhere fork and execvp do.
 */
#include "app/RunExe.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <nlohmann/json.hpp>
#endif

namespace testing_support {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search resumes after the whole match, so "aa" is found once in "aaa" and twice in
    // "aaaa". `what` must not be empty, because the search advances by its length.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

#ifdef __EMSCRIPTEN__
// Under node there is no fork: node starts the child, and a .js program (the node build of the game,
// troopline.js) runs in a node of its own.
EM_JS(int, SpawnUnderNode, (const char* commandJson, const char* envJson, const char* outPath, const char* errPath), {
    const cp = require('child_process');
    const fs = require('fs');
    const env = Object.assign({}, process.env);
    // (no destructuring here: emscripten 3.1.6 garbles it in an EM_JS body)
    const changes = JSON.parse(UTF8ToString(envJson));
    for (let i = 0; i < changes.length; ++i) {
        if (changes[i][1] === null) delete env[changes[i][0]];
        else env[changes[i][0]] = changes[i][1];
    }
    let command = JSON.parse(UTF8ToString(commandJson));
    if (command[0].endsWith('.js')) command = [process.execPath, '--no-experimental-fetch'].concat(command);
    const out = fs.openSync(UTF8ToString(outPath), 'w');
    const err = fs.openSync(UTF8ToString(errPath), 'w');
    const r = cp.spawnSync(command[0], command.slice(1), { env: env, stdio: ['ignore', out, err] });
    fs.closeSync(out);
    fs.closeSync(err);
    if (r.error) return 127;
    if (r.signal) return 128 + (require('os').constants.signals[r.signal] || 0);
    return r.status;
});

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args, const EnvChanges& env,
                         const std::string& workDir) {
    const std::string outPath = workDir + "/stdout.txt", errPath = workDir + "/stderr.txt";
    nlohmann::json command = nlohmann::json::array({program}), e = nlohmann::json::array();
    for (const auto& arg : args) command.push_back(arg);
    // A nullopt becomes a JSON null, which the script reads as an order to delete the variable.
    for (const auto& [k, v] : env) e.push_back({k, v ? nlohmann::json(*v) : nlohmann::json()});
    ProcessResult r;
    // A child that cannot be started gives 127 and one killed by a signal 128 plus its number,
    // matching the fork version below.
    r.exitCode = SpawnUnderNode(command.dump().c_str(), e.dump().c_str(), outPath.c_str(), errPath.c_str());
    r.out = ReadAll(outPath);
    r.err = ReadAll(errPath);
    return r;
}

ProcessResult RunTroopline(const std::vector<std::string>& args, const EnvChanges& env, const std::string& workDir) {
    return RunProgram(TROOPLINE_EXE, args, env, workDir);
}
#else
ProcessResult RunTroopline(const std::vector<std::string>& args, const EnvChanges& env, const std::string& workDir) {
    return RunProgram(TROOPLINE_EXE, args, env, workDir);
}

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args, const EnvChanges& env,
                         const std::string& workDir) {
    const std::string outPath = workDir + "/stdout.txt", errPath = workDir + "/stderr.txt";
    pid_t pid = fork();
    if (pid == 0) {
        int o = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The child leaves through _exit so that it neither runs the test process's exit handlers
        // nor flushes stdio buffers copied by the fork. The caller sees 126 when an output file
        // cannot be opened and 127 when the program cannot be executed.
        if (o < 0 || e < 0) _exit(126);
        dup2(o, 1);
        dup2(e, 2);
        // Changed in the child alone, leaving the test process's environment as it was. This comes
        // before execvp, so a changed PATH also decides where the program is found.
        for (auto& [k, v] : env) {
            if (v) setenv(k.c_str(), v->c_str(), 1);
            else unsetenv(k.c_str());
        }
        std::vector<char*> argv;
        std::string exe = program;
        argv.push_back(exe.data());
        // execvp takes writable char pointers, so argv points into local copies; `copy` must not
        // be resized once its addresses are taken.
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(exe.c_str(), argv.data());
        _exit(127);
    }
    ProcessResult r;
    int status = 0;
    // If the fork or the wait fails, the result keeps its exit code of -1 and empty output.
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return r;
    // A child killed by signal 11 reports 139, as a shell would.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = ReadAll(outPath);
    r.err = ReadAll(errPath);
    return r;
}
#endif

// The child inherits the test's environment, so the display variables have to be removed
// explicitly, not just left out.
EnvChanges NoDisplay() {
    return {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", "no-such-driver"}};
}

}  // namespace testing_support
