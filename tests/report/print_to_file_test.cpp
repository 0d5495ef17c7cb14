// Printing to a file through the print dialog writes it like every other file
// of the system: a regular file whole, a pipe straight (it stays a pipe), a
// device that fails or a folder as errors.
#include "platform/exceptions.h"
#include "report/layout.h"
#include "report/printer.h"
#include "report/report.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using namespace report;

TEST(PrintToFile, ReplacesAFileWholeAndWritesAPipeStraight)
{
    QTemporaryDir dir;
    Report rep;
    rep.layout.documentName = QStringLiteral("Teste");
    rep.layout.detail.height = 5;
    rep.layout.detail.field(QStringLiteral("N"), {10, 0, 50}, Font::arial(9));
    std::vector<std::vector<Value>> rows;
    for (int i = 0; i < 200; ++i)
        rows.push_back({Value::fromText(QStringLiteral("linha %1").arg(i))});
    rep.dataPipeline = std::make_shared<VectorRowSource>(QStringList{QStringLiteral("N")}, rows);
    rep.deviceType = Report::Device::Printer;

    QString target;
    const PrintDialog previous = setPrintDialog([&](QPrinter &p, int) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(target);
        return true;
    });

    target = dir.filePath(QStringLiteral("out.pdf"));
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier");
    old.close();
    rep.print();
    QFile out(target);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_TRUE(out.readAll().startsWith("%PDF-"));

    target = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    QByteArray got;
    std::thread reader([&] {
        QFile f(target);
        if (f.open(QIODevice::ReadOnly))
            got = f.readAll();
    });
    rep.print();
    reader.join();
    EXPECT_TRUE(got.startsWith("%PDF-"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    target = QStringLiteral("/dev/full"); // a device that fails: an error, not a success
    EXPECT_THROW(rep.print(), platform::Exception);

    target = dir.path(); // a folder: refused, nothing printed
    EXPECT_THROW(rep.print(), platform::Exception);
    setPrintDialog(previous);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{QStringLiteral("out.pdf"), QStringLiteral("pipe")}));
}
