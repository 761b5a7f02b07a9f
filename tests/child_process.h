// Runs one test of the running test binary in a fresh process, for the
// behaviour that only a new process shows (once-per-process set-up, values
// read from the environment at start).
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

extern char **environ;

namespace tqtest {

struct ChildResult {
    int exitCode = -1;   // -1 when it did not exit normally
    std::string output;  // its standard output and error
};

// Runs the test `name` (a DISABLED_ test, so that it runs only here) with the
// environment changed by `env`: a value sets a variable, nullptr removes it.
inline ChildResult run_child_test(const std::string &name,
                                  const std::map<std::string, const char *> &env) {
    std::vector<std::string> vars;
    for (char **e = environ; *e; ++e) {
        std::string v = *e;
        std::string key = v.substr(0, v.find('='));
        if (!env.count(key)) vars.push_back(v);
    }
    for (const auto &[key, value] : env)
        if (value) vars.push_back(key + "=" + value);
    std::vector<char *> envp;
    for (auto &v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);

    std::string filter = "--gtest_filter=" + name;
    std::string disabled = "--gtest_also_run_disabled_tests";
    std::string exe = "/proc/self/exe";
    char *argv[] = {exe.data(), filter.data(), disabled.data(), nullptr};

    ChildResult result;
    int pipefd[2];
    if (pipe(pipefd) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipefd[0]);
    pid_t pid;
    int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipefd[1]);
    if (rc != 0) {
        close(pipefd[0]);
        return result;
    }
    char buf[4096];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0) result.output.append(buf, n);
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    // A filter that matched nothing also exits 0: make sure the test ran.
    if (result.output.find("[==========] 1 test from") == std::string::npos &&
        result.exitCode == 0)
        result.exitCode = -2;
    return result;
}

// Whether this process is such a child (set by the parent through env).
inline bool in_child() { return std::getenv("TQ_TEST_CHILD") != nullptr; }

}  // namespace tqtest
