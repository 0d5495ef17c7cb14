// The error dialog's components, keys and pictures. Set ORVEX_GRAB_DIR to
// keep the grabbed window as a PNG file for looking at it.
#include "errors/artwork.h"
#include "errors/erro.h"
#include "platform/application.h"
#include "platform/menu.h"
#include "platform/speedbutton.h"
#include "platform/testing.h"
#include <QDir>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace errors_test {
namespace {

using errors::TF_Erro;

TEST(ErrorDialogLook, ComponentsAsDefined)
{
    TF_Erro d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Mensagem"));
    EXPECT_TRUE(d.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(d.size(), QSize(479, 208));
    EXPECT_EQ(d.Image1->geometry(), QRect(0, 0, 479, 208));
    EXPECT_EQ(d.SpeedButton1->geometry(), QRect(270, 169, 100, 25));
    EXPECT_EQ(d.SpeedButton1->text(), QStringLiteral("&OK"));
    EXPECT_EQ(d.SpeedButton1->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(d.SpeedButton1->autoRaise());
    EXPECT_TRUE(d.SpeedButton1->font().bold());
    EXPECT_EQ(d.SpeedButton1->palette().color(QPalette::ButtonText), QColor(0, 0, 128));
    EXPECT_EQ(d.Image2->geometry(), QRect(164, 14, 53, 57));
    EXPECT_EQ(d.Memo1->geometry(), QRect(159, 71, 305, 90));
    EXPECT_TRUE(d.Memo1->isReadOnly());
    EXPECT_EQ(d.Memo1->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(d.Memo1->palette().color(QPalette::Text), QColor(0, 0, 128));
    EXPECT_EQ(d.Memo1->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    EXPECT_EQ(d.SpeedButton1->focusPolicy(), Qt::NoFocus);
    ASSERT_EQ(d.PopupMenu1->actions().size(), 2);
    EXPECT_EQ(d.PopupMenu1->actions()[0]->text(), QStringLiteral("Copiar informações técnicas"));
    EXPECT_EQ(d.PopupMenu1->actions()[1]->text(), QStringLiteral("Fechar"));
    EXPECT_EQ(d.Fechar1->shortcut(), QKeySequence(Qt::Key_Return));
}

TEST(ErrorDialogLook, KeysThatCloseIt)
{
    struct Case {
        const char *name;
        std::function<void(TF_Erro &)> act;
        bool closes;
    } cases[] = {
        {"Enter in the memo", [](TF_Erro &d) { QTest::keyClick(d.Memo1, Qt::Key_Return); }, true},
        {"keypad Enter", [](TF_Erro &d) { QTest::keyClick(d.Memo1, Qt::Key_Enter, Qt::KeypadModifier); }, true},
        {"Escape", [](TF_Erro &d) { QTest::keyClick(d.Memo1, Qt::Key_Escape); }, false},
        {"a letter", [](TF_Erro &d) { QTest::keyClick(d.Memo1, Qt::Key_A); }, false},
        {"OK button", [](TF_Erro &d) { QTest::mouseClick(d.SpeedButton1, Qt::LeftButton); }, true},
        {"Fechar item", [](TF_Erro &d) { d.Fechar1->trigger(); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TF_Erro d;
        bool stillUp = false;
        platform::testing::onNextModal([&](QWidget *) {
            d.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
            d.Memo1->setFocus();
            c.act(d);
            QCoreApplication::processEvents();
            stillUp = d.isVisible();
            if (stillUp)
                d.SetModalResult(platform::mrAbort);
        });
        const int result = d.ShowModal();
        EXPECT_EQ(stillUp, !c.closes);
        EXPECT_EQ(result, c.closes ? int(platform::mrOk) : int(platform::mrAbort));
    }
}

TEST(ErrorDialogLook, PicturesAreDrawn)
{
    TF_Erro d;
    d.Memo1->setPlainText(QStringLiteral("Registro já cadastrado.\nInforme outro código."));
    const QImage img = d.grab().toImage();
    if (const QByteArray dir = qgetenv("ORVEX_GRAB_DIR"); !dir.isEmpty())
        img.save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("error_dialog.png")));
    ASSERT_EQ(img.size(), QSize(479, 208));
    const auto blue = [](QRgb c) { return qBlue(c) > 90 && qBlue(c) > qRed(c) + 40; };
    // The band runs down the left, behind neither the icon nor the memo.
    EXPECT_TRUE(blue(img.pixel(12, 20)));
    EXPECT_TRUE(blue(img.pixel(12, 190)));
    EXPECT_LT(d.Image1->bandWidth(), 159);
    EXPECT_EQ(img.pixel(300, 40), qRgb(255, 255, 255));
    // The word mark is white on the band.
    int white = 0;
    for (int x = 10; x < d.Image1->bandWidth() - 5; ++x)
        for (int y = 60; y < 130; ++y)
            white += qGray(img.pixel(x, y)) > 230;
    EXPECT_GT(white, 150);
    // Navy circle, white mark in its middle.
    const QRgb ring = img.pixel(164 + 8, 14 + 28);
    EXPECT_TRUE(qBlue(ring) > 100 && qRed(ring) < 40 && qGreen(ring) < 40);
    EXPECT_GT(qGray(img.pixel(164 + 26, 14 + 22)), 230);
}

} // namespace
} // namespace errors_test
