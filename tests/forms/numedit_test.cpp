// The numeric edit box: key filter, parsing, entering and leaving, painting.
#include "forms/numedit.h"
#include "platform/beep.h"
#include "platform/format.h"
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <limits>

using forms::TNumEdit;

namespace {

// A window with the box and a second control to leave to; pt_BR separators and
// a beep recorder for the test's lifetime.
class NumEditFixture : public ::testing::Test {
protected:
    // Formats are switched to pt_BR, so ',' is the decimal separator and '.' groups thousands, and
    // every beep is counted. The window must be active before focus events are delivered, and
    // focus starts on the other control so that each enter() is a real focus-in on the box.
    void SetUp() override
    {
        // The settings in force are saved before they are replaced, so TearDown can put them back
        // for later tests.
        saved = platform::formatSettings();
        platform::setFormatSettings(platform::FormatSettings::ptBR());
        previousBeep = platform::setBeepHandler([this] { ++beeps; });
        auto *layout = new QVBoxLayout(&window);
        edit = new TNumEdit(&window);
        edit->setFixedWidth(160);
        other = new QLineEdit(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        other->setFocus();
    }
    void TearDown() override
    {
        // Restored in the reverse order of SetUp, so the next test sees the handler and formats it
        // started with.
        platform::setBeepHandler(previousBeep);
        platform::setFormatSettings(saved);
    }
    // A Tab focus-in, the same path a user takes; the assertion stops a case early if the box
    // refused focus.
    void enter()
    {
        edit->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(edit->hasFocus());
    }

    QWidget window;
    TNumEdit *edit = nullptr;
    QLineEdit *other = nullptr;
    int beeps = 0;
    platform::FormatSettings saved;
    std::function<void()> previousBeep;
};

// Keys of a case: plain characters, '\b' Backspace, '\r' Enter, '\x03' Ctrl+C,
// '\x16' Ctrl+V.
void typeKeys(QWidget *w, const QString &keys)
{
    for (QChar c : keys) {
        switch (c.unicode()) {
        case '\b': QTest::keyClick(w, Qt::Key_Backspace); break;
        case '\r': QTest::keyClick(w, Qt::Key_Return); break;
        case 0x03: QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier); break;
        case 0x16: QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier); break;
        default: QTest::keyClick(w, c.toLatin1()); break;
        }
    }
}

// One keystroke case: the box starts with text, caret and decimals, the keys are typed, then text,
// caret, parsed value and whether any beep sounded are checked.
struct KeyCase {
    const char *name;
    const char *text;   // text before the keys
    int caret;          // caret position; -1: whole text selected
    int decimals;
    const char *keys;
    const char *expectText;
    int expectCaret;
    double expectValue;
    bool expectBeep;
    // Only the "comma becomes full stop" case sets this; it swaps in default settings, where '.'
    // is the decimal separator.
    bool pointDecimal = false; // '.' decimals, ',' thousands instead of pt_BR
};

// Traced example: "1,23" with the caret at 2 and two decimals, typing 9 inserts it to give
// "1,923", and the surplus last decimal is dropped, leaving "1,92" with the caret at 3. In
// "separator cuts the decimals", "12345" with the caret at 2 becomes "12,345" and is cut to
// "12,34".
const KeyCase kKeyCases[] = {
    {"minus into empty box", "", 0, 2, "-", "-", 1, 0, false},
    {"minus keeps caret among digits", "12", 1, 2, "-", "-12", 2, -12, false},
    {"second minus removes the sign", "12", 1, 2, "--", "12", 1, 12, false},
    {"minus at start of negative", "-12", 0, 2, "-", "12", 0, 12, false},
    {"minus on zero changes nothing", "0", 1, 2, "-", "0", 1, 0, false},
    {"minus replaces whole selection", "12", -1, 2, "-", "-", 1, 0, false},
    {"digit before minus sign refused", "-12", 0, 2, "5", "-12", 0, -12, true},
    {"digit after minus sign", "-12", 1, 2, "5", "-512", 2, -512, false},
    // A lone minus sign reads as 0, yet nothing goes in front of it either (found by
    // fuzzing: "2-", then "--2", whose sign toggle left it negative).
    {"digit before a lone minus sign refused", "-", 0, 2, "2", "-", 0, 0, true},
    {"full decimals, caret after comma", "1,23", 2, 2, "9", "1,92", 3, 1.92, false},
    {"full decimals, caret inside decimals", "1,23", 3, 2, "9", "1,29", 4, 1.29, false},
    {"full decimals, caret at end", "1,23", 4, 2, "9", "1,23", 4, 1.23, true},
    {"backspace after comma", "1,23", 2, 2, "\b", "123", 1, 123, false},
    {"backspace at end", "1,23", 4, 2, "\b", "1,2", 3, 1.2, false},
    {"full stop becomes comma", "12", 2, 2, ".", "12,", 3, 12, false},
    {"comma becomes full stop", "12", 2, 2, ",", "12.", 3, 12, false, true},
    {"second separator moves caret", "1,2", 0, 2, ",", "1,2", 2, 1.2, false},
    {"separator cuts the decimals", "12345", 2, 2, ",", "12,34", 3, 12.34, false},
    {"separator before the end, short text", "123", 2, 2, ",", "12,3", 3, 12.3, false},
    {"separator replaces whole selection", "12345", -1, 2, ",", ",", 1, 0, false},
    {"separator with Decimals 0", "12", 2, 0, ",", "12", 2, 12, true},
    {"letter refused", "12", 2, 2, "a", "12", 2, 12, true},
    {"Enter refused", "12", 2, 2, "\r", "12", 2, 12, true},
    {"copy leaves full decimals alone", "1,23", 3, 2, "\x03", "1,23", 3, 1.23, false},
    {"digits typed in turn", "", 0, 2, "12,345", "12,34", 5, 12.34, true},
};

