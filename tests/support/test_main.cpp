// Test entry point: a QApplication (offscreen by default) around GoogleTest.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The machine's own printers are no test's business (nor its paper): a
    // test that wants a printer starts a scheduler of its own
    // (tests/support/cupsd.sh) and points CUPS_SERVER there.
    qputenv("CUPS_SERVER", "/nonexistent/orvex-tests-have-no-printers.sock");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
