#pragma once
// The tool bar of the suite's windows: a white panel of 37 pixels at the top
// (Panel_ToolBar) holding a 5-pixel white strip (Panel_TopToolBar), the button
// row (ToolBar1) and the separator line under it (Bevel_Panel). Buttons stand
// side by side from the left in the order they are added; hidden ones take no
// room.
#include "platform/speedbutton.h"
#include <QHBoxLayout>
#include <QWidget>

namespace forms {

// A bevel drawn as a bottom line: a shadow line with a white line under it.
class TBevelBottomLine : public QWidget {
    Q_OBJECT
public:
    explicit TBevelBottomLine(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};

// A plain panel in one colour, without bevel.
QWidget *makePanel(const QString &objectName, QWidget *parent, const QColor &colour);

struct ToolBarPanels {
    QWidget *Panel_ToolBar = nullptr;
    QWidget *Panel_TopToolBar = nullptr;
    QWidget *ToolBar1 = nullptr;
    TBevelBottomLine *Bevel_Panel = nullptr;

    // Adds a control at the right end of the button row.
    void add(QWidget *w);
    // Adds a flat button with its glyph.
    platform::TSpeedButton *addButton(const QString &objectName, const QString &caption, const QString &hint,
                                      const QIcon &glyph);
};

ToolBarPanels buildToolBar(QWidget *form);

// The window face colour (clBtnFace).
QColor btnFace();

} // namespace forms
