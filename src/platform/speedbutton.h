#pragma once
// TSpeedButton: the flat tool-bar button of the suite's windows: glyph above a
// bold navy caption with an accelerator letter ("&Sair"), a hint, 65 by 26
// pixels, never taking the focus. Its click handler is assignable: OnClick is
// whatever the window bound, and Click() runs it as a user's click would.
#include "platform/handlers.h"
#include <QToolButton>

namespace platform {

class TSpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget *parent = nullptr);
    TSpeedButton(const QString &objectName, const QString &caption, const QString &hint, QWidget *parent);

    // Runs OnClick with this button as sender; exceptions go to the caller.
    void Click();

    TNotifyEvent OnClick;

    // Default look: 65 by 26, flat, glyph above a bold navy caption.
    static constexpr int kWidth = 65;
    static constexpr int kHeight = 26;

protected:
    // Glyph above the caption, the pair centred, the accelerator underlined.
    void paintEvent(QPaintEvent *) override;
};

// A fixed-width gap between tool-bar buttons (the tool bar's divider).
class TToolDivider : public QWidget {
    Q_OBJECT
public:
    explicit TToolDivider(int width, QWidget *parent = nullptr);
};

// The font of the suite's windows: "MS Sans Serif" of the given pixel height,
// met here by the closest installed sans font.
QFont windowFont(int pixelSize = 11, bool bold = false);

} // namespace platform
