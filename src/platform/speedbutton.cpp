#include "platform/speedbutton.h"
#include <QFontDatabase>

namespace platform {

QFont windowFont(int pixelSize, bool bold)
{
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                   QStringLiteral("DejaVu Sans")});
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

TSpeedButton::TSpeedButton(QWidget *parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(12, 12));
    setFixedSize(kWidth, kHeight);
    setFont(windowFont(11, true));
    QPalette p = palette();
    p.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    p.setColor(QPalette::WindowText, QColor(0, 0, 128));
    setPalette(p);
    connect(this, &QToolButton::clicked, this, [this] { runHandler([this] { Click(); }, this); });
}

TSpeedButton::TSpeedButton(const QString &objectName, const QString &caption, const QString &hint, QWidget *parent)
    : TSpeedButton(parent)
{
    setObjectName(objectName);
    setText(caption);
    setToolTip(hint);
}

void TSpeedButton::Click()
{
    if (OnClick)
        OnClick(this);
}

TToolDivider::TToolDivider(int width, QWidget *parent) : QWidget(parent)
{
    setFixedWidth(width);
}

} // namespace platform
