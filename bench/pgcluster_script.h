#pragma once
// The benchmarks' private PostgreSQL cluster: tests/support/pgcluster.sh run
// from the source tree (the including target defines ORVEX_SOURCE_DIR).
#include <QProcess>
#include <QStringList>

namespace bench {

// pgcluster.sh CMD DIR [MORE...]; true when it ran and succeeded within 3 minutes.
inline bool script(const QString &cmd, const QString &dir, const QStringList &more = {})
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(ORVEX_SOURCE_DIR "/tests/support/pgcluster.sh"), QStringList{cmd, dir} + more);
    return p.waitForFinished(180000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace bench
