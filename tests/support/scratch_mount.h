#pragma once
// A small tmpfs of a test's own (root only), to be filled up or remounted
// read-only: the write-failure tests' full disk and read-only directory.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

namespace testsupport {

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

} // namespace testsupport
