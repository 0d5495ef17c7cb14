#pragma once
// A small tmpfs of a test's own (root only), to be filled up or remounted
// read-only: the write-failure tests' full disk and read-only directory.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

namespace testsupport {

// Whether this process may mount: root with CAP_SYS_ADMIN in effect (as CI
// runs the tests; a container without it may not).
inline bool mayMount()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("CapEff:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> 21) & 1; // CAP_SYS_ADMIN
    return false;
}

class ScratchMount {
public:
    explicit ScratchMount(const QString &dir) : m_dir(dir)
    {
        QDir().mkpath(dir);
        m_ok = QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=256k", "tmpfs", dir}) == 0;
    }
    ~ScratchMount()
    {
        if (m_ok)
            QProcess::execute(QStringLiteral("umount"), {m_dir});
    }
    ScratchMount(const ScratchMount &) = delete;
    ScratchMount &operator=(const ScratchMount &) = delete;

    bool ok() const { return m_ok; }
    bool fill() // leaves no free block
    {
        QFile f(m_dir + QStringLiteral("/filler"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'x');
        while (f.write(block) == block.size()) {
        }
        return true;
    }
    bool readOnly() { return QProcess::execute(QStringLiteral("mount"), {"-o", "remount,ro", m_dir}) == 0; }

private:
    QString m_dir;
    bool m_ok = false;
};

// Whether the mount is there; where it should have been (mayMount) its
// absence is a failure, so a skip never hides a broken mount where the
// tests have the rights. Use: if (!mounted(m)) GTEST_SKIP() << ...;
inline bool mounted(const ScratchMount &m)
{
    if (!m.ok() && mayMount())
        ADD_FAILURE() << "could not mount a small tmpfs, though this process may mount";
    return m.ok();
}

} // namespace testsupport
