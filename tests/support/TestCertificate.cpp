/*
 * Makes a self-signed certificate and its key by running the openssl program in the constructor.
 * Run waits for the program to end, so the files are written by the time _ok is set.
 */
#include "support/TestCertificate.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <vector>

extern char** environ;

namespace tests {

namespace {

// Runs a program without a shell, its output discarded; true when it exits with 0.
bool Run(std::vector<std::string> args) {
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must stay unchanged until the spawn.
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    // A program ended by a signal counts as failed too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TestCertificate::TestCertificate(const std::string& dir)
    : _certFile(dir + "/cert.pem"), _keyFile(dir + "/key.pem") {
    _ok = Run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
               "-nodes", "-days", "2", "-subj", "/CN=localhost", "-addext",
               "subjectAltName=IP:127.0.0.1,DNS:localhost", "-keyout", _keyFile, "-out", _certFile});
}

}  // namespace tests
