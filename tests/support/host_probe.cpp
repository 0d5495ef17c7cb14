// A stand-in for the module that orvex-host's tests load in its place: it
// records what the host hands it, one line each, in the file named by
// ORVEX_PROBE_OUT, and throws from the export named by ORVEX_PROBE_THROW.
#include "db/connection.h"
#include "module/exports.h"
#include "platform/exceptions.h"
#include <QFile>

namespace {

void record(const QString &line)
{
    QFile f(qEnvironmentVariable("ORVEX_PROBE_OUT"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write((line + QLatin1Char('\n')).toUtf8());
}

void failIfAsked(const char *name)
{
    if (qEnvironmentVariable("ORVEX_PROBE_THROW") == QLatin1String(name))
        throw platform::Exception(QStringLiteral("probe: %1 failed").arg(QLatin1String(name)));
}

QString scalar(db::Connection &c, const QString &sql)
{
    auto cursor = c.execute(sql, {});
    return cursor->next() ? cursor->value(0).asString() : QStringLiteral("<no row>");
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) void ORVEX_EXPORT_CC DBSync(void *, void *handle, void *)
{
    auto &c = *static_cast<db::Connection *>(handle);
    auto rows = c.execute(QStringLiteral("SELECT NAME, C_VALUE, N_VALUE FROM ORVEX.ORVEX_SESSION ORDER BY N_VALUE"), {});
    while (rows->next())
        record(QStringLiteral("session: %1=%2 (%3)")
                   .arg(rows->value(0).asString(), rows->value(1).asString(), rows->value(2).asString()));
    record(QStringLiteral("company: ") + scalar(c, QStringLiteral("SELECT ORVEX.PKG_ORVEX.GET_EMPRESA FROM DUAL")));
    record(QStringLiteral("role: ")
           + scalar(c, QStringLiteral("SELECT COUNT(*) FROM SESSION_ROLES WHERE ROLE = 'ORVEX_USER'")));
    record(QStringLiteral("date format: ")
           + scalar(c, QStringLiteral("SELECT VALUE FROM NLS_SESSION_PARAMETERS WHERE PARAMETER = 'NLS_DATE_FORMAT'")));
    record(QStringLiteral("user: ") + scalar(c, QStringLiteral("SELECT USER FROM DUAL")));
    failIfAsked("DBSync");
}

__attribute__((visibility("default"))) void ORVEX_EXPORT_CC Ex_F_RProdutoEstoque(void *, unsigned char modal)
{
    record(QStringLiteral("Ex_F_RProdutoEstoque: modal=%1").arg(modal));
    failIfAsked("Ex_F_RProdutoEstoque");
}

__attribute__((visibility("default"))) void ORVEX_EXPORT_CC LibExit()
{
    record(QStringLiteral("LibExit"));
    failIfAsked("LibExit");
}
}
