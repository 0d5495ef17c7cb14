// orvex-estoque as a script runs it: exit codes, messages and the PDF.
#include "estoque_process.h"
#include "hostdb/hostdb.h"
#include "hostdb/testing.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using estoque_test::estoque;
using estoque_test::Outcome;

QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(OrvexEstoque, BadArgumentsExitWithTwoAndWriteNothing)
{
    hostdb::TempHostDb host(200);
    const QString pdf = host.dir() + QStringLiteral("/out.pdf");
    struct Case { QStringList args; const char *message; };
    const Case cases[] = {
        {{"--db", host.dir(), "--empresa", "99", "--pdf", pdf}, "unknown company 99"},
        {{"--db", host.dir(), "--empresa", "1", "--de", "31/02/2026", "--pdf", pdf}, "'31/02/2026' is not a date"},
        {{"--db", host.dir(), "--empresa", "1", "--linha", "abc", "--pdf", pdf}, "'abc' is not a number"},
        {{"--db", host.dir(), "--empresa", "x", "--pdf", pdf}, "is not a company code"},
        {{"--db", host.dir(), "--empresa", "1"}, "required"},
        {{"--db", host.dir() + "/missing", "--empresa", "1", "--pdf", pdf}, "no host database"},
        {{"--bogus"}, "unknown argument"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const Outcome r = estoque(c.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(pdf));
    }
}

TEST(OrvexEstoque, WritesBothLayoutsAndWarnsOfUnknownCodes)
{
    hostdb::TempHostDb host(300);
    const QString pdf = host.dir() + QStringLiteral("/a.pdf");
    Outcome r = estoque({"--db", host.dir(), "--empresa", "1", "--de", "01/01/2000", "--ate", "31/12/2099", "--pdf", pdf});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Relação de Etiquetas Disponíveis por Data Produção (Analítico)")));
    EXPECT_TRUE(text.contains(QStringLiteral("<Todas>")));
    EXPECT_TRUE(text.contains(QStringLiteral("01/01/2000 à 31/12/2099")));
    EXPECT_TRUE(text.contains(QStringLiteral("Total Geral")));

    const QString spdf = host.dir() + QStringLiteral("/s.pdf");
    r = estoque({"--db", host.dir(), "--empresa", "1", "--sintetico", "--produto", "987654", "--linha", "77", "--pdf", spdf});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Código Produto Inválido !")));
    EXPECT_TRUE(r.err.contains(QStringLiteral("Linha Inválida !")));
    text = pdfText(spdf);
    EXPECT_TRUE(text.contains(QStringLiteral("(Sintético)")));
    EXPECT_FALSE(text.contains(QStringLiteral("Total Produto"))); // no rows
    // Nothing but the PDFs is left behind: written through a temporary file.
    const QStringList pdfs = QDir(host.dir()).entryList({QStringLiteral("*.pdf*")}, QDir::Files);
    EXPECT_EQ(pdfs, (QStringList{QStringLiteral("a.pdf"), QStringLiteral("s.pdf")}));
}

// The report is Portuguese: on a desktop that names no regional settings a
// box of a little over sixteen kilograms reads "16,102", never "16.102"; a
// real regional setting still has its own way.
TEST(OrvexEstoque, NumbersFollowThePortugueseReportWhereTheDesktopNamesNoRegion)
{
    hostdb::TempHostDb host(200);
    const QString pdf = host.dir() + QStringLiteral("/out.pdf");
    const QStringList localeVars{"LC_ALL", "LC_NUMERIC", "LC_TIME", "LANG"};
    const struct Case {
        QList<std::pair<QString, QString>> env; // over a desktop with none of them set
        QChar thousands, decimal, date;
    } cases[] = {
        {{}, '.', ',', '/'},
        {{{"LC_ALL", "C"}}, '.', ',', '/'},
        {{{"LANG", "POSIX"}}, '.', ',', '/'},
        {{{"LANG", "C.UTF-8"}}, '.', ',', '/'},
        {{{"LC_ALL", "en_US.UTF-8"}}, ',', '.', '/'},
        {{{"LANG", "de_DE.UTF-8"}}, '.', ',', '.'},
    };
    for (const Case &c : cases) {
        QStringList shown;
        QList<std::pair<QString, QString>> env;
        for (const QString &v : localeVars)
            env.append({v, QString()});
        for (const auto &[name, value] : c.env) {
            env.append({name, value});
            shown << name + QLatin1Char('=') + value;
        }
        SCOPED_TRACE(shown.isEmpty() ? std::string("no locale variables") : shown.join(' ').toStdString());
        const Outcome r = estoque({"--db", host.dir(), "--empresa", "1", "--de", "01/01/2000", "--ate", "31/12/2099",
                                   "--pdf", pdf}, env);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QString text = pdfText(pdf);
        const QString t = QRegularExpression::escape(QString(c.thousands));
        const QString d = QRegularExpression::escape(QString(c.decimal));
        // A label of one box with its weight, and the grand total over a tonne.
        const QString s = QRegularExpression::escape(QString(c.date));
        const QRegularExpression label(
            QStringLiteral(R"(\n\s*\d+\s+\d+\s+1\s+\d{1,2}%1\d{3}\s+\d+\s+\d\d%2\d\d%2\d{4})").arg(d, s));
        const QRegularExpression total(QStringLiteral(R"(Total Geral\s+\d+\s+\d{1,3}(%1\d{3})+%2\d{3}\s)").arg(t, d));
        EXPECT_TRUE(label.match(text).hasMatch()) << text.left(1500).toStdString();
        EXPECT_TRUE(total.match(text).hasMatch()) << text.right(600).toStdString();
        QFile::remove(pdf);
    }
}

TEST(OrvexEstoque, CodesAndCompaniesTheUserMayNotAskFor)
{
    hostdb::TempHostDb host(200);
    const QString pdf = host.dir() + QStringLiteral("/out.pdf");
    struct Case { QStringList args; int code; const char *message; };
    const Case cases[] = {
        {{"--produto", "$7FFFFFFFFFFFFFFF"}, 2, "'$7FFFFFFFFFFFFFFF' is not a product code"},
        {{"--produto", "$10"}, 2, "is not a product code"},
        {{"--produto", "-5"}, 2, "is not a product code"},
        {{"--produto", "12345678901234567890"}, 2, "is not a product code"},
        {{"--empresa", "4294967296"}, 2, "unknown company 4294967296"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        QStringList args{"--db", host.dir(), "--pdf", pdf};
        if (!c.args.contains(QStringLiteral("--empresa")))
            args << "--empresa" << "1";
        const Outcome r = estoque(args + c.args);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_EQ(QFile::exists(pdf), c.code == 0);
        QFile::remove(pdf);
    }
}

// A host database directory has no logins: --user names the report's user,
// the company grants follow the system account running the program.
TEST(OrvexEstoque, CompanyGrantsOfADirectoryFollowTheSystemAccountNotUser)
{
    hostdb::TempHostDb host(200);
    // Readable by nobody: whoever may read the files reads everything.
    for (const QString &d : {QFileInfo(host.dir()).path(), host.dir()})
        ::chmod(QFile::encodeName(d).constData(), 0755);
    for (const QString &s : hostdb::schemaNames())
        ::chmod(QFile::encodeName(hostdb::schemaFile(host.dir(), s)).constData(), 0644);
    QTemporaryDir out(QDir::tempPath() + QStringLiteral("/cells-XXXXXX"));
    ::chmod(QFile::encodeName(out.path()).constData(), 0777);
    const QString pdf = out.filePath(QStringLiteral("out.pdf"));
    const QString account = hostdb::systemAccount();
    const QString refused = QStringLiteral("the system account %1 may not see company 4").arg(account);
    const bool root = ::geteuid() == 0 && !QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty();
    // The demo data grants company 4 to ORVEX$ADMIN alone, the others to PUBLIC.
    struct Case {
        const char *what;
        QString grantee; // granted company 4 before the run
        bool asNobody;   // run as nobody with USER=orvex$admin in the environment
        QStringList args;
        int code;
        QString message;
        const char *footer; // the user the report shows
    };
    const Case cases[] = {
        {"the granted name typed", {}, false, {"--empresa", "4", "--user", "orvex$admin"}, 2, refused, nullptr},
        {"another name", {}, false, {"--empresa", "4", "--user", "ana"}, 2, refused, nullptr},
        {"a company granted to PUBLIC", {}, false, {"--empresa", "2", "--user", "ana"}, 0, {}, "ANA"},
        {"the account granted", account, false, {"--empresa", "4", "--user", "ana"}, 0, {}, "ANA"},
        {"nobody naming the granted user twice", {}, true, {"--empresa", "4", "--user", "orvex$admin"}, 2,
         QStringLiteral("the system account NOBODY may not see company 4"), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asNobody && !root)
            continue;
        if (!c.grantee.isEmpty())
            host.exec(QStringLiteral("insert into orvex.usuario_empresa (usuario, codigo_empresa) values (?1, 4)"),
                      {db::Value::fromString(c.grantee)});
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("USER"), QStringLiteral("orvex$admin"));
        p.setProcessEnvironment(env);
        const QStringList args = QStringList{"--db", host.dir(), "--pdf", pdf} + c.args;
        if (c.asNobody)
            p.start(QStringLiteral("setpriv"), QStringList{"--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                                           QStringLiteral(ORVEX_BINARY_DIR "/tools/estoque/orvex-estoque")}
                                                   + args);
        else
            p.start(QStringLiteral(ORVEX_BINARY_DIR "/tools/estoque/orvex-estoque"), args);
        p.waitForFinished(120000);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), c.code) << err.toStdString();
        EXPECT_TRUE(err.contains(c.message)) << err.toStdString();
        EXPECT_EQ(QFile::exists(pdf), c.code == 0);
        if (c.footer)
            EXPECT_TRUE(pdfText(pdf).contains(QString::fromUtf8(c.footer)));
        QFile::remove(pdf);
    }
}

