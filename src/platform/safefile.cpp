#include "platform/safefile.h"
#include "platform/exceptions.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

const char kPartialSuffix[] = ".orvex-partial";
constexpr int kMaxLinks = 40; // as the kernel's ELOOP

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// Closes a descriptor on every way out unless released.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// The descriptor a name stands for when it names one the process already has
// (/dev/stdout, /dev/fd/N, /proc/self/fd/N): written straight, wherever it
// leads; -1 for any other name.
int descriptorOf(const QString &path)
{
    static const QRegularExpression re(
        QStringLiteral("^/(?:dev/(stdout|stderr|fd/(\\d+))|proc/(self|\\d+)/fd/(\\d+))$"));
    const auto m = re.match(QDir::cleanPath(path));
    if (!m.hasMatch())
        return -1;
    if (m.captured(1) == QLatin1String("stdout"))
        return STDOUT_FILENO;
    if (m.captured(1) == QLatin1String("stderr"))
        return STDERR_FILENO;
    if (!m.captured(2).isEmpty())
        return m.captured(2).toInt();
    if (m.captured(3) != QLatin1String("self") && m.captured(3).toLongLong() != qint64(::getpid()))
        return -1;
    return m.captured(4).toInt();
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

// The kernel's protected_symlinks rule, for every folder others may write
// (not only sticky world-writable ones): such a folder's link is followed
// only when it is the running user's or the folder owner's.
bool mayFollow(int dirFd, const struct stat &link)
{
    struct stat dir {};
    if (::fstat(dirFd, &dir) != 0)
        return false;
    const bool shared = (dir.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return !shared || link.st_uid == ::geteuid() || link.st_uid == dir.st_uid;
}

QByteArrayList components(const QByteArray &path)
{
    QByteArrayList parts = path.split('/');
    parts.removeAll(QByteArray());
    return parts;
}

// Where a path leads: its folder, open as O_PATH, and its last name there.
struct Place {
    Fd dir;
    QByteArray dirPath; // for messages and writers that take a name
    QByteArray name;
    bool exists = false;
    struct stat st {};
};

// Walks path from "/" or the working folder one name at a time, never
// through a link mayFollow refuses; a folder is opened O_NOFOLLOW, so one
// swapped for a link between the look and the open is refused too. Throws the
// reason (without the path) as a QString.
void walk(const QByteArray &path, Place &out)
{
    std::deque<QByteArray> left;
    for (const QByteArray &c : components(path))
        left.push_back(c);
    const bool absolute = path.startsWith('/');
    Fd fd(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        throw errnoText(errno);
    QByteArray dirPath = absolute ? QByteArray("/") : QFile::encodeName(QDir::currentPath());
    auto join = [](const QByteArray &dir, const QByteArray &name) {
        return dir.endsWith('/') ? dir + name : dir + '/' + name;
    };
    int links = 0;
    if (left.empty())
        throw QStringLiteral("it is a folder");
    while (!left.empty()) {
        const QByteArray name = left.front();
        left.pop_front();
        const bool last = left.empty();
        if (name == "." || name == "..") {
            if (last)
                throw QStringLiteral("it is a folder");
            if (name == "..") {
                Fd up(::openat(fd.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (up.get() < 0)
                    throw errnoText(errno);
                fd.reset(up.release());
                const int slash = dirPath.lastIndexOf('/');
                dirPath = slash > 0 ? dirPath.left(slash) : QByteArray("/");
            }
            continue;
        }
        struct stat st {};
        if (::fstatat(fd.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            const int err = errno;
            if (err == ENOENT && last) {
                out.dir.reset(fd.release());
                out.dirPath = dirPath;
                out.name = name;
                out.exists = false;
                return;
            }
            if (err == ENOENT)
                throw QStringLiteral("the folder %1 does not exist").arg(QFile::decodeName(join(dirPath, name)));
            throw errnoText(err);
        }
        if (S_ISLNK(st.st_mode)) {
            if (!mayFollow(fd.get(), st))
                throw QStringLiteral("%1 is a link of another user in a folder others may write; it is not followed")
                    .arg(QFile::decodeName(join(dirPath, name)));
            if (++links > kMaxLinks)
                throw errnoText(ELOOP);
            QByteArray to(PATH_MAX, '\0');
            const ssize_t n = ::readlinkat(fd.get(), name.constData(), to.data(), size_t(to.size()));
            if (n < 0)
                throw errnoText(errno);
            to.truncate(int(n));
            const QByteArrayList parts = components(to);
            for (auto it = parts.rbegin(); it != parts.rend(); ++it)
                left.push_front(*it);
            if (to.startsWith('/')) {
                fd.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                dirPath = "/";
            }
            if (left.empty()) // a link to "/"
                throw QStringLiteral("it is a folder");
            continue;
        }
        if (last) {
            out.dir.reset(fd.release());
            out.dirPath = dirPath;
            out.name = name;
            out.exists = true;
            out.st = st;
            return;
        }
        if (!S_ISDIR(st.st_mode))
            throw errnoText(ENOTDIR);
        Fd next(::openat(fd.get(), name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0)
            throw errnoText(errno);
        fd.reset(next.release());
        dirPath = join(dirPath, name);
    }
}

// Removes this user's temporaries of the target name left by processes that
// no longer run. Others' files, links and folders are never touched.
void removeStalePartials(int dirFd, const QByteArray &name)
{
    Fd readable(::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (readable.get() < 0)
        return; // a folder we may write but not list: nothing to clean
    DIR *d = ::fdopendir(readable.get());
    if (!d)
        return;
    readable.release();
    const QByteArray prefix = '.' + name + '.';
    // Earlier versions staged a workbook in a staging file of the staging
    // file: "..NAME.PID.X.orvex-partial.PID.Y.orvex-partial".
    const QByteArray nested = '.' + prefix;
    QByteArrayList stale;
    while (const dirent *e = ::readdir(d)) {
        const QByteArray entry(e->d_name);
        if ((!entry.startsWith(prefix) && !entry.startsWith(nested)) || !entry.endsWith(kPartialSuffix))
            continue;
        bool ok = false;
        const int from = entry.startsWith(nested) ? nested.size() : prefix.size();
        const qint64 pid = entry.mid(from).split('.').value(0).toLongLong(&ok);
        if (!ok || pid <= 0 || (::kill(pid_t(pid), 0) == 0 || errno != ESRCH))
            continue;
        struct stat st {};
        if (::fstatat(dirFd, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
            && st.st_uid == ::geteuid())
            stale << entry;
    }
    ::closedir(d);
    for (const QByteArray &entry : stale)
        ::unlinkat(dirFd, entry.constData(), 0);
}

// A descriptor as a device: buffered writes, errors as the system names them,
// and a full non-blocking pipe waited on in slices so a stop is heard.
class FdDevice : public QIODevice {
public:
    FdDevice(int fd, std::function<bool()> stop) : m_fd(fd), m_stop(std::move(stop))
    {
        QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    ~FdDevice() override { QIODevice::close(); }
    bool isSequential() const override { return true; }
    bool stopped() const { return m_stopped; }
    // Writes out what is buffered; false with errorString set on failure.
    bool drain()
    {
        qint64 done = 0;
        while (done < m_buf.size()) {
            const ssize_t n = ::write(m_fd, m_buf.constData() + done, size_t(m_buf.size() - done));
            if (n > 0) {
                done += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (m_stop && m_stop()) {
                    m_stopped = true;
                    setErrorString(QStringLiteral("stopped"));
                    return false;
                }
                pollfd p{m_fd, POLLOUT, 0};
                ::poll(&p, 1, 200);
                continue;
            }
            setErrorString(errnoText(n < 0 ? errno : EIO));
            return false;
        }
        m_buf.clear();
        return true;
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override
    {
        m_buf.append(data, len);
        if (m_buf.size() >= (1 << 16) && !drain())
            return -1;
        return len;
    }

private:
    int m_fd;
    std::function<bool()> m_stop;
    QByteArray m_buf;
    bool m_stopped = false;
};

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
    const int fd = descriptorOf(path);
    if (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            throw Exception(cannotWrite(path, errnoText(errno)));
        m_kind = Kind::Stream;
        m_target = path;
        m_streamFd = fd;
        m_name = QFile::encodeName(QFileInfo(path).fileName());
        m_dev = st.st_dev;
        m_ino = st.st_ino;
        return;
    }
    Place place;
    try {
        walk(QFile::encodeName(path), place);
    } catch (const QString &reason) {
        throw Exception(cannotWrite(path, reason));
    }
    m_target = QFile::decodeName(place.dirPath.endsWith('/') ? place.dirPath + place.name
                                                             : place.dirPath + '/' + place.name);
    m_name = place.name;
    const struct stat &st = place.st;
    // What the user could not open for writing is refused before any work,
    // also where a rename would get past it (a folder everybody may write).
    auto refuseUnwritable = [&](const char *name) {
        if (::faccessat(place.dir.get(), name, W_OK, AT_EACCESS) != 0)
            throw Exception(cannotWrite(path, errnoText(errno)));
    };
    if (place.exists) {
        if (S_ISDIR(st.st_mode))
            throw Exception(cannotWrite(path, QStringLiteral("it is a folder")));
        m_dev = st.st_dev;
        m_ino = st.st_ino;
        if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
            refuseUnwritable(place.name.constData());
            m_kind = Kind::Stream;
            m_dirFd = place.dir.release();
            return;
        }
        if (!S_ISREG(st.st_mode))
            throw Exception(cannotWrite(path, QStringLiteral("it is neither a file, a character device nor a pipe")));
        // A file without any write permission is kept, even from root.
        if ((st.st_mode & 0222) == 0)
            throw Exception(cannotWrite(path, QStringLiteral("the file is read-only")));
        refuseUnwritable(place.name.constData());
        refuseUnwritable(".");
        m_kind = Kind::RegularFile;
        // Never a setuid, setgid or sticky bit; another user's file does not
        // hand its group and others write access to ours.
        m_newMode = st.st_mode & (st.st_uid == ::geteuid() ? 0777 : 0755);
    } else {
        refuseUnwritable(".");
        struct stat dir {};
        if (::fstat(place.dir.get(), &dir) != 0)
            throw Exception(cannotWrite(path, errnoText(errno)));
        m_dev = dir.st_dev;
        m_ino = dir.st_ino;
        m_kind = Kind::NewFile;
        m_newMode &= 0777 & ~currentUmask();
    }
    m_dirFd = place.dir.release();
}

SafeFile::~SafeFile()
{
    if (!m_done)
        discard();
    if (m_dirFd >= 0)
        ::close(m_dirFd);
}

bool SafeFile::sameTarget(const SafeFile &other) const
{
    const bool newFile = m_kind == Kind::NewFile, otherNew = other.m_kind == Kind::NewFile;
    return m_dev == other.m_dev && m_ino == other.m_ino && newFile == otherNew
           && (!newFile || m_name == other.m_name);
}

void SafeFile::makeTemporary(int dirFd)
{
    m_tmpDirFd = dirFd; // closed by discard when it is not the target's folder
    removeStalePartials(dirFd, m_name);
    // Kept within a file name's length whatever the target's.
    const QByteArray stem = '.' + m_name.left(160) + '.' + QByteArray::number(qint64(::getpid())) + '.';
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    auto *rng = QRandomGenerator::system();
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = stem;
        for (int i = 0; i < 16; ++i)
            name += alphabet[rng->bounded(int(sizeof alphabet - 1))];
        name += kPartialSuffix;
        const int fd = ::openat(dirFd, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            m_tmpFd = fd;
            m_tmpName = name;
            m_done = false;
            return;
        }
        if (errno != EEXIST)
            fail(errnoText(errno));
    }
    fail(errnoText(EEXIST));
}

// The device or pipe, open for writing. A pipe without a reader is waited for
// in slices, so a stop ends the wait.
int SafeFile::openStream()
{
    if (m_streamFd >= 0) {
        const int fd = ::fcntl(m_streamFd, F_DUPFD_CLOEXEC, 0);
        if (fd < 0)
            fail(errnoText(errno));
        return fd;
    }
    for (;;) {
        const int fd = ::openat(m_dirFd, m_name.constData(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0) {
            struct stat st {};
            if (::fstat(fd, &st) != 0 || st.st_dev != m_dev || st.st_ino != m_ino) {
                ::close(fd);
                fail(QStringLiteral("it was replaced while the report ran"));
            }
            return fd;
        }
        if (errno != ENXIO && errno != EINTR)
            fail(errnoText(errno));
        if (m_stop && m_stop()) {
            discard();
            Abort();
        }
        ::usleep(100 * 1000);
    }
}

QIODevice &SafeFile::open()
{
    if (m_device)
        return *m_device;
    if (m_kind == Kind::Stream) {
        m_done = false;
        m_tmpFd = openStream();
        m_device = std::make_unique<FdDevice>(m_tmpFd, m_stop);
        return *m_device;
    }
    if (m_tmpName.isEmpty())
        makeTemporary(m_dirFd);
    m_device = std::make_unique<FdDevice>(m_tmpFd, m_stop);
    return *m_device;
}

QString SafeFile::stagingPath()
{
    if (m_tmpName.isEmpty()) {
        if (m_kind == Kind::Stream) {
            const int dir = ::open(QFile::encodeName(QDir::tempPath()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (dir < 0)
                fail(errnoText(errno));
            makeTemporary(dir);
        } else {
            makeTemporary(m_dirFd);
        }
    }
    // The writer opens the very file made here, whatever happens to its name.
    const QString self = QStringLiteral("/proc/self/fd/%1").arg(m_tmpFd);
    if (QFileInfo::exists(self))
        return self;
    const QString dir = m_kind == Kind::Stream ? QDir::tempPath() : QFileInfo(m_target).path();
    return QDir(dir).filePath(QFile::decodeName(m_tmpName));
}

void SafeFile::commit()
{
    if (m_done)
        throw Exception(cannotWrite(m_shown, QStringLiteral("nothing was written")));
    auto *device = static_cast<FdDevice *>(m_device.get());
    if (device && !device->drain()) {
        if (device->stopped()) {
            discard();
            Abort();
        }
        fail(device->errorString());
    }
    if (m_tmpName.isEmpty()) { // straight to a device or pipe
        m_device.reset();
        ::close(std::exchange(m_tmpFd, -1));
        m_done = true;
        return;
    }
    if (m_kind == Kind::Stream) {
        // A writer that takes a file name wrote the temporary; the device gets a copy.
        Fd out(openStream());
        FdDevice to(out.get(), m_stop);
        QFile from;
        if (!from.open(m_tmpFd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle) || !from.seek(0))
            fail(from.errorString());
        char buf[1 << 16];
        for (qint64 n; (n = from.read(buf, sizeof buf)) != 0;) {
            if (n < 0)
                fail(from.errorString());
            if (to.write(buf, n) != n)
                break;
        }
        if (!to.drain()) {
            if (to.stopped()) {
                discard();
                Abort();
            }
            fail(to.errorString());
        }
        discard();
        return;
    }
    if (::fsync(m_tmpFd) != 0)
        fail(errnoText(errno));
    if (::fchmod(m_tmpFd, m_newMode) != 0)
        fail(errnoText(errno));
    // The name still leads to the file made here (a folder others may write
    // lets them rename it).
    struct stat mine {}, named {};
    if (::fstat(m_tmpFd, &mine) != 0 || ::fstatat(m_dirFd, m_tmpName.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0
        || mine.st_dev != named.st_dev || mine.st_ino != named.st_ino)
        fail(QStringLiteral("its temporary file was replaced by another"));
    if (::renameat(m_dirFd, m_tmpName.constData(), m_dirFd, m_name.constData()) != 0)
        fail(errnoText(errno));
    m_tmpName.clear();
    m_device.reset();
    ::close(std::exchange(m_tmpFd, -1));
    m_done = true;
}

void SafeFile::discard()
{
    m_device.reset();
    if (m_tmpFd >= 0)
        ::close(std::exchange(m_tmpFd, -1));
    if (!m_tmpName.isEmpty()) {
        ::unlinkat(m_tmpDirFd, m_tmpName.constData(), 0);
        m_tmpName.clear();
    }
    if (m_tmpDirFd >= 0 && m_tmpDirFd != m_dirFd)
        ::close(m_tmpDirFd);
    m_tmpDirFd = -1;
    m_done = true;
}

void SafeFile::fail(const QString &reason)
{
    discard();
    throw Exception(cannotWrite(m_shown, reason));
}

} // namespace platform
