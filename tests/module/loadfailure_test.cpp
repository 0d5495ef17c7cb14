// A load that fails: in a process whose application object is a
// QCoreApplication the module cannot make windows, so every export refuses
// with the reason, LibExit does nothing and the host's application object is
// left alone. Runs in a process of its own (this one has a QApplication).
#include <QProcess>
#include <gtest/gtest.h>

TEST(ModuleLoadFailure, EveryExportRefusesWithTheReasonAndLibExitDoesNothing)
{
    QProcess p;
    p.start(QStringLiteral(ORVEX_COREAPP_HOST), {QStringLiteral(ORVEX_BINARY_DIR "/src/module/libRProdutoEstoque.so")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    ASSERT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();

    const QString reason =
        QStringLiteral("O módulo RProdutoEstoque não pôde ser carregado: O processo não tem uma aplicação de janelas.");
    EXPECT_EQ(p.readAllStandardOutput().toStdString(),
              QStringLiteral("DBSync: %1\nEx_F_RProdutoEstoque: %1\nEx_F_RProdutoEstoque: %1\nLibExit: ok\nLibExit: ok\n"
                             "DBSync: %1\napplication: kept\nunloaded\n")
                  .arg(reason)
                  .toStdString());
    // The load itself says why, once.
    EXPECT_EQ(err.count(QStringLiteral("libRProdutoEstoque: ") + reason), 1) << err.toStdString();
}