// The box around the dark (text) pixels inside the frame.
QRect inkBox(const QImage &img)
{
    // The box starts empty and grows by union with every dark pixel found.
    QRect box;
    // A 3-pixel margin on each side is skipped so the frame's dark pixels are not counted as text.
    for (int y = 3; y < img.height() - 3; ++y)
        for (int x = 3; x < img.width() - 3; ++x)
            if (qGray(img.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

TEST_F(NumEditFixture, KeySequences)
{
    for (const KeyCase &c : kKeyCases) {
        SCOPED_TRACE(c.name);
        // Each case picks its own separators, since one case needs point decimals and the rest
        // need pt_BR.
        platform::setFormatSettings(c.pointDecimal ? platform::FormatSettings() : platform::FormatSettings::ptBR());
        edit->SetDecimals(c.decimals);
        // Focus comes before setText because entering rewrites the text; the reverse order would
        // replace the case's starting text.
        enter();
        edit->setText(QString::fromUtf8(c.text));
        if (c.caret < 0)
            edit->selectAll();
        else
            edit->setCursorPosition(c.caret);
        // Reset after the setup steps, so only beeps caused by the typed keys count.
        beeps = 0;
        typeKeys(edit, QString::fromUtf8(c.keys));
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.expectText));
        EXPECT_EQ(edit->cursorPosition(), c.expectCaret);
        EXPECT_DOUBLE_EQ(edit->Value(), c.expectValue);
        EXPECT_EQ(beeps > 0, c.expectBeep);
        // Leaving the box makes the next case's enter() a fresh focus-in.
        other->setFocus();
    }
}

TEST_F(NumEditFixture, PastedTextIsNotFilteredAndParsesWhatIsANumber)
{
    enter();
    edit->setText(QString());
    QApplication::clipboard()->setText(QStringLiteral("abc-1.234,5x"));
    beeps = 0;
    typeKeys(edit, QStringLiteral("\x16"));
    EXPECT_EQ(edit->text(), QStringLiteral("abc-1.234,5x"));
    // Traced: letters are skipped, the '-' is not the first character and is dropped, '.' is a
    // thousands mark, and ',' starts the decimals, giving 1234.5.
    EXPECT_DOUBLE_EQ(edit->Value(), 1234.5); // "-" not first: ignored
    EXPECT_EQ(beeps, 0);
    // Entering again tidies the text.
    other->setFocus();
    enter();
    // On entering again, the value is written back as fixed-point text with two decimals and no
    // grouping, then fully selected.
    EXPECT_EQ(edit->text(), QStringLiteral("1234,50"));
    EXPECT_EQ(edit->selectedText(), edit->text());
}

TEST(NumEditParse, Texts)
{
    const struct {
        const char *text;
        double value;
    } cases[] = {
        {"", 0}, {"-", 0}, {"abc", 0}, {"1-2", 12}, {"-1,2,3", -1.23}, {",5", 0.5},
        {"-,", 0}, {"1.234,5", 1234.5}, {" -3", 3}, {"007", 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Worked cases: "1-2" gives 12 because a minus is honoured only as the first character; "
        // -3" gives 3 because the space comes first; "-1,2,3" gives -1.23 because later commas are
        // skipped.
        EXPECT_DOUBLE_EQ(TNumEdit::parseNumber(QString::fromUtf8(c.text), QLatin1Char(',')), c.value);
    }
    // More digits than a double holds: the largest number, never infinity.
    const QString huge(400, QLatin1Char('9'));
    // 400 nines overflow a double, so the result is clamped to the largest finite value rather
    // than infinity.
    EXPECT_EQ(TNumEdit::parseNumber(huge, QLatin1Char(',')), std::numeric_limits<double>::max());
    EXPECT_EQ(TNumEdit::parseNumber(QLatin1Char('-') + huge, QLatin1Char(',')), -std::numeric_limits<double>::max());
}

TEST_F(NumEditFixture, WritingPropertiesRewritesTheText)
{
    // With two decimals, SetValue rounds 2.567 to 2.57 in both the text and Value().
    edit->SetDecimals(2);
    edit->SetValue(2.567);
    EXPECT_EQ(edit->text(), QStringLiteral("2,57"));
    EXPECT_DOUBLE_EQ(edit->Value(), 2.57);
    // Lowering the decimals re-rounds the stored 2.57 to 3.
    edit->SetDecimals(0);
    EXPECT_EQ(edit->text(), QStringLiteral("3"));
    enter();
    // While focused, SetValue still rewrites the text, rounds -1234.5 away from zero to "-1235"
    // and selects it all.
    edit->SetValue(-1234.5);
    EXPECT_EQ(edit->text(), QStringLiteral("-1235"));
    EXPECT_EQ(edit->selectedText(), edit->text());
}

TEST_F(NumEditFixture, RangeCheckKeepsTheFocus)
{
    int outOfRange = 0, exits = 0;
    edit->OnExit = [&](QObject *) { ++exits; };

    // MinValue 5 with MaxValue 0 admits nothing; without a handler it beeps.
    edit->SetMinValue(5);
    edit->SetMaxValue(0);
    edit->SetValue(5);
    enter();
    beeps = 0;
    // The attempt to leave is refused: focus stays on the box, the text is reselected, one beep
    // sounds, and OnExit does not run.
    other->setFocus();
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->selectedText(), edit->text());
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(exits, 0);

    // With a handler installed, an out-of-range exit calls it once with the box as sender.
    edit->OnOutOfRange = [&](QObject *sender) {
        EXPECT_EQ(sender, edit);
        ++outOfRange;
    };
    edit->SetMinValue(1);
    edit->SetMaxValue(10);
    edit->setText(QStringLiteral("11"));
    other->setFocus();
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(outOfRange, 1);
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(edit->text(), QStringLiteral("11")); // not rewritten

    // 10 is within 1 to 10 inclusive, so focus moves away and OnExit runs once while the range
    // handler does not run again.
    edit->setText(QStringLiteral("10"));
    other->setFocus();
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(outOfRange, 1);
}

TEST_F(NumEditFixture, EnteringRewritesTheTextAndRunsOnEnter)
{
    QString textInOnEnter;
    // The text is captured inside OnEnter to show that the rewrite happens before the handler
    // runs.
    edit->OnEnter = [&](QObject *) { textInOnEnter = edit->text(); };
    edit->setText(QStringLiteral("1234,5"));
    enter();
    EXPECT_EQ(textInOnEnter, QStringLiteral("1234,50"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("1234,50"));

    // A click into the unfocused box selects the whole text, leaving no caret.
    other->setFocus();
    // A click near the left edge would normally place a caret; here it selects the whole text.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(5, edit->height() / 2));
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->selectedText(), edit->text());
}

// Unfocused, the box paints the formatted value exactly where a plain edit box
// of the same size, font and alignment paints that same text.
TEST_F(NumEditFixture, PaintsTheFormattedValueInTheTextsPlace)
{
    // The thousands separator appears only in the painted text, never in the edited text.
    edit->SetDecimals(2);
    edit->SetShowSeparator(true);
    edit->SetValue(1234.5);
    EXPECT_EQ(edit->PaintedText(), QStringLiteral("1.234,50"));
    edit->SetShowSeparator(false);
    EXPECT_EQ(edit->PaintedText(), QStringLiteral("1234,50"));
    edit->SetShowSeparator(true);

    QLineEdit plain(&window);
    plain.setText(QStringLiteral("1.234,50"));
    plain.show();
    // The plain edit box gets the same horizontal alignment plus vertical centring, matching how
    // the box lays out its text.
    for (Qt::Alignment a : {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter}) {
        SCOPED_TRACE(int(a));
        edit->SetAlignment(a);
        plain.setAlignment(a | Qt::AlignVCenter);
        // Same size and font, so a pixel-by-pixel comparison is meaningful.
        plain.resize(edit->size());
        plain.setFont(edit->font());
        const QImage painted = edit->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage expected = plain.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(inkBox(painted), inkBox(expected));
        // Beyond the matching ink boxes, the whole images must be identical.
        EXPECT_TRUE(painted == expected);
        // Setting this environment variable saves both grabs as images so a mismatch can be
        // inspected.
        if (!qEnvironmentVariableIsEmpty("ORVEX_SAVE_GRABS")) {
            painted.save(QStringLiteral("/tmp/numedit-painted-%1.png").arg(int(a)));
            expected.save(QStringLiteral("/tmp/numedit-expected-%1.png").arg(int(a)));
        }
    }

    // Entering shows the raw text in fixed-point form.
    enter();
    // Focused, the box shows the value without grouping, ready to edit.
    EXPECT_EQ(edit->text(), QStringLiteral("1234,50"));
}
