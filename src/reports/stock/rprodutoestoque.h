#pragma once
// TF_RProdutoEstoque: the parameter window of the product stock report
// (program 6869). The user picks the company, the period, optionally a line
// and a product (by code, or through the lookups on F3 and the small buttons)
// and the layout, then previews or prints. Both tool-bar commands run
// B_VisualizaClick through the base window's guard; the sender tells them apart.
//
// The window owns its queries and reports. A preview runs in a fresh
// TF_Preview owned by this window, released afterwards with the query closed;
// after printing the query stays open until the next run. The preview exports
// through a second query of the same statement and values.
#include "db/query.h"
#include "forms/dateedit.h"
#include "forms/edit.h"
#include "forms/lookupcombo.h"
#include "forms/numedit.h"
#include "forms/print_form5.h"
#include "forms/radiogroup.h"
#include "reports/stock/stock_layouts.h"
#include "reports/stock/stock_queries.h"
#include <QLabel>
#include <QPointer>

namespace stock {

class TF_RProdutoEstoque : public forms::TF_Print_Form5 {
    Q_OBJECT
public:
    explicit TF_RProdutoEstoque(QWidget *parent = nullptr);
    ~TF_RProdutoEstoque() override;

    QLabel *Label4;
    forms::TDBLookupComboBox *DBLookupComboBox1;
    QLabel *Label6;
    forms::TDateEdit *dataInicial;
    forms::TDateEdit *dataFinal;
    QLabel *Label3;
    forms::TEdit *e_Linha;
    platform::TSpeedButton *SpeedButton2;
    QLabel *Label5;
    QLabel *Label2;
    forms::TNumEdit *NumEdit1;
    platform::TSpeedButton *SpeedButton4;
    QLabel *Label1;
    forms::TRadioGroup *rgTipoRelatorio;

    db::Query Q_Empresa;
    StockQueries queries;
    db::Query &Q_Relatorio;
    db::Query &Q_RelatorioSintetico;
    // The same statements for the preview's export: bound as the run's query
    // is, but read apart from it, so an export never moves the rows the
    // preview is still reading.
    StockQueries exportQueries;
    StockLayouts layouts;
    report::Report &ppRelatorioAnalitico;
    report::Report &ppRelatorioSintetico;

    void FormCreate(QObject *sender);
    void FormShow(QObject *sender);
    void NumEdit1Exit(QObject *sender);
    void NumEdit1KeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    void SpeedButton4Click(QObject *sender);
    void e_LinhaExit(QObject *sender);
    void e_LinhaKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    void SpeedButton2Click(QObject *sender);
    void B_VisualizaClick(QObject *sender) override;

    // What the optional conditions follow: the fields as the user left them.
    FormInputs inputs() const;
    // The product code as the checks and keys read it: its plain digits.
    QString productText() const;

    // The statements the two lookups run.
    static QString productLookupStatement();
    static QString lineLookupStatement();

private:
    void productCheck();
    void lineCheck();
};

} // namespace stock
