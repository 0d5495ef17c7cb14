// The module's own statements beside the report's: the data utilities, the
// session set-up of its data module, the error wordings, the accounting
// inconsistencies and a lookup dialog's wrapping of its SELECT, run on an
// embedded host database and on a server host database made with the same
// demo data; each gives the same on both.
#include "cluster.h"

#include "data/datamodule.h"
#include "data/utilities.h"
#include "db/database.h"
#include "db/query.h"
#include "errors/inconsistencia.h"
#include "errors/messages.h"
#include "hostdb/hostdb.h"
#include "hostdb/testing.h"

#include <QTemporaryDir>
#include <cmath>
#include <functional>

namespace {

const char kRolePassword[] = "R0LEPASSW0RD7";

// Runs a statement through the engine's query (as the module does) and gives
// its rows as "a|b" lines.
QStringList queryRows(const QStringList &sql, const QList<QPair<QString, db::Value>> &params = {})
{
    db::Query q;
    q.setSql(sql);
    for (const auto &[name, value] : params)
        q.paramByName(name).setValue(value);
    q.open();
    QStringList out;
    for (; !q.eof(); q.next()) {
        QStringList cells;
        for (int i = 0; i < q.fieldCount(); ++i)
            cells << (q.fields(i).isNull() ? QStringLiteral("-") : q.fields(i).displayText());
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

void exec(const QString &sql, const QList<QPair<QString, db::Value>> &params = {})
{
    db::Query q;
    q.setSql({sql});
    for (const auto &[name, value] : params)
        q.paramByName(name).setValue(value);
    q.execSQL();
}

QString failure(const std::function<void()> &f)
{
    try {
        f();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what()).section(QLatin1Char('\n'), 0, 0);
    }
    return QStringLiteral("no error");
}

// What the module's statements give on the connection, one line each.
QStringList probe(db::Connection &c)
{
    db::Database database(QStringLiteral("Data_Base"));
    database.setHandle(&c);
    QStringList out;
    const auto note = [&out](const char *what, const QString &v) { out << QString::fromLatin1(what) + QStringLiteral(": ") + v; };

    note("wrong role password", failure([] { exec(data::roleStatement(QStringLiteral("nope"))); }));
    note("role", failure([] { exec(data::roleStatement(QString::fromLatin1(kRolePassword))); }));
    note("roles", queryRows({QStringLiteral("select role from session_roles")}).join(QLatin1Char(',')));
    exec(QStringLiteral("BEGIN ORVEX.SET_NLS_PARAMETERS; END;"));
    exec(QStringLiteral("BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(:empresa); END;"), {{QStringLiteral("empresa"), db::Value::fromFloat(2)}});
    note("current company", data::EmpresaAtual().asString());
    for (double e : {0.0, 1.0, 12.0, 99.0})
        note("company name", data::NomeEmpresa(e));
    const auto logo = data::LogotipoEmpresa();
    note("logo", logo ? QStringLiteral("%1x%2").arg(logo->width()).arg(logo->height()) : QStringLiteral("none"));
    note("line 50", data::BuscaCampo(QStringLiteral("ORVEX_VEN.LINHA"), QStringLiteral("DESCRICAO"),
                                     QStringLiteral("CODIGO_LINHA"), QString(), QStringLiteral("50")).asString());
    note("no line", data::BuscaCampo(QStringLiteral("ORVEX_VEN.LINHA"), QStringLiteral("DESCRICAO"),
                                     QStringLiteral("CODIGO_LINHA"), QString(), QStringLiteral("51")).isNull()
                        ? QStringLiteral("null") : QStringLiteral("a row"));
    const QString product = queryRows({QStringLiteral("select min(codigo_produto) from orvex_ven.produto")}).value(0);
    note("product", data::BuscaCampo(QStringLiteral("ORVEX_VEN.PRODUTO"), QStringLiteral("DESCRICAO"),
                                     QStringLiteral("CODIGO_PRODUTO"), QStringLiteral("SEQUENCIAL_LINHA > 0"), product)
                        .asString());
    const double now = platform::Now();
    note("server clock within a minute", std::abs(data::DataHoraServidor() - now) < 1.0 / 1440 ? QStringLiteral("yes") : QStringLiteral("no"));

    // The host's session rows: read in order, then gone.
    int order = 1;
    for (const char *row : {"LANGUAGE=2", "DEFAULT COMPANY=2"}) {
        const QString text = QString::fromLatin1(row);
        exec(QStringLiteral("INSERT INTO ORVEX.ORVEX_SESSION (NAME, C_VALUE, N_VALUE) VALUES (:n, :c, :o)"),
             {{QStringLiteral("n"), db::Value::fromString(QStringLiteral("*BDE*") + text.section(QLatin1Char('='), 0, 0))},
              {QStringLiteral("c"), db::Value::fromString(text.section(QLatin1Char('='), 1))},
              {QStringLiteral("o"), db::Value::fromInteger(order++)}});
    }
    note("session parameters", data::ParametrosSessaoBDE().replace(QStringLiteral("\r\n"), QStringLiteral(";")));
    note("session parameters again", data::ParametrosSessaoBDE());

    // The error dialog's wordings, by code and by contained text.
    for (const char *raw : {"ORA-00001: unique constraint (ORVEX.PK) violated", "ORA-12899: value too large",
                            "ORA-01722: invalid number"})
        note("wording", errors::lookupMessage(QString::fromLatin1(raw)));
    // The accounting inconsistencies: recorded from the pending ones, listed, cleared.
    note("record", failure([] { errors::runStatement(errors::recordInconsistenciesSql()); }));
    note("inconsistencies", QString::number(queryRows(errors::inconsistencySql()).size()));
    note("inconsistency", queryRows(errors::inconsistencySql()).value(0));
    note("clear", failure([] { errors::runStatement(errors::clearInconsistenciesSql()); }));
    note("inconsistencies after", QString::number(queryRows(errors::inconsistencySql()).size()));

    // A lookup dialog's SELECT wrapped with its search and order.
    note("lookup", queryRows({QStringLiteral("SELECT * FROM ("),
                              QStringLiteral("select codigo_linha \"Código\", descricao \"Descrição\" from orvex_ven.linha"),
                              QStringLiteral(")"), QStringLiteral("WHERE UPPER(\"Descrição\") LIKE :p"),
                              QStringLiteral("ORDER BY 2")},
                             {{QStringLiteral("p"), db::Value::fromString(QStringLiteral("%CORTES%"))}})
                       .join(QLatin1Char(';')));
    return out;
}

class ModuleStatements : public pgtest::PgDatabaseTest {};

TEST_F(ModuleStatements, GiveTheSameOnBothBackends)
{
    hostdb::registerStoredCode();
    hostdb::Options opts;
    opts.labels = 300;
    opts.seed = 5;
    opts.rolePassword = QString::fromLatin1(kRolePassword);
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("hostdb"));
    hostdb::createDatabase(dir, opts);
    hostdb::createOnServer(serverParams(), opts);

    auto embedded = db::connect(QStringLiteral("ORACLE"), hostdb::connectionParams(dir, QStringLiteral("orvex_test")));
    auto server = db::connect(QStringLiteral("ORACLE"), serverParams());
    const QStringList local = probe(*embedded), remote = probe(*server);
    EXPECT_EQ(remote.join(QLatin1Char('\n')).toStdString(), local.join(QLatin1Char('\n')).toStdString());
    // Not every line is empty or an error: the probe read something.
    EXPECT_TRUE(remote.contains(QStringLiteral("current company: 2")));
    EXPECT_TRUE(remote.contains(QStringLiteral("role: no error")));
    EXPECT_FALSE(remote.contains(QStringLiteral("inconsistencies: 0")));
    EXPECT_TRUE(remote.contains(QStringLiteral("session parameters: LANGUAGE=2;DEFAULT COMPANY=2;")))
        << remote.join(QLatin1Char('\n')).toStdString();
}

} // namespace
