#include "platform/speedbutton.h"
#include <QFontDatabase>
#include <QPainter>
#include <QStyleOptionToolButton>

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
    setIconSize(QSize(11, 11));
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

namespace platform {

void TSpeedButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QStyleOptionToolButton opt;
    initStyleOption(&opt);
    // The flat panel only when hovered or down, as the style draws it.
    if (opt.state & (QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_On))
        style()->drawPrimitive(QStyle::PE_PanelButtonTool, &opt, &p, this);

    const QFontMetrics fm(font());
    const bool hasText = !text().isEmpty() && toolButtonStyle() != Qt::ToolButtonIconOnly;
    const bool hasIcon = !icon().isNull();
    const QSize is = iconSize();
    const int blockH = (hasIcon ? is.height() : 0) + (hasText ? fm.height() : 0);
    int y = qMax(0, (height() - blockH) / 2);
    const int shift = isDown() ? 1 : 0;
    if (hasIcon) {
        const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
        icon().paint(&p, QRect((width() - is.width()) / 2 + shift, y + shift, is.width(), is.height()),
                     Qt::AlignCenter, mode);
        y += is.height();
    }
    if (hasText) {
        p.setFont(font());
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        p.drawText(QRect(shift, y + shift, width(), fm.height()), Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic,
                   text());
    }
}

} // namespace platform
