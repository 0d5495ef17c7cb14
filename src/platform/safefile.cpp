#include "platform/safefile.h"
#include "platform/exceptions.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

const char kPartialSuffix[] = ".orvex-partial";

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// Names that stand for a descriptor the process already has: written straight,
// whatever they lead to.
bool isDescriptorName(const QString &path)
{
    static const QRegularExpression re(QStringLiteral("^/(dev/(stdout|stderr|fd/\\d+)|proc/(self|\\d+)/fd/\\d+)$"));
    return re.match(QDir::cleanPath(path)).hasMatch();
}

mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("Umask:"))
                return mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
    }
    const mode_t m = ::umask(022);
    ::umask(m);
    return m;
}

// Removes temporaries of this target left by processes that no longer run.
void removeStalePartials(const QDir &dir, const QString &name)
{
    const QString prefix = QLatin1Char('.') + name + QLatin1Char('.');
    const QStringList found = dir.entryList({prefix + QStringLiteral("*") + QLatin1String(kPartialSuffix)},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : found) {
        const QString middle = entry.mid(prefix.size());
        bool ok = false;
        const qint64 pid = middle.section(QLatin1Char('.'), 0, 0).toLongLong(&ok);
        if (!ok || pid <= 0)
            continue;
        if (::kill(pid_t(pid), 0) == -1 && errno == ESRCH)
            QFile::remove(dir.filePath(entry));
    }
}

bool copyInto(QFile &from, QFile &to)
{
    char buf[1 << 16];
    for (;;) {
        const qint64 n = from.read(buf, sizeof buf);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (to.write(buf, n) != n)
            return false;
    }
}

} // namespace

QString SafeFile::cannotWrite(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot write %1: %2").arg(path, reason);
}

SafeFile::SafeFile(const QString &path, mode_t newFileMode) : m_shown(path), m_newMode(newFileMode)
{
    m_done = true; // nothing to discard until something is written
    if (path.isEmpty())
        throw Exception(cannotWrite(path, QStringLiteral("no file name was given")));
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            throw Exception(cannotWrite(path, QStringLiteral("it is a folder")));
        if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || (S_ISREG(st.st_mode) && isDescriptorName(path))) {
            m_kind = Kind::Stream;
            m_target = path;
            return;
        }
        if (!S_ISREG(st.st_mode))
            throw Exception(cannotWrite(path, QStringLiteral("it is neither a file, a character device nor a pipe")));
        // A file without any write permission is kept, even from root.
        if ((st.st_mode & 0222) == 0)
            throw Exception(cannotWrite(path, QStringLiteral("the file is read-only")));
        m_kind = Kind::RegularFile;
        m_target = QFileInfo(path).canonicalFilePath();
        m_newMode = st.st_mode & 07777;
        return;
    }
    const int err = errno;
    if (err != ENOENT)
        throw Exception(cannotWrite(path, errnoText(err)));
    // A link to a file not made yet writes the file it names.
    QFileInfo info(path);
    if (info.isSymLink())
        info = QFileInfo(info.symLinkTarget());
    const QFileInfo dir(info.absolutePath());
    if (!dir.isDir())
        throw Exception(cannotWrite(path, QStringLiteral("the folder %1 does not exist").arg(dir.filePath())));
    m_kind = Kind::NewFile;
    m_target = info.absoluteFilePath();
    m_newMode &= ~currentUmask();
}

SafeFile::~SafeFile()
{
    if (!m_done)
        discard();
}

QString SafeFile::makeTemporary(const QString &dirPath)
{
    const QDir dir(dirPath);
    const QString name = QFileInfo(m_target).fileName();
    removeStalePartials(dir, name);
    QByteArray tmpl = QFile::encodeName(dir.filePath(QStringLiteral(".%1.%2.XXXXXX%3")
                                                         .arg(name)
                                                         .arg(qint64(::getpid()))
                                                         .arg(QLatin1String(kPartialSuffix))));
    const int fd = ::mkstemps(tmpl.data(), int(sizeof kPartialSuffix - 1));
    if (fd < 0)
        fail(errnoText(errno));
    ::fchmod(fd, m_newMode);
    m_temporary = QFile::decodeName(tmpl);
    m_done = false;
    m_file = std::make_unique<QFile>();
    if (!m_file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        fail(m_file->errorString());
    }
    return m_temporary;
}

QIODevice &SafeFile::open()
{
    if (m_file)
        return *m_file;
    if (m_kind == Kind::Stream) {
        m_done = false;
        m_file = std::make_unique<QFile>(m_target);
        if (!m_file->open(QIODevice::WriteOnly))
            fail(m_file->errorString());
        return *m_file;
    }
    makeTemporary(QFileInfo(m_target).absolutePath());
    return *m_file;
}

QString SafeFile::stagingPath()
{
    if (!m_temporary.isEmpty())
        return m_temporary;
    makeTemporary(m_kind == Kind::Stream ? QDir::tempPath() : QFileInfo(m_target).absolutePath());
    m_file->close(); // the writer opens it by name
    return m_temporary;
}

void SafeFile::commit()
{
    if (m_done)
        throw Exception(cannotWrite(m_shown, QStringLiteral("nothing was written")));
    if (m_temporary.isEmpty()) { // straight to a device or pipe
        if (!m_file->flush() || m_file->error() != QFileDevice::NoError)
            fail(m_file->errorString());
        m_file->close();
        m_file.reset();
        m_done = true;
        return;
    }
    if (m_file->isOpen()) {
        if (!m_file->flush() || m_file->error() != QFileDevice::NoError)
            fail(m_file->errorString());
        m_file->close();
    }
    if (m_kind == Kind::Stream) {
        QFile from(m_temporary), to(m_target);
        if (!from.open(QIODevice::ReadOnly))
            fail(from.errorString());
        if (!to.open(QIODevice::WriteOnly) || !copyInto(from, to) || !to.flush())
            fail(to.errorString());
        to.close();
        from.close();
        QFile::remove(m_temporary);
    } else {
        const QByteArray tmp = QFile::encodeName(m_temporary);
        const int fd = ::open(tmp.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            fail(errnoText(errno));
        const bool synced = ::fsync(fd) == 0;
        const int syncErr = errno;
        ::close(fd);
        if (!synced)
            fail(errnoText(syncErr));
        ::chmod(tmp.constData(), m_newMode); // the writer may have made the file anew
        if (::rename(tmp.constData(), QFile::encodeName(m_target).constData()) != 0)
            fail(errnoText(errno));
    }
    m_temporary.clear();
    m_file.reset();
    m_done = true;
}

void SafeFile::discard()
{
    if (m_file) {
        m_file->close();
        m_file.reset();
    }
    if (!m_temporary.isEmpty()) {
        QFile::remove(m_temporary);
        m_temporary.clear();
    }
    m_done = true;
}

void SafeFile::fail(const QString &reason)
{
    discard();
    throw Exception(cannotWrite(m_shown, reason));
}

} // namespace platform
