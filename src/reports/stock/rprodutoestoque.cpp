/*
 * A fixed-size filter form for a report of available labels by production date, with company,
 * period, line and product filters and an analytic or synthetic choice. Line and product codes are
 * checked against the database when their edits lose focus, or after the lookup dialog fills them
 * (from F3 or a find button). The label beside each code shows the description, the all-values
 * text for 0, or nothing when the code is invalid. Visualiza and Imprime both run
 * B_VisualizaClick, which builds a Request from the controls and passes it with the queries and
 * layouts members to runReport.
 */
#include "reports/stock/rprodutoestoque.h"
#include "data/utilities.h"
#include "forms/preview.h"
#include "lookup/dialogs.h"
#include "platform/application.h"
#include "platform/glyphs.h"
#include "platform/messagebox.h"
#include "reports/stock/stock_report.h"
#include "reports/stock/stock_sql.h"
#include <QKeyEvent>

namespace stock {

namespace {

QLabel *makeLabel(const QString &name, const QString &caption, QWidget *parent, int x, int y)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(name);
    // The label takes the size of its caption before it is placed.
    l->adjustSize();
    l->move(x, y);
    return l;
}

// The description beside a code: bold navy, as wide as the window allows.
QLabel *makeDescription(const QString &name, QWidget *parent, int x, int y)
{
    QLabel *l = makeLabel(name, QStringLiteral("<Todos>"), parent, x, y);
    l->setTextFormat(Qt::PlainText);
    l->setFont(platform::windowFont(11, true));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 128));
    l->setPalette(p);
    // The description stretches to 4 px short of the window's right edge.
    l->resize(parent->width() - x - 4, l->height());
    return l;
}

platform::TSpeedButton *makeLookupButton(const QString &name, QWidget *parent, int x, int y)
{
    auto *b = new platform::TSpeedButton(parent);
    b->setObjectName(name);
    b->setIcon(platform::glyph(platform::Glyph::Find));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setText(QString());
    // The button is 21 px square, the height of the edits beside it.
    b->setFixedSize(21, 21);
    b->setIconSize(QSize(15, 15));
    b->move(x, y);
    return b;
}

QString description(const db::Value &v)
{
    return v.asString();
}

// The shared lookup dialog. LibExit destroys it while a modeless report
// window may live on; that window's lookups then fail with a clear error.
lookup::TF_PesquisaGlobal5 &pesquisaGlobal5()
{
    if (!lookup::F_PesquisaGlobal5)
        throw platform::Exception(QStringLiteral(
            "O diálogo de pesquisa F_PesquisaGlobal5 não existe mais: o módulo RProdutoEstoque já foi liberado (LibExit)."));
    return *lookup::F_PesquisaGlobal5;
}

// A lookup result as a number: a value that is not one is the platform's
// conversion error, never a silent 0.
double lookupNumber(const QVariant &r)
{
    // Numeric variants convert directly. Anything else, such as text, goes through the platform's
    // parser, which raises on a non-number.
    switch (r.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return r.toDouble();
    default:
        return platform::StrToFloat(r.toString());
    }
}

} // namespace

