#include "forms/global_form5.h"
#include "forms/enterrule.h"
#include "platform/application.h"
#include "platform/glyphs.h"
#include <QEvent>
#include <QPrintDialog>
#include <QPrinter>

namespace forms {

namespace {
const QString kWhereMarker = QStringLiteral("/* Clausula WHERE */");
const QString kOrderMarker = QStringLiteral("/* Clausula ORDER BY */");

// Restores the default screen cursor on every way out.
struct HourGlass {
    HourGlass() { platform::setScreenCursor(Qt::WaitCursor); }
    ~HourGlass() { platform::setScreenCursor(Qt::ArrowCursor); }
};
} // namespace

TF_Global_Form5::TF_Global_Form5(QWidget *parent) : platform::TForm(parent)
{
    setObjectName(QStringLiteral("F_Global_Form5"));
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    setFixedSize(398, 210);
    setFont(platform::windowFont(11));
    QPalette p = palette();
    p.setColor(QPalette::Window, btnFace());
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);
    // Every window of the chain opens at the screen's centre.
    SetScreenCenter(true);

    m_toolBar = buildToolBar(this);
    Panel_ToolBar = m_toolBar.Panel_ToolBar;
    Panel_TopToolBar = m_toolBar.Panel_TopToolBar;
    ToolBar1 = m_toolBar.ToolBar1;
    Bevel_Panel = m_toolBar.Bevel_Panel;
    Panel_Separator_1 = makePanel(QStringLiteral("Panel_Separator_1"), ToolBar1, Qt::white);
    Panel_Separator_1->setFixedSize(1, 26);
    m_toolBar.add(Panel_Separator_1);
}

TF_Single_Form5::TF_Single_Form5(QWidget *parent) : TF_Global_Form5(parent)
{
    // Resizable, with the system menu and the minimise box only.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(398, 210);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    SetKeyPreview(true);

    B_Sair = m_toolBar.addButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a tela"),
                                 platform::glyph(platform::Glyph::Exit));
    B_Sair->OnClick = [this](QObject *s) { B_SairClick(s); };

    PopupMenu3 = new platform::TPopupMenu(QStringLiteral("PopupMenu3"), this);
    Sair1 = PopupMenu3->addItem(QStringLiteral("Sair1"), QStringLiteral("&Sair"), QKeySequence(Qt::Key_Escape));
    Sair1->OnClick = [this](QObject *s) { Sair1Click(s); };
    SetPopupMenu(PopupMenu3);

    OnCreate = [this](QObject *s) { FormCreate(s); };
    OnShow = [this](QObject *s) { FormShow(s); };
    OnDestroy = [this](QObject *s) { FormDestroy(s); };
    OnKeyPress = [this](QObject *s, QChar &key) { FormKeyPress(s, key); };
}

TF_Single_Form5::~TF_Single_Form5()
{
    RunDestroyEvent();
}

void TF_Single_Form5::RunDestroyEvent()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    if (OnDestroy)
        platform::runHandler([this] { OnDestroy(this); }, this);
}

bool TF_Single_Form5::event(QEvent *e)
{
    // A released window (deleteLater) still has all of its parts here.
    if (e->type() == QEvent::DeferredDelete)
        RunDestroyEvent();
    return TF_Global_Form5::event(e);
}

void TF_Single_Form5::FormCreate(QObject *)
{
    platform::Application::processMessages();
}

void TF_Single_Form5::FormShow(QObject *) {}

void TF_Single_Form5::FormDestroy(QObject *) {}

void TF_Single_Form5::FormKeyPress(QObject *, QChar &key)
{
    EnterKeyRule(*this, key);
}

void TF_Single_Form5::B_SairClick(QObject *)
{
    Close();
}

void TF_Single_Form5::Sair1Click(QObject *)
{
    B_Sair->Click();
}

TF_Consult_Form5::TF_Consult_Form5(QWidget *parent) : TF_Single_Form5(parent)
{
    setObjectName(QStringLiteral("F_Consult_Form5"));
    setWindowTitle(QStringLiteral("F_Consult_Form5"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    B_Sair->setToolTip(QStringLiteral("Fechar a janela"));

    ToolButton1 = new platform::TToolDivider(8, ToolBar1);
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    m_toolBar.add(ToolButton1);
    B_Localiza = m_toolBar.addButton(QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                                     QStringLiteral("Localiza um registro"), platform::glyph(platform::Glyph::Find));
    B_Localiza->OnClick = [this](QObject *s) { B_LocalizaClick(s); };
    b_detalhe = m_toolBar.addButton(QStringLiteral("b_detalhe"), QStringLiteral("&Detalhes"),
                                    QStringLiteral("Exibir detalhes do item selecionado"),
                                    platform::glyph(platform::Glyph::Details));
    b_imprime = m_toolBar.addButton(QStringLiteral("b_imprime"), QStringLiteral("&Imprime"),
                                    QStringLiteral("Imprimir os dados da consulta"),
                                    platform::glyph(platform::Glyph::Print));
    b_grafico = m_toolBar.addButton(QStringLiteral("b_grafico"), QStringLiteral("&Gráfico"),
                                    QStringLiteral("Exibir o gráfico da consulta"),
                                    platform::glyph(platform::Glyph::Chart));
    b_grafico->hide();
}

QPrintDialog *TF_Consult_Form5::PrintDialog1()
{
    if (!m_printDialog) {
        auto *printer = new QPrinter;
        m_printDialog = new QPrintDialog(printer, this);
        connect(m_printDialog, &QObject::destroyed, [printer] { delete printer; });
        m_printDialog->setObjectName(QStringLiteral("PrintDialog1"));
    }
    return m_printDialog;
}

void TF_Consult_Form5::B_LocalizaClick(QObject *)
{
    SetActiveControl(nullptr);
}

QStringList orderSqlBy(const QStringList &sql, const QString &fieldName)
{
    int k = 0;
    for (int i = 0; i < sql.size(); ++i)
        if (sql.at(i).contains(kOrderMarker))
            k = i;
    QStringList out = sql;
    if (k > 0)
        out = out.mid(0, k);
    else
        out.append(kWhereMarker);
    out.append(kOrderMarker);
    QString quoted = fieldName;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    out.append(QStringLiteral("ORDER BY \"%1\"").arg(quoted));
    return out;
}

void TF_Consult_Form5::CliqueTitulo(const TColumn &column)
{
    HourGlass cursor;
    db::Query *query = column.grid ? column.grid->query() : nullptr;
    if (!query)
        throw platform::Exception(QStringLiteral("The grid has no query"));
    const QString fieldName = column.fieldName();
    query->setSql(orderSqlBy(query->sql(), fieldName));
    try {
        query->open();
    } catch (...) {
        column.grid->refresh();
        throw;
    }
    column.grid->refresh();
}

} // namespace forms
