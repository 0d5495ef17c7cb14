/*
 * Runs the word-search lookup dialog and the column-title ordering of a grid over a query. The
 * dialog lays out a toolbar, a search panel and a grid over a LookupModel on its own query.
 * Showing it centres the window and dispatches FormShow, which binds the typed pattern when
 * WordSearch is set and reopens the query. Each search binds the pattern again and reopens. Open
 * waits for the modal result and copies the current row's fields into Results for GetResults. A
 * title click rebuilds the statement with orderByTitle and goes back to the old text when the new
 * one fails to open.
 */
#include "lookup/wordsearchlookup.h"
#include "lookup/sqltext.h"
#include "platform/messagebox.h"
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

namespace lookup {

void OrdenarPorTitulo(QTableView *grid, int column)
{
    auto *model = qobject_cast<LookupModel *>(grid ? grid->model() : nullptr);
    if (!model)
        return;
    db::Query &q = model->query();
    const int f = model->fieldOfColumn(column);
    if (f < 0 || !q.active())
        return;
    const QString name = q.fields(f).fieldName();
    // orderByTitle expects every line to end in CR LF, since it drops the last two characters of
    // the ordering it cuts out.
    const QStringList oldLines = q.sql();
    QString s;
    for (const QString &line : oldLines)
        s += line + QLatin1String("\r\n");

    // Parameter values survive the new text.
    std::vector<std::pair<QString, db::Value>> kept;
    for (int i = 0; i < q.paramCount(); ++i)
        if (q.params(i).isBound())
            kept.emplace_back(q.params(i).name(), q.params(i).value());
    // Values go back by name after each setSql; a name the new text lacks is skipped, because
    // findParam gives null for it.
    auto giveBack = [&] {
        for (const auto &[n, v] : kept)
            if (db::Param *p = q.findParam(n))
                p->setValue(v);
    };

    bool failed = false;
    {
        platform::WaitCursor wait;
        q.setSql(QStringList{orderByTitle(s, name)});
        giveBack();
        try {
            q.close();
            q.open();
        } catch (const platform::Exception &) {
            failed = true;
        }
        // The model is reloaded after success and failure alike, before the outcome is checked.
        model->reload();
    }
    if (!failed) {
        if (model->rowCount() > 0 && model->columnCount() > 0)
            grid->setCurrentIndex(model->index(0, 0)); // the new result from its first row
        return;
    }
    // On failure the old lines and parameter values are restored and reopened; if that also fails,
    // the model is reloaded and the exception goes on to the caller.
    platform::messageDlg(QStringLiteral("Erro no filtro!"), platform::MsgDlgType::Error, platform::mbOK);
    {
        platform::WaitCursor wait;
        q.setSql(oldLines);
        giveBack();
        try {
            q.close();
            q.open();
        } catch (...) {
            model->reload();
            throw;
        }
        model->reload();
    }
    // Reached only after the old statement has reopened.
    platform::Abort();
}

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget *parent) : LookupWindow(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal"));
    setWindowTitle(QStringLiteral("Pesquisa "));
    resize(426, 336);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    QHBoxLayout *row = nullptr;
    v->addWidget(makeToolBarPanel(row));
    B_OK = makeButton(QStringLiteral("&OK"), [this] { B_OKClick(); });
    B_Cancela = makeButton(QStringLiteral("&Cancela"), [this] { B_CancelaClick(); });
    row->addWidget(B_OK);
    row->addWidget(B_Cancela);
    auto *sep = new QFrame(this); // ToolButton1
    sep->setFrameShape(QFrame::VLine);
    sep->setFrameShadow(QFrame::Sunken);
    row->addSpacing(2);
    row->addWidget(sep);
    row->addStretch();

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(62);
    Label1 = new QLabel(QStringLiteral("Modo de Pesquisa:"), Panel1);
    RadioButton1 = new QRadioButton(QStringLiteral("Conteúdo"), Panel1);
    RadioButton2 = new QRadioButton(QStringLiteral("Iniciado por"), Panel1);
    RadioButton3 = new QRadioButton(QStringLiteral("Finalizado por"), Panel1);
    for (QRadioButton *r : {RadioButton1, RadioButton2, RadioButton3}) {
        QFont f = r->font();
        f.setItalic(true);
        r->setFont(f);
    }
    // The first mode is checked by default, so mode() starts at 0, anywhere.
    RadioButton1->setChecked(true);
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setFixedWidth(311);
    B_Pesquisa = makeButton(QStringLiteral("&Pesquisar"), [this] { B_PesquisaClick(); }, Panel1);
    auto *grid = new QGridLayout(Panel1);
    grid->setContentsMargins(6, 4, 6, 4);
    auto *modes = new QHBoxLayout;
    modes->addWidget(Label1);
    modes->addWidget(RadioButton1);
    modes->addWidget(RadioButton2);
    modes->addWidget(RadioButton3);
    modes->addStretch();
    grid->addLayout(modes, 0, 0, 1, 2);
    grid->addWidget(Word_Search, 1, 0);
    grid->addWidget(B_Pesquisa, 1, 1, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);
    setTabOrder(Word_Search, RadioButton1);
    setTabOrder(RadioButton1, RadioButton2);
    setTabOrder(RadioButton2, RadioButton3);
    v->addWidget(Panel1);

    m_model = new LookupModel(Query, this);
    DBGrid1 = makeGrid(this);
    DBGrid1->setModel(m_model);
    v->addWidget(DBGrid1, 1);
    // A double click confirms like OK; a header click orders by that column.
    connect(DBGrid1, &QTableView::doubleClicked, this, [this] { dispatch([this] { DBGrid1DblClick(); }); });
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { dispatch([this, c] { DBGrid1TitleClick(c); }); });

    // In the grid's menu, F3 searches, Return confirms and Escape cancels; the panel's menu binds
    // Return to Pesquisar2Click instead.
    PopupMenu1 = new QMenu(this);
    Pesquisar1 = addMenuItem(PopupMenu1, QStringLiteral("&Pesquisar"), QKeySequence(Qt::Key_F3),
                             [this] { B_PesquisaClick(); });
    PopupMenu1->addSeparator(); // N1
    OK1 = addMenuItem(PopupMenu1, QStringLiteral("OK"), QKeySequence(Qt::Key_Return), [this] { B_OKClick(); });
    Cancela1 = addMenuItem(PopupMenu1, QStringLiteral("Cancela"), QKeySequence(Qt::Key_Escape),
                           [this] { B_CancelaClick(); });
    PopupMenu2 = new QMenu(this);
    Pesquisar2 = addMenuItem(PopupMenu2, QStringLiteral("&Localizar"), QKeySequence(Qt::Key_Return),
                             [this] { Pesquisar2Click(); });
    setContextMenu(DBGrid1, PopupMenu1);
    setContextMenu(Panel1, PopupMenu2);
}

