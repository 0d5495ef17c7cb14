#include "errors/inconsistencia.h"
#include "data/utilities.h"
#include "db/query.h"
#include "errors/inconsistencia_grid.h"
#include "errors/inconsistencia_layout.h"
#include "forms/query_rowsource.h"
#include "platform/application.h"
#include "platform/format.h"
#include "platform/glyphs.h"
#include "report/printer.h"
#include "report/report.h"

namespace errors {

QStringList inconsistencySql()
{
    return {
        QStringLiteral("select i.*,"),
        QStringLiteral("       substr(i.descricao_erro, 1, 250) descricao"),
        QStringLiteral("  from orvex_fis.inconsistencia_contabilizacao i"),
        QStringLiteral("order by i.data,"),
        QStringLiteral("         i.especie"),
        QStringLiteral(" "),
    };
}

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget *parent)
    : forms::TF_Single_Form5(parent)
{
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(885, 560);

    ToolButton1 = new platform::TToolDivider(8, ToolBar1);
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    m_toolBar.add(ToolButton1);
    B_Imprime = m_toolBar.addButton(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                                    QStringLiteral("Imprimir o relatório"), platform::glyph(platform::Glyph::Print));
    B_Imprime->OnClick = [this](QObject *s) { B_ImprimeClick(s); };

    cxGrid1 = new InconsistencyGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    platform::setAlign(cxGrid1, platform::TAlign::Client);

    Q_Inconsistencia = std::make_unique<db::Query>(QStringLiteral("Data_Base"));
    Q_Inconsistencia->setSql(inconsistencySql());
    cxGrid1->setQuery(Q_Inconsistencia.get());

    Relatorio = std::make_unique<report::Report>(inconsistencyLayout());
    Relatorio->beforePrint = [this](report::Report &) { RelatorioBeforePrint(nullptr); };
    // The footer prints the date alone: a print time at midnight shows no time of day.
    Relatorio->clock = [] { return platform::DateOf(platform::Now()); };

    // Create() runs FormCreate itself, so that its failures reach the caller.
    OnCreate = nullptr;
    OnShow = [this](QObject *s) { FormShow(s); };
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia()
{
    cxGrid1->setQuery(nullptr);
}

void TF_ProcessarContabilizacaoInconsistencia::Create()
{
    reopenQuery();
    FormCreate(this);
    EnsureCreated();
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate(QObject *sender)
{
    forms::TF_Single_Form5::FormCreate(sender);
    sEmpresaContabil = data::NomeEmpresa(data::EmpresaAtual().asFloat());
    // The server is asked once for each side of the period.
    const QString from = platform::DateToStr(data::DataHoraServidor());
    sPeriodoContabil = from + QStringLiteral(" a ") + platform::DateToStr(data::DataHoraServidor());
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow(QObject *sender)
{
    forms::TF_Single_Form5::FormShow(sender);
}

void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint(QObject *)
{
    if (report::Element *e = Relatorio->layout.element(QLatin1String(kEmpresaLabel)))
        e->text = sEmpresaContabil;
    if (report::Element *e = Relatorio->layout.element(QLatin1String(kPeriodoLabel)))
        e->text = sPeriodoContabil;
}

std::shared_ptr<report::Document> TF_ProcessarContabilizacaoInconsistencia::runReport()
{
    return Relatorio->run(std::make_shared<forms::QueryRowSource>(*Q_Inconsistencia));
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick(QObject *)
{
    const std::shared_ptr<report::Document> doc = runReport();
    report::printDocument(*doc, this);
}

void TF_ProcessarContabilizacaoInconsistencia::reopenQuery()
{
    Q_Inconsistencia->close();
    Q_Inconsistencia->open();
    cxGrid1->refresh();
}

} // namespace errors
