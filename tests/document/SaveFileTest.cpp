// The atomic writer of the Qt layers on a disk that fills up part way: a file size limit with
// SIGXFSZ ignored makes the write fail with EFBIG after the first kilobyte, in a child process so
// that the limit stays there.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include "document/SaveFile.h"

namespace ostrel {
namespace {

// Runs `write` in a child whose files may not exceed `limit` bytes; the child's exit status is 0
// when `write` returned true, 1 when it returned false.
int statusWithFileSizeLimit(rlim_t limit, const std::function<bool()>& write) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit r{limit, limit};
        setrlimit(RLIMIT_FSIZE, &r);
        _exit(write() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(SaveFile, AFullDiskKeepsTheOldFileWhateverTheSize) {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.txt");
    const QByteArray old("the earlier file\n");
    // Below and above the write buffer of a buffered QFileDevice (16 KiB).
    for (qsizetype size : {qsizetype(1500), qsizetype(5000), qsizetype(200000)}) {
        SCOPED_TRACE(size);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(old) == old.size());
        }
        const QByteArray data(size, 'x');
        const QString reasonPath = dir.filePath("reason");
        EXPECT_EQ(statusWithFileSizeLimit(1024,
                                          [&] {
                                              QString reason;
                                              const bool ok = saveFileAtomically(path, data, &reason);
                                              QFile r(reasonPath);
                                              r.open(QIODevice::WriteOnly);
                                              r.write(reason.toUtf8());
                                              return ok;
                                          }),
                  1);
        EXPECT_EQ(contents(path), old);
        EXPECT_EQ(contents(reasonPath), "File too large");
        QFile::remove(reasonPath);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.txt"});
    }
    // Without the limit it writes.
    const QByteArray data(5000, 'y');
    QString reason;
    ASSERT_TRUE(saveFileAtomically(path, data, &reason)) << reason.toStdString();
    EXPECT_EQ(contents(path), data);
    EXPECT_FALSE(saveFileAtomically(dir.filePath("missing/out.txt"), data, &reason));
    EXPECT_EQ(reason, "No such file or directory");
}

}  // namespace
}  // namespace ostrel
