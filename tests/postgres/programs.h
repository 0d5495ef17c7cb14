#pragma once
// Running the built programs against a server from a test: the cluster's
// password goes the way libpq takes it (PGPASSWORD), never on a command line.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace pgtest {

struct Outcome {
    int code = -1; // -1: no normal exit
    QString out, err;
};

inline QString estoqueProgram() { return QStringLiteral(ORVEX_BINARY_DIR "/tools/estoque/orvex-estoque"); }
inline QString hostdbProgram() { return QStringLiteral(ORVEX_BINARY_DIR "/hostdb/orvex-hostdb"); }

inline void prepare(QProcess &p, const QString &password)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("PGPASSWORD"), password);
    p.setProcessEnvironment(env);
}

inline Outcome finish(QProcess &p)
{
    if (!p.waitForFinished(300000))
        p.kill();
    p.waitForFinished();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

inline Outcome runProgram(const QString &program, const QStringList &args, const QString &password)
{
    QProcess p;
    prepare(p, password);
    p.start(program, args);
    return finish(p);
}

} // namespace pgtest
