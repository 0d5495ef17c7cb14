// orvex-estoque as a script runs it: exit codes, messages and the PDF.
#include "hostdb/testing.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {

struct Outcome {
    int code = -1;
    QString err;
};

Outcome estoque(const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ORVEX_BINARY_DIR "/tools/estoque/orvex-estoque"), args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}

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

} // namespace
