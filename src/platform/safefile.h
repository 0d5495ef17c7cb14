#pragma once
// The one writer of files for the whole system: a file is written whole or not
// at all, and a folder other users can write is no way into anything else.
//
// A regular file (or a path that does not exist yet) is written to a temporary
// file beside it, synced and renamed over it at commit; a failure or a missing
// commit removes the temporary and leaves the earlier file untouched. A
// character device, a pipe or /dev/stdout is written straight (a rename would
// replace the device with a regular file). Any other target (a directory, a
// block device, a socket) is refused before anything is written, and so is a
// target the user could not write or whose folder the user cannot write.
//
// The path is walked one name at a time from an open folder: a symbolic link
// is followed only as the kernel's protected_symlinks rule would, extended to
// every folder others may write (group or world): only a link owned by the
// running user or by the folder's owner. The replaced file's permission bits
// are kept, without setuid, setgid and sticky bits, and without group and
// others' write bits when the file was another user's.
//
// Temporary files are created exclusively under unpredictable names,
// ".NAME.PID.RANDOM.orvex-partial"; one left by a killed process of the same
// user is removed by the next write of the same target, other users' never.
#include <QFile>
#include <QString>
#include <functional>
#include <memory>
#include <sys/types.h>

namespace platform {

class SafeFile {
public:
    enum class Kind { NewFile, RegularFile, Stream };

    // Checks the target; throws platform::Exception naming it when it cannot
    // be written. newFileMode applies to a file that does not exist yet
    // (less what the umask takes).
    explicit SafeFile(const QString &path, mode_t newFileMode = 0666);
    ~SafeFile(); // discards an uncommitted write
    SafeFile(const SafeFile &) = delete;
    SafeFile &operator=(const SafeFile &) = delete;

    Kind kind() const { return m_kind; }
    const QString &target() const { return m_target; } // links resolved
    const QString &shownName() const { return m_shown; } // as the caller named it
    // True when both write the same file, device or pipe, however named.
    bool sameTarget(const SafeFile &other) const;

    // Asked while a pipe waits for its reader or a write waits on a full
    // pipe: true ends the write with platform::EAbort.
    void setStop(std::function<bool()> stop) { m_stop = std::move(stop); }
    bool stopped() const { return m_stop && m_stop(); }

    // For writers that take a device: what to write to. Throws on failure.
    QIODevice &open();
    // For writers that take a file name (they create or truncate it
    // themselves): a name for the temporary file this object made and holds
    // open; commit moves it to the target.
    QString stagingPath();

    // Makes the written data the target's content; throws on failure (the
    // write is then discarded).
    void commit();
    // Drops what was written; the target stays as it was.
    void discard();

    // The text of the exceptions thrown here, for callers' own checks.
    static QString cannotWrite(const QString &path, const QString &reason);

private:
    void makeTemporary(int dirFd);
    int openStream();
    [[noreturn]] void fail(const QString &reason);

    QString m_target;   // symbolic links resolved
    QString m_shown;    // as the caller named it
    Kind m_kind = Kind::NewFile;
    mode_t m_newMode;
    int m_dirFd = -1;       // the target's folder (O_PATH); -1 for a stream
    QByteArray m_name;      // the target's name in it
    int m_streamFd = -1;    // a descriptor the process had (/dev/stdout): dup'ed
    dev_t m_dev = 0;        // identity: the file's, or the folder's for a new file
    ino_t m_ino = 0;
    int m_tmpDirFd = -1;    // the temporary's folder (m_dirFd, or the temp folder for a stream)
    int m_tmpFd = -1;
    QByteArray m_tmpName;   // empty for a straight write
    std::unique_ptr<QIODevice> m_device;
    std::function<bool()> m_stop;
    bool m_done = false;
};

} // namespace platform
