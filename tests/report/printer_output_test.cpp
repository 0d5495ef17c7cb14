// With no printer installed, printing goes to a PDF file in the user's
// documents folder named after the report: an absolute path, never one
// relative to the host's working directory.
#include "report/layout.h"
#include "report/printer.h"
#include <QDir>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// HOME and the XDG settings of one test, restored afterwards.
class HomeDir {
public:
    explicit HomeDir(const QString &home)
        : m_home(qgetenv("HOME")), m_config(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("HOME", home.toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
    }
    ~HomeDir()
    {
        qputenv("HOME", m_home);
        qputenv("XDG_CONFIG_HOME", m_config);
    }

private:
    QByteArray m_home, m_config;
};

TEST(PrinterOutput, DefaultFileIsAbsoluteInTheDocumentsFolder)
{
    const struct {
        const char *name;
        const char *documentName;
        bool documentsFolder; // the home holds a Documents folder
        const char *expected; // relative to the home
    } cases[] = {
        {"documents folder", "Report", true, "Documents/Report.pdf"},
        {"no documents folder", "Report", false, "Report.pdf"},
        {"a name that is a path", "../../etc/Report", true, "Documents/_.._etc_Report.pdf"},
        {"a hidden name", "..", true, "Documents/Report.pdf"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        if (c.documentsFolder)
            ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Documents")));
        HomeDir env(home.path());
        report::Layout layout;
        layout.documentName = QString::fromLatin1(c.documentName);
        const QString file = report::defaultOutputFile(layout);
        EXPECT_TRUE(QFileInfo(file).isAbsolute()) << file.toStdString();
        EXPECT_EQ(file, QDir(home.path()).filePath(QString::fromLatin1(c.expected)));
    }
}

TEST(PrinterOutput, NoPrinterMeansThatFile)
{
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Documents")));
    HomeDir env(home.path());
    report::Layout layout;
    QPrinter printer(QPrinter::HighResolution);
    report::setupPrinter(printer, layout);
    EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(printer.outputFileName(), QDir(home.path()).filePath(QStringLiteral("Documents/Report.pdf")));
}

} // namespace
