#pragma once
// TNumEdit: single-line box for numbers. Only digits, one decimal separator and
// a sign can be typed; the value is always parsed back from the text; without
// the focus the box paints the formatted value where the text would stand.
// Separators come from platform::formatSettings() at the time of use.
#include "forms/numedit_keys.h"
#include "platform/handlers.h"
#include <QLineEdit>
#include <functional>

namespace forms {

class TNumEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TNumEdit(QWidget *parent = nullptr);

    // The number in the text: digits and the first decimal separator, negative
    // when the text starts with "-"; a text without digits reads 0.
    double Value() const;
    // Text := x in fixed-point form with Decimals places (so it reads back rounded).
    void SetValue(double x);

    int Decimals() const { return m_decimals; }
    void SetDecimals(int n); // 0..255; rewrites the text with n places

    bool ShowSeparator() const { return m_showSeparator; }
    void SetShowSeparator(bool on);

    Qt::Alignment Alignment() const { return alignment() & Qt::AlignHorizontal_Mask; }
    void SetAlignment(Qt::Alignment a); // Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter

    // Both 0: no range. Otherwise MinValue <= Value <= MaxValue or the focus stays.
    double MinValue() const { return m_minValue; }
    void SetMinValue(double v) { m_minValue = v; }
    double MaxValue() const { return m_maxValue; }
    void SetMaxValue(double v) { m_maxValue = v; }

    // The text painted while the box has no focus.
    QString PaintedText() const;

    // Parsing rule on its own, for any text and decimal separator.
    static double parseNumber(const QString &text, QChar decimalSeparator);

    // Events. Key handlers get the key by reference; setting it to 0 consumes it.
    platform::TNotifyEvent OnOutOfRange;
    platform::TNotifyEvent OnEnter;
    platform::TNotifyEvent OnExit;
    std::function<void(QObject *sender, int &key, Qt::KeyboardModifiers shift)> OnKeyDown;
    std::function<void(QObject *sender, QChar &key)> OnKeyPress;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    NumKeyAction filterKey(QChar &ch); // filterNumKey over the edit's own state
    bool inRange() const;
    QString fixedText(double v) const;
    QRect textLineRect(const QString &shown) const;

    int m_decimals = 2;
    bool m_showSeparator = true;
    double m_minValue = 0;
    double m_maxValue = 0;
    bool m_selectAfterClick = false;
    bool m_entered = false; // between a real entry and a passed exit: raw text shown
};

} // namespace forms
