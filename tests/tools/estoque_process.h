#pragma once
// The built orvex-estoque run as a script runs it: its exit code and what it
// said on standard error.
#include <QProcess>
#include <QString>
#include <QList>
#include <QStringList>
#include <utility>

namespace estoque_test {

struct Outcome {
    int code = -1; // -1: it did not exit normally
    QString err;
};

// env: variables to set, or to unset where the value is empty.
inline Outcome estoque(const QStringList &args, const QList<std::pair<QString, QString>> &envChanges = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const auto &[name, value] : envChanges) {
        if (value.isEmpty())
            env.remove(name);
        else
            env.insert(name, value);
    }
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ORVEX_BINARY_DIR "/tools/estoque/orvex-estoque"), args);
    p.waitForFinished(180000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}

} // namespace estoque_test
