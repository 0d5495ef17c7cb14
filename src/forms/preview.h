#pragma once
// TF_Preview: the report preview window. Execute attaches a report and shows
// the window modally; the report runs into the viewer the first time the page
// box receives the focus after showing (as the window opens), so exactly once
// per showing. The page box, the paging buttons, the zoom list, the context
// menu shortcuts and the page box's keys drive the viewer.
// The paging keys work in the viewer as in the page box, and the paging
// buttons are disabled where they cannot move (first and previous on the
// first page, next and last on the last one once it is known).
// "Exportar..." (Ctrl+E), after the context menu's own items, opens the export
// dialog for the report shown and the caller's export query.
// Ctrl+F opens a find bar under the tool bar that searches the pages' texts;
// F3 and Shift+F3 repeat it; Escape closes the bar while it is open.
// Made for one preview by its caller, who releases it after Execute returns.
#include "forms/numedit.h"
#include "platform/form.h"
#include "platform/menu.h"
#include "platform/speedbutton.h"
#include <QPointer>
#include <memory>

class QAction;
namespace db {
class Query;
}
class QComboBox;
class QLabel;
class QFrame;

namespace report {
class Report;
class RowSource;
class Viewer;
} // namespace report

namespace i18n {
class Translation;
}

namespace forms {

class TFindBar;

class TF_Preview : public platform::TForm {
    Q_OBJECT
public:
    explicit TF_Preview(QWidget *parent = nullptr);
    ~TF_Preview() override;

    // Attaches report (run over rows) and shows the window modally until it is
    // closed. Both must outlive the call.
    void Execute(report::Report &report, std::shared_ptr<report::RowSource> rows);
    // Attaches without showing (Execute's first step); for callers that show
    // the window themselves.
    void AttachReport(report::Report &report, std::shared_ptr<report::RowSource> rows);
    // The query the export writes the workbook from and the report's PDF
    // reads: one of the caller's own with the statement and values of the
    // preview's rows, never the query the viewer is still reading (an export
    // would move it under the pages not produced yet). Opened for each
    // export and closed after it; without one, "Exportar..." is disabled.
    void SetExportQuery(db::Query *query);

    // Whether the report has run into the viewer since the window was last shown.
    bool Executed = false;

    QWidget *ToolBar1;
    platform::TSpeedButton *B_Sair;
    platform::TSpeedButton *B_Imprime;
    platform::TToolDivider *ToolButton7;
    QWidget *Panel4;
    QFrame *Panel2;
    QLabel *Label2;
    platform::TSpeedButton *SpeedButton3;
    platform::TSpeedButton *SpeedButton4;
    TNumEdit *NumEdit1;
    platform::TSpeedButton *SpeedButton5;
    platform::TSpeedButton *SpeedButton6;
    QFrame *Panel3;
    QLabel *Label3;
    QComboBox *AdrockComboBox1;
    report::Viewer *ppViewer1;
    QWidget *Panel1;
    QLabel *L_Status;
    platform::TPopupMenu *PopupMenu1;
    platform::TMenuItem *Imprime1;
    platform::TMenuItem *Irparapgina1;
    platform::TMenuItem *Zoom1;
    platform::TMenuItem *Sair1;
    platform::TMenuItem *Exportar1;
    // The search: the bar (hidden until asked for) and its keys, which are
    // the window's and not the context menu's.
    TFindBar *FindBar1 = nullptr;
    platform::TMenuItem *Localizar1 = nullptr;
    platform::TMenuItem *LocalizarProxima1 = nullptr;
    platform::TMenuItem *LocalizarAnterior1 = nullptr;
    i18n::Translation *siLang_F_Preview = nullptr;

    void FormShow(QObject *sender);
    void B_SairClick(QObject *sender);
    void B_ImprimeClick(QObject *sender);
    void SpeedButton3Click(QObject *sender);
    void SpeedButton4Click(QObject *sender);
    void SpeedButton5Click(QObject *sender);
    void SpeedButton6Click(QObject *sender);
    void Imprime1Click(QObject *sender);
    void Sair1Click(QObject *sender);
    void Irparapgina1Click(QObject *sender);
    void Zoom1Click(QObject *sender);
    void NumEdit1Enter(QObject *sender);
    void NumEdit1Exit(QObject *sender);
    void NumEdit1KeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    void AdrockComboBox1Change(QObject *sender);
    void ppViewer1PageChange(QObject *sender);
    void ppViewer1StatusChange(QObject *sender);
    void Localizar1Click(QObject *sender);
    void LocalizarProxima1Click(QObject *sender);
    void LocalizarAnterior1Click(QObject *sender);
    void Exportar1Click(QObject *sender);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTranslation();
    void placeFindBar();
    void PrintToDevices();
    void updatePaging();

    report::Report *m_report = nullptr;
    std::shared_ptr<report::RowSource> m_rows;
    db::Query *m_exportQuery = nullptr;
};

// The shared instance variable of the preview window made by the last caller.
extern QPointer<TF_Preview> F_Preview;

} // namespace forms
