#pragma once
// Runs a program to its end for a test, with its standard output and error captured.
//
// Through posix_spawn rather than QProcess: Qt 6.4's QProcess starts its child with clone(CLONE_VM)
// through ThreadSanitizer's clone interceptor, which then takes the child's bookkeeping for the
// calling thread's own. In the ThreadSanitizer build that thread would stop seeing races from then
// on, and the next thread the test starts would end the program.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

extern char** environ;

namespace ostrel::testing {

struct ProgramRun {
    bool finished = false;  // started, and ended by itself within the time allowed
    int status = -1;        // its exit status; -1 when it did not finish
    QByteArray out, err;
};

// `program` is looked up in PATH when it names no folder; its standard input is empty. A program
// still running after `timeoutMs` is killed.
inline ProgramRun runProgram(const QString& program, const QStringList& arguments, int timeoutMs = 60000) {
    ProgramRun run;
    QTemporaryDir capture;
    const QByteArray outPath = QFile::encodeName(capture.filePath(QStringLiteral("stdout")));
    const QByteArray errPath = QFile::encodeName(capture.filePath(QStringLiteral("stderr")));
    std::vector<QByteArray> args{QFile::encodeName(program)};
    for (const QString& a : arguments) args.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv.front(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    for (;;) {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid || (ended < 0 && errno != EINTR)) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.finished = status != -1 && WIFEXITED(status);
    run.status = run.finished ? WEXITSTATUS(status) : -1;
    QFile out(QFile::decodeName(outPath)), err(QFile::decodeName(errPath));
    if (out.open(QIODevice::ReadOnly)) run.out = out.readAll();
    if (err.open(QIODevice::ReadOnly)) run.err = err.readAll();
    return run;
}

}  // namespace ostrel::testing
