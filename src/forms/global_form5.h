#pragma once
// The base window chain of the suite's ordinary windows:
//   TF_Global_Form5  tool-bar panels only;
//   TF_Single_Form5  exit button, Escape through the exit menu item, Enter rule;
//   TF_Consult_Form5 consultation buttons and ordering a grid by a column title.
// Components belong to their window (Qt parent) and are freed with it.
#include "forms/dbgrid.h"
#include "forms/toolbar.h"
#include "platform/form.h"
#include "platform/menu.h"

class QPrintDialog;

namespace forms {

class TF_Global_Form5 : public platform::TForm {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget *parent = nullptr);

    QWidget *Panel_ToolBar;
    QWidget *Panel_TopToolBar;
    QWidget *ToolBar1;
    TBevelBottomLine *Bevel_Panel;
    QWidget *Panel_Separator_1;

protected:
    ToolBarPanels m_toolBar;
};

class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget *parent = nullptr);

    platform::TSpeedButton *B_Sair;
    platform::TPopupMenu *PopupMenu3;
    platform::TMenuItem *Sair1;

    ~TF_Single_Form5() override;

    // The destroy event: runs once, before the window goes (on its release,
    // or at the latest in this destructor). Bound to FormDestroy; a derived
    // window binding its own handler calls FormDestroy first, and one whose
    // handler reads its own members calls RunDestroyEvent() first thing in its
    // destructor.
    platform::TNotifyEvent OnDestroy;
    void RunDestroyEvent();

    // Handlers bound in the window's definition; derived windows handling
    // create, show or destroy themselves call these first.
    void FormCreate(QObject *sender);
    void FormShow(QObject *sender);
    void FormDestroy(QObject *sender);
    void FormKeyPress(QObject *sender, QChar &key);
    void B_SairClick(QObject *sender);
    void Sair1Click(QObject *sender);

protected:
    bool event(QEvent *e) override;

private:
    bool m_destroyed = false;
};

class TF_Consult_Form5 : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_Consult_Form5(QWidget *parent = nullptr);

    platform::TToolDivider *ToolButton1;
    platform::TSpeedButton *B_Localiza;
    platform::TSpeedButton *b_detalhe;
    platform::TSpeedButton *b_imprime;
    platform::TSpeedButton *b_grafico;
    QPrintDialog *PrintDialog1() ; // made on first use

    void B_LocalizaClick(QObject *sender);
    // Orders the grid's query by the clicked column; bind to each grid's
    // OnTitleClick. Failures go on to the caller (the application's handler).
    void CliqueTitulo(const TColumn &column);

private:
    QPrintDialog *m_printDialog = nullptr;
};

// The ordering edit of CliqueTitulo on SQL lines: everything from the last
// line holding the ORDER BY marker on is replaced (the WHERE marker is added
// when there was none), then the marker and "ORDER BY" the quoted field name.
QStringList orderSqlBy(const QStringList &sql, const QString &fieldName);

} // namespace forms