TF_RProdutoEstoque::TF_RProdutoEstoque(QWidget *parent)
    : TF_Print_Form5(parent), Q_Empresa(QStringLiteral("Data_Base")),
      queries([this] { return inputs(); }), Q_Relatorio(queries.Q_Relatorio),
      Q_RelatorioSintetico(queries.Q_RelatorioSintetico), exportQueries([this] { return inputs(); }),
      layouts([] { return sessionCompanyLogo(); }),
      ppRelatorioAnalitico(layouts.ppRelatorioAnalitico), ppRelatorioSintetico(layouts.ppRelatorioSintetico)
{
    setObjectName(QStringLiteral("F_RProdutoEstoque"));
    setWindowTitle(QStringLiteral("Relação de Etiquetas Disponíveis por Data Produção"));
    // The size is fixed because every control below sits at absolute coordinates.
    setFixedSize(481, 237);

    Label4 = makeLabel(QStringLiteral("Label4"), QStringLiteral("Empresa"), this, 57, 74);
    DBLookupComboBox1 = new forms::TDBLookupComboBox(this);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    DBLookupComboBox1->setGeometry(104, 70, 281, 21);

    Label6 = makeLabel(QStringLiteral("Label6"), QStringLiteral("Período"), this, 60, 100);
    dataInicial = new forms::TDateEdit(this);
    dataInicial->setObjectName(QStringLiteral("dataInicial"));
    dataInicial->setGeometry(104, 95, 135, 21);
    dataFinal = new forms::TDateEdit(this);
    dataFinal->setObjectName(QStringLiteral("dataFinal"));
    dataFinal->setGeometry(248, 95, 135, 21);

    Label3 = makeLabel(QStringLiteral("Label3"), QStringLiteral("Linha"), this, 72, 124);
    e_Linha = new forms::TEdit(this);
    e_Linha->setObjectName(QStringLiteral("e_Linha"));
    e_Linha->setGeometry(104, 120, 80, 21);
    // "0" stands for every line, as lineCheck shows.
    e_Linha->setText(QStringLiteral("0"));
    SpeedButton2 = makeLookupButton(QStringLiteral("SpeedButton2"), this, 185, 120);
    Label5 = makeDescription(QStringLiteral("Label5"), this, 215, 124);

    Label2 = makeLabel(QStringLiteral("Label2"), QStringLiteral("Produto"), this, 61, 148);
    NumEdit1 = new forms::TNumEdit(this);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->setGeometry(104, 145, 80, 21);
    NumEdit1->SetAlignment(Qt::AlignRight);
    NumEdit1->SetDecimals(0);
    NumEdit1->SetShowSeparator(false);
    // 0 stands for every product, as productCheck shows.
    NumEdit1->SetValue(0);
    SpeedButton4 = makeLookupButton(QStringLiteral("SpeedButton4"), this, 185, 145);
    Label1 = makeDescription(QStringLiteral("Label1"), this, 215, 149);

    rgTipoRelatorio = new forms::TRadioGroup(this);
    rgTipoRelatorio->setObjectName(QStringLiteral("rgTipoRelatorio"));
    rgTipoRelatorio->setGeometry(102, 160, 279, 40);
    rgTipoRelatorio->SetColumns(2);
    rgTipoRelatorio->SetItems({QStringLiteral("Analítico"), QStringLiteral("Sintético")});
    // Index 0 is the analytic report. Any other index selects the synthetic one.
    rgTipoRelatorio->SetItemIndex(0);

    // Tab order: company, period, line, product; the radio group is no tab stop.
    setTabOrder(DBLookupComboBox1, dataInicial);
    setTabOrder(dataInicial, dataFinal);
    setTabOrder(dataFinal, e_Linha);
    setTabOrder(e_Linha, NumEdit1);

    Q_Empresa.setSql(companyListStatement());
    // The combo reloads its list each time the company query opens. FormShow reopens it.
    Q_Empresa.afterOpen = [this](db::Query &) { DBLookupComboBox1->LoadList(); };
    DBLookupComboBox1->SetListSource(&Q_Empresa, QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("RAZAO_SOCIAL"));

    NumEdit1->OnExit = [this](QObject *s) { NumEdit1Exit(s); };
    NumEdit1->OnKeyDown = [this](QObject *s, int &key, Qt::KeyboardModifiers m) { NumEdit1KeyDown(s, key, m); };
    SpeedButton4->OnClick = [this](QObject *s) { SpeedButton4Click(s); };
    e_Linha->OnExit = [this](QObject *s) { e_LinhaExit(s); };
    e_Linha->OnKeyDown = [this](QObject *s, int &key, Qt::KeyboardModifiers m) { e_LinhaKeyDown(s, key, m); };
    SpeedButton2->OnClick = [this](QObject *s) { SpeedButton2Click(s); };
    // Imprime runs the same handler; the sender tells the two apart.
    B_Imprime->OnClick = [this](QObject *s) { B_VisualizaClick(s); };

    OnCreate = [this](QObject *s) { FormCreate(s); };
    OnShow = [this](QObject *s) { FormShow(s); };
}

TF_RProdutoEstoque::~TF_RProdutoEstoque()
{
    // The preview (a child window) goes before the reports and queries it reads.
    for (forms::TF_Preview *p : findChildren<forms::TF_Preview *>(Qt::FindDirectChildrenOnly))
        delete p;
}

QString TF_RProdutoEstoque::productLookupStatement()
{
    return QStringLiteral(" Select /*PRG# 6869*/ codigo_produto \"Código\", descricao \"Descrição\" from orvex_ven.produto ");
}

QString TF_RProdutoEstoque::lineLookupStatement()
{
    return QStringLiteral("Select /*PRG# 6869*/ codigo_linha \"Código\", descricao \"Descrição\" from orvex_ven.linha ");
}

void TF_RProdutoEstoque::FormCreate(QObject *sender)
{
    TF_Print_Form5::FormCreate(sender);
    // Both dates start equal, at the same platform::Date value.
    dataInicial->SetDate(platform::Date());
    dataFinal->SetDate(platform::Date());
}

void TF_RProdutoEstoque::FormShow(QObject *sender)
{
    TF_Print_Form5::FormShow(sender);
    // The current company is selected before the list is reloaded.
    DBLookupComboBox1->SetKeyValue(data::EmpresaAtual().toVariant());
    Q_Empresa.close();
    Q_Empresa.open();
}

QString TF_RProdutoEstoque::productText() const
{
    // Float to text to integer, as the platform converts: a value out of the
    // integer range or with a fraction is its conversion error.
    return platform::IntToStr(platform::StrToInt(platform::FloatToStr(NumEdit1->Value())));
}