TF_PesquisaGlobal::~TF_PesquisaGlobal()
{
    // The grid lets go of the model before the base destructors delete the child widgets and the
    // model.
    DBGrid1->setModel(nullptr);
}

int TF_PesquisaGlobal::mode() const
{
    if (RadioButton2->isChecked())
        return 1;
    if (RadioButton3->isChecked())
        return 2;
    return 0;
}

void TF_PesquisaGlobal::bindPattern()
{
    // The radio buttons are read at each call, so a change of mode takes effect at the next
    // search.
    Query.paramByName(QStringLiteral("WordSearch")).setAsString(wordSearchPattern(Word_Search->text(), mode()));
}

void TF_PesquisaGlobal::reopen()
{
    Query.close();
    try {
        Query.open();
    } catch (...) {
        m_model->reload();
        throw;
    }
    m_model->reload();
    DBGrid1->resizeColumnsToContents(); // measures the rows in view only
    setCurrentRow(0);
}

int TF_PesquisaGlobal::currentRow() const
{
    return gridCurrentRow(DBGrid1);
}

void TF_PesquisaGlobal::setCurrentRow(int row)
{
    // A row out of range, or a model without columns, leaves the selection as it is.
    if (row >= 0 && row < m_model->rowCount() && m_model->columnCount() > 0)
        DBGrid1->setCurrentIndex(m_model->index(row, 0));
}

void TF_PesquisaGlobal::FormShow()
{
    // Without WordSearch the panel hides, no pattern is bound and the caller's parameters stand.
    // With it, the text is cleared first, so mode 0 binds %% before the first search.
    Pesquisar1->setEnabled(WordSearch);
    Word_Search->clear();
    if (WordSearch) {
        Panel1->show();
        Word_Search->setFocus();
        bindPattern();
    } else {
        Panel1->hide();
        DBGrid1->setFocus();
    }
    reopen();
}

void TF_PesquisaGlobal::showEvent(QShowEvent *e)
{
    LookupWindow::showEvent(e);
    // Centres the window on its own screen, then runs FormShow through dispatch.
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    dispatch([this] { FormShow(); });
}

QVariant TF_PesquisaGlobal::Open()
{
    const int result = exec();
    QVariant value;
    if (result == platform::mrOk && Query.active()) {
        const int row = currentRow();
        const int n = Query.fieldCount();
        // ResultField counts from 1. Example: ResultField 3 over two fields gives f 2, which is
        // out of range, and the exception names 2.
        const int f = ResultField - 1;
        if (f < 0 || f >= n)
            throw platform::Exception(QStringLiteral("List index out of bounds (%1)").arg(f));
        // Without a current row the value stays Null and Results holds n Nulls.
        if (row >= 0)
            value = Query.cell(row, f).toVariant();
        Results.assign(std::size_t(n), QVariant());
        for (int i = 0; i < n && row >= 0; ++i)
            Results[std::size_t(i)] = Query.cell(row, i).toVariant();
    }
    // The query is closed after OK and Cancel alike; after a Cancel, Results keeps its earlier
    // contents.
    Query.close();
    m_model->reload();
    return value;
}

QVariant TF_PesquisaGlobal::GetResults(int index) const
{
    // Index 1 reads Results[0].
    if (index < 1 || index > int(Results.size()))
        return {};
    return Results[std::size_t(index - 1)];
}

void TF_PesquisaGlobal::B_OKClick()
{
    done(platform::mrOk);
}

void TF_PesquisaGlobal::B_CancelaClick()
{
    done(platform::mrCancel);
}

void TF_PesquisaGlobal::B_PesquisaClick()
{
    bindPattern();
    reopen();
}

void TF_PesquisaGlobal::Pesquisar2Click()
{
    B_PesquisaClick();
    focusAfterSearch(Query, Word_Search, DBGrid1);
}

} // namespace lookup
