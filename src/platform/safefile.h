#pragma once
// The one writer of files for the whole system: a file is written whole or not
// at all.
//
// A regular file (or a path that does not exist yet) is written to a temporary
// file beside it, synced and renamed over it at commit; a failure or a missing
// commit removes the temporary and leaves the earlier file untouched. A
// character device, a pipe or /dev/stdout is written straight (a rename would
// replace the device with a regular file). Any other target (a directory, a
// block device, a socket) is refused before anything is written.
//
// Temporary files are named ".NAME.PID.XXXXXX.orvex-partial"; one left by a
// killed process is removed by the next write of the same target.
#include <QFile>
#include <QString>
#include <memory>
#include <sys/types.h>

namespace platform {

class SafeFile {
public:
    enum class Kind { NewFile, RegularFile, Stream };

    // Checks the target; throws platform::Exception naming it when it cannot
    // be written. newFileMode applies to a file that does not exist yet
    // (less what the umask takes); an existing file keeps its mode.
    explicit SafeFile(const QString &path, mode_t newFileMode = 0666);
    ~SafeFile(); // discards an uncommitted write
    SafeFile(const SafeFile &) = delete;
    SafeFile &operator=(const SafeFile &) = delete;

    Kind kind() const { return m_kind; }
    const QString &target() const { return m_target; }

    // For writers that take a device: what to write to. Throws on failure.
    QIODevice &open();
    // For writers that take a file name (they create or truncate it
    // themselves): a temporary file to write; commit moves it to the target.
    QString stagingPath();

    // Makes the written data the target's content; throws on failure (the
    // write is then discarded).
    void commit();
    // Drops what was written; the target stays as it was.
    void discard();

    // The text of the exceptions thrown here, for callers' own checks.
    static QString cannotWrite(const QString &path, const QString &reason);

private:
    QString makeTemporary(const QString &dir);
    [[noreturn]] void fail(const QString &reason);

    QString m_target;   // symbolic links resolved
    QString m_shown;    // as the caller named it
    Kind m_kind = Kind::NewFile;
    mode_t m_newMode;
    std::unique_ptr<QFile> m_file;
    QString m_temporary; // empty for a straight write
    bool m_done = false;
};

} // namespace platform