TEST(OrvexEstoque, WithoutRowsTheHeaderStillSaysWhatWasAskedFor)
{
    hostdb::TempHostDb host(200);
    // The first product and its line, by code and by internal key.
    auto conn = host.connect();
    auto cur = conn->execute(QStringLiteral("select p.codigo_produto, p.sequencial_produto, p.descricao, l.codigo_linha,"
                                            " l.sequencial_linha, l.descricao from orvex_ven.produto p, orvex_ven.linha l"
                                            " where l.sequencial_linha = p.sequencial_linha order by p.sequencial_produto"),
                             {});
    ASSERT_TRUE(cur->next());
    QStringList v;
    for (int i = 0; i < 6; ++i)
        v << cur->value(i).asString();
    cur.reset();
    conn.reset();
    const struct {
        const char *layout;
        QString line, product; // as the layout's statement writes them
    } cases[] = {
        {"analytical", v[4] + " - " + v[5], v[1] + " - " + v[2]},
        {"synthetic", v[3] + " - " + v[5], v[0] + " - " + v[2]},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.layout);
        const QString pdf = host.dir() + QStringLiteral("/empty.pdf");
        QStringList args{"--db", host.dir(), "--empresa", "1", "--user", "orvex$admin", "--produto", v[0], "--linha", v[3],
                         "--de", "01/01/1990", "--ate", "02/01/1990", "--pdf", pdf};
        if (QByteArray(c.layout) == "synthetic")
            args << "--sintetico";
        const Outcome r = estoque(args);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("no labels matched"))) << r.err.toStdString();
        const QString text = pdfText(pdf).simplified();
        for (const QString &expected : {QStringLiteral("Empresa: 1 - Frigorífico Vale do Taquari Ltda"),
                                        QStringLiteral("Linha: ") + c.line, QStringLiteral("Produto: ") + c.product,
                                        QStringLiteral("Período: 01/01/1990 à 02/01/1990"), QStringLiteral("ORVEX$ADMIN")})
            EXPECT_TRUE(text.contains(expected.simplified())) << expected.toStdString() << "\n" << text.toStdString();
        QFile::remove(pdf);
    }
}

TEST(OrvexEstoque, StrayFilesBesideTheSchemas)
{
    hostdb::TempHostDb host(100);
    const QString pdf = host.dir() + QStringLiteral("/out.pdf");
    auto write = [&](const char *name, const QByteArray &bytes) {
        QFile f(host.dir() + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // Files not named as schemas are none of the database's business.
    write("orvex.sqlite", "not a database");
    write("notes.sqlite", "not a database either");
    QFile::copy(host.dir() + QStringLiteral("/ORVEX_FIS.sqlite"), host.dir() + QStringLiteral("/Orvex_fis.sqlite"));
    Outcome r = estoque({"--db", host.dir(), "--empresa", "1", "--pdf", pdf});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // A file named as a schema that is no database is named in the error.
    write("JUNK.sqlite", "not a database");
    r = estoque({"--db", host.dir(), "--empresa", "1", "--pdf", pdf + ".2"});
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(host.dir() + QStringLiteral("/JUNK.sqlite"))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(pdf + ".2"));
}

} // namespace
