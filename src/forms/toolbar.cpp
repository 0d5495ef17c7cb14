/*
 * Builds a window's tool bar from plain panels. buildToolBar stacks a top strip, a button row and
 * a bevel line inside a white panel aligned to the form's top. add() and addButton() put controls
 * into the button row's horizontal layout, ahead of its trailing stretch.
 */
#include "forms/toolbar.h"
#include "platform/form.h"
#include <QPainter>

namespace forms {

QColor btnFace()
{
    // A fixed light grey, not read from the style or the palette.
    return QColor(0xF0, 0xF0, 0xF0);
}

TBevelBottomLine::TBevelBottomLine(QWidget *parent) : QWidget(parent) {}

void TBevelBottomLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(QColor(0xA0, 0xA0, 0xA0));
    // The shadow goes on the next-to-last pixel row and the white line on the last, so the widget
    // needs at least 2 pixels of height; Bevel_Panel gets 3.
    p.drawLine(0, height() - 2, width() - 1, height() - 2);
    p.setPen(Qt::white);
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
}

QWidget *makePanel(const QString &objectName, QWidget *parent, const QColor &colour)
{
    auto *w = new QWidget(parent);
    w->setObjectName(objectName);
    // Without autoFillBackground, the Window colour set in the palette would not be painted.
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    return w;
}

void ToolBarPanels::add(QWidget *w)
{
    // This is the QHBoxLayout that buildToolBar gave ToolBar1. Inserting at count() - 1 places the
    // widget just before the stretch: with A and B already in the row, a new C lands after B.
    auto *row = static_cast<QHBoxLayout *>(ToolBar1->layout());
    row->insertWidget(row->count() - 1, w, 0, Qt::AlignTop);
}

platform::TSpeedButton *ToolBarPanels::addButton(const QString &objectName, const QString &caption,
                                                 const QString &hint, const QIcon &glyph)
{
    auto *b = new platform::TSpeedButton(objectName, caption, hint, ToolBar1);
    b->setIcon(glyph);
    add(b);
    return b;
}

ToolBarPanels buildToolBar(QWidget *form)
{
    ToolBarPanels t;
    t.Panel_ToolBar = makePanel(QStringLiteral("Panel_ToolBar"), form, Qt::white);
    // The heights set with resize are 37 for the bar, 5 for the top strip and 3 for the bevel;
    // setAlign then places each panel.
    t.Panel_ToolBar->resize(form->width(), 37);
    platform::setAlign(t.Panel_ToolBar, platform::TAlign::Top);

    t.Panel_TopToolBar = makePanel(QStringLiteral("Panel_TopToolBar"), t.Panel_ToolBar, Qt::white);
    t.Panel_TopToolBar->resize(t.Panel_ToolBar->width(), 5);
    t.Bevel_Panel = new TBevelBottomLine(t.Panel_ToolBar);
    t.Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    t.Bevel_Panel->resize(t.Panel_ToolBar->width(), 3);
    t.ToolBar1 = makePanel(QStringLiteral("ToolBar1"), t.Panel_ToolBar, Qt::white);
    auto *row = new QHBoxLayout(t.ToolBar1);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The stretch is the row's last item from the start. It takes the spare width, so buttons keep
    // their size and pack to the left.
    row->addStretch(1);
    platform::setAlign(t.Panel_TopToolBar, platform::TAlign::Top);
    platform::setAlign(t.Bevel_Panel, platform::TAlign::Bottom);
    platform::setAlign(t.ToolBar1, platform::TAlign::Client);
    return t;
}

} // namespace forms