FormInputs TF_RProdutoEstoque::inputs() const
{
    FormInputs in;
    bool ok = false;
    // A key that is not a number, such as an empty selection, counts as company 0.
    in.empresa = DBLookupComboBox1->KeyValue().toDouble(&ok);
    if (!ok)
        in.empresa = 0;
    // The raw edit text is used here, unlike productText.
    in.produto = NumEdit1->text();
    in.linha = e_Linha->text();
    in.dataInicial = dataInicial->Text();
    in.dataFinal = dataFinal->Text();
    return in;
}

void TF_RProdutoEstoque::productCheck()
{
    // A product of 0 means all products, so no lookup is made.
    if (NumEdit1->Value() != 0) {
        const db::Value d = productDescription(productText());
        if (d.isNull()) {
            // For an unknown code, the error is shown, the label is cleared and focus returns to
            // the edit.
            platform::messageDlg(QStringLiteral("Código Produto Inválido !"), platform::MsgDlgType::Error,
                                 platform::mbYes);
            Label1->setText(QString());
            NumEdit1->setFocus(Qt::OtherFocusReason);
        } else {
            Label1->setText(description(d));
        }
    } else {
        Label1->setText(QStringLiteral("<Todos>"));
    }
}

void TF_RProdutoEstoque::lineCheck()
{
    // Empty text is normalised to "0", so it means all lines.
    if (e_Linha->text().isEmpty())
        e_Linha->setText(QStringLiteral("0"));
    if (e_Linha->text() != QLatin1String("0")) {
        const db::Value d = lineDescription(e_Linha->text());
        if (d.isNull()) {
            platform::messageDlg(QStringLiteral("Linha Inválida !"), platform::MsgDlgType::Error, platform::mbYes);
            Label5->setText(QString());
            e_Linha->setFocus(Qt::OtherFocusReason);
        } else {
            Label5->setText(description(d));
        }
    } else {
        Label5->setText(QStringLiteral("<Todas>"));
    }
}

void TF_RProdutoEstoque::NumEdit1Exit(QObject *)
{
    productCheck();
}

void TF_RProdutoEstoque::e_LinhaExit(QObject *)
{
    lineCheck();
}

void TF_RProdutoEstoque::NumEdit1KeyDown(QObject *, int &key, Qt::KeyboardModifiers)
{
    // F3 in the edit opens the same lookup as its find button.
    if (key == Qt::Key_F3)
        SpeedButton4->Click();
}

void TF_RProdutoEstoque::e_LinhaKeyDown(QObject *, int &key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_F3)
        SpeedButton2->Click();
}

void TF_RProdutoEstoque::SpeedButton4Click(QObject *)
{
    // Focus moves to the edit first, so it is focused when the dialog closes.
    NumEdit1->setFocus(Qt::OtherFocusReason);
    const QVariant r = pesquisaGlobal5().Open(productLookupStatement(), 1, 2, 3, lookup::pgWordSearch, QString());
    // A null or invalid result means the dialog closed without a choice, and the edit is left
    // unchanged.
    if (r.isNull() || !r.isValid())
        return;
    NumEdit1->SetValue(lookupNumber(r));
    // This check fills the description just as leaving the edit would.
    NumEdit1Exit(NumEdit1);
}

void TF_RProdutoEstoque::SpeedButton2Click(QObject *)
{
    e_Linha->setFocus(Qt::OtherFocusReason);
    const QVariant r = pesquisaGlobal5().Open(lineLookupStatement(), 1, 2, 3, lookup::pgWordSearch, QString());
    if (r.isNull() || !r.isValid())
        return;
    e_Linha->setText(r.toString());
    e_LinhaExit(e_Linha);
}

void TF_RProdutoEstoque::B_VisualizaClick(QObject *sender)
{
    // The base handler runs first, then the status from the last run is cleared.
    TF_Print_Form5::B_VisualizaClick(sender);
    ShowStatus({}); // the last run's news

    Request r;
    r.produto = productText();
    r.linha = e_Linha->text();
    // Any index other than 0 selects the synthetic report.
    r.synthetic = rgTipoRelatorio->ItemIndex() != 0;
    r.empresa = DBLookupComboBox1->KeyAsFloat();
    r.dataInicial = dataInicial->Date();
    r.dataFinal = dataFinal->Date();
    RunHooks hooks;
    hooks.parent = this;
    hooks.exportQueries = &exportQueries;
    // Imprime goes through the print dialog, Visualiza to a preview.
    const RunResult done = runReport(queries, layouts, r, {{sender == B_Imprime ? Output::Printer : Output::Preview, {}}}, hooks);
    // The status changes only when runReport returns a message.
    if (!done.message.isEmpty())
        ShowStatus(done.message);
}

} // namespace stock
