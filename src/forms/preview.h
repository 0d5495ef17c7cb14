#pragma once
// TF_Preview: the report preview window. Execute attaches a report and shows
// the window modally; the report runs into the viewer the first time the page
// box receives the focus after showing (as the window opens), so exactly once
// per showing. The page box, the paging buttons, the zoom list, the context
// menu shortcuts and the page box's keys drive the viewer.
// Made for one preview by its caller, who releases it after Execute returns.
#include "forms/numedit.h"
#include "platform/form.h"
#include "platform/menu.h"
#include "platform/speedbutton.h"
#include <QPointer>
#include <memory>

class QComboBox;
class QLabel;
class QFrame;

namespace report {
class Report;
class RowSource;
class Viewer;
} // namespace report

namespace forms {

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

private:
    void PrintToDevices();

    report::Report *m_report = nullptr;
    std::shared_ptr<report::RowSource> m_rows;
};

// The shared instance variable of the preview window made by the last caller.
extern QPointer<TF_Preview> F_Preview;

} // namespace forms
