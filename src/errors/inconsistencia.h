#pragma once
// TF_ProcessarContabilizacaoInconsistencia: the list of accounting
// inconsistencies that the exception handler opens for errors of the online
// accounting integration. Made for one use: its caller creates it, runs
// Create(), reopens Q_Inconsistencia, shows it modally when there are rows and
// releases it. It never writes to the table.
#include "forms/global_form5.h"
#include <QString>
#include <memory>

namespace db {
class Query;
}
namespace report {
class Document;
class Report;
} // namespace report

namespace errors {

class InconsistencyGrid;

class TF_ProcessarContabilizacaoInconsistencia : public forms::TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget *parent = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    // Opens Q_Inconsistencia and runs FormCreate. Unlike a window event, a
    // failure here reaches the caller, which still has the window to release.
    void Create();

    // Runs the base's FormCreate, then fills sEmpresaContabil and sPeriodoContabil.
    void FormCreate(QObject *sender);
    void FormShow(QObject *sender);
    // Prints Relatorio on the printer, through the print dialog.
    void B_ImprimeClick(QObject *sender);
    void RelatorioBeforePrint(QObject *sender);

    // Opens Q_Inconsistencia (again) and shows its rows.
    void reopenQuery();
    // Lays Relatorio out over the rows of Q_Inconsistencia.
    std::shared_ptr<report::Document> runReport();

    QString sEmpresaContabil;
    QString sPeriodoContabil;

    platform::TToolDivider *ToolButton1 = nullptr;
    platform::TSpeedButton *B_Imprime = nullptr;
    InconsistencyGrid *cxGrid1 = nullptr;
    std::unique_ptr<db::Query> Q_Inconsistencia;
    std::unique_ptr<report::Report> Relatorio;
};

// The statement of Q_Inconsistencia, one line per item as stored.
QStringList inconsistencySql();

} // namespace errors
