/*
 * Runs a modal lookup over a caller's SELECT and returns the texts of one or more chosen rows. The
 * constructor builds the widgets, and Open binds the query's fields to the fixed grid columns,
 * fills the field chooser and runs the dialog. search rebuilds the statement from the chooser,
 * operator, value, case mode and active/inactive boxes, then reopens the query through
 * MontarConsultaBase and openQuery. With multiple selection, the SEL marks live only in the
 * query's cached values, so openQuery's clearCachedValues drops them on every reopen.
 * parametrosPesquisa is read by Open and reset after a confirmed pick, on cancel (through done)
 * and on any failure.
 */
#include "lookup/reportlookup.h"
#include "platform/messagebox.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace lookup {

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget *parent) : LookupWindow(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal5Report"));
    setWindowTitle(QStringLiteral("Pesquisa "));
    resize(526, 380);
    move(209, 128);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    QHBoxLayout *row = nullptr;
    v->addWidget(makeToolBarPanel(row));
    // B_Localiza starts disabled and is enabled only while Word_Search holds text (see
    // Word_SearchChange).
    B_OK = makeButton(QStringLiteral("&OK"), [this] { B_OKClick(); });
    B_Cancela = makeButton(QStringLiteral("&Cancela"), [this] { B_CancelaClick(); });
    B_Localiza = makeButton(QStringLiteral("&Localizar"), [this] { B_LocalizaClick(); });
    B_Localiza->setToolTip(QStringLiteral("Localiza um registro"));
    B_Localiza->setEnabled(false);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);
    row->addWidget(B_OK);
    row->addWidget(B_Cancela);
    row->addSpacing(2);
    row->addWidget(divider);
    row->addSpacing(1);
    row->addWidget(B_Localiza);
    row->addStretch();

    // Search panel: choosers and value box with the active filter below them
    // at the left, the case modes stacked at the right.
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(57);
    auto *p1 = new QHBoxLayout(Panel1);
    p1->setContentsMargins(2, 0, 2, 0);
    p1->setSpacing(2);
    auto *panel4 = new QWidget(Panel1);
    auto *p4 = new QVBoxLayout(panel4);
    p4->setContentsMargins(0, 0, 0, 0);
    p4->setSpacing(0);
    auto *panel5 = new QWidget(panel4);
    panel5->setFixedHeight(35);
    auto *p5 = new QHBoxLayout(panel5);
    p5->setContentsMargins(2, 2, 2, 2);
    ComboBox1 = new QComboBox(panel5);
    ComboBox2 = new QComboBox(panel5);
    ComboBox2->addItems({QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
                         QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                         QStringLiteral(">="), QStringLiteral("<>")});
    Word_Search = new QLineEdit(panel5);
    p5->addWidget(ComboBox1, 2);
    p5->addWidget(ComboBox2, 1);
    p5->addWidget(Word_Search, 3);
    pnlAtivo = new QWidget(panel4);
    pnlAtivo->setObjectName(QStringLiteral("pnlAtivo"));
    auto *pa = new QHBoxLayout(pnlAtivo);
    pa->setContentsMargins(4, 0, 2, 0);
    // Only "Ativos" starts checked, matching the state showEvent restores on every show.
    chkAtivos = new QCheckBox(QStringLiteral("Ativos"), pnlAtivo);
    chkInativos = new QCheckBox(QStringLiteral("Inativos"), pnlAtivo);
    chkAtivos->setChecked(true);
    pa->addWidget(chkAtivos);
    pa->addWidget(chkInativos);
    pa->addStretch();
    p4->addWidget(panel5);
    p4->addWidget(pnlAtivo);
    p4->addStretch();
    auto *panel3 = new QWidget(Panel1);
    panel3->setFixedWidth(87);
    auto *p3 = new QVBoxLayout(panel3);
    p3->setContentsMargins(2, 2, 2, 2);
    p3->setSpacing(0);
    RadioMaiuscula = new QRadioButton(QStringLiteral("&Maiúsculas"), panel3);
    RadioMinuscula = new QRadioButton(QStringLiteral("Mi&núsculas"), panel3);
    RadioIdentico = new QRadioButton(QStringLiteral("&Idêntico"), panel3);
    RadioMaiuscula->setChecked(true);
    QFont small(QStringLiteral("Tahoma"));
    small.setPointSize(7);
    small.setBold(true);
    for (QRadioButton *r : {RadioMaiuscula, RadioMinuscula, RadioIdentico}) {
        r->setFont(small);
        p3->addWidget(r);
    }
    p1->addWidget(panel4, 1);
    p1->addWidget(panel3);
    v->addWidget(Panel1);

    // The model has kColumns fixed columns: column 0 is the check column for SEL, and column
    // kActiveColumn carries the active flag, which colours rows but is never shown.
    m_model = new LookupModel(Query, this);
    m_model->setFixedColumnCount(kColumns);
    m_model->setCheckColumn(0);
    m_model->setColourRows(true);
    cxGrid1 = makeGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setModel(m_model);
    cxGrid1->verticalHeader()->hide();
    // The chosen row: white on dark blue (red 10, green 36, blue 106).
    QPalette pal = cxGrid1->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Highlight, QColor(10, 36, 106));
        pal.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    cxGrid1->setPalette(pal);
    cxGrid1->setColumnHidden(kActiveColumn, true);
    v->addWidget(cxGrid1, 1);
    connect(cxGrid1, &QTableView::doubleClicked, this,
            [this] { dispatch([this] { cxGrid1DBTableView1DblClick(); }); });

    pnlMultiplasSelecao = new QWidget(this);
    pnlMultiplasSelecao->setObjectName(QStringLiteral("pnlMultiplasSelecao"));
    pnlMultiplasSelecao->setFixedHeight(25);
    auto *pm = new QHBoxLayout(pnlMultiplasSelecao);
    pm->setContentsMargins(2, 0, 2, 0);
    auto imageButton = [&](QStyle::StandardPixmap icon, const QString &hint, std::function<void()> h) {
        QToolButton *b = makeButton(QString(), std::move(h), pnlMultiplasSelecao);
        b->setFixedSize(25, 23);
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(hint);
        pm->addWidget(b);
        return b;
    };
    b_SelecionarTodos = imageButton(QStyle::SP_DialogApplyButton, QStringLiteral("Selecionar Todos"),
                                    [this] { b_SelecionarTodosClick(); });
    b_DesmarcarTodos = imageButton(QStyle::SP_DialogDiscardButton, QStringLiteral("Desmarcar Todos"),
                                   [this] { b_DesmarcarTodosClick(); });
    b_InverterSelecao = imageButton(QStyle::SP_BrowserReload, QStringLiteral("Inverter Seleção"),
                                    [this] { b_InverterSelecaoClick(); });
    pm->addStretch();
    v->addWidget(pnlMultiplasSelecao);

    // The checkboxes react to clicked, which Qt emits only on user interaction, so the setChecked
    // calls in showEvent start no search.
    connect(Word_Search, &QLineEdit::textChanged, this, [this] { dispatch([this] { Word_SearchChange(); }); });
    connect(chkAtivos, &QCheckBox::clicked, this, [this] { dispatch([this] { B_LocalizaClick(); }); });
    connect(chkInativos, &QCheckBox::clicked, this, [this] { dispatch([this] { B_LocalizaClick(); }); });

    PopupMenu1 = new QMenu(this);
    Pesquisar1 = addMenuItem(PopupMenu1, QStringLiteral("&Localizar"), QKeySequence(Qt::Key_F3),
                             [this] { B_LocalizaClick(); });
    PopupMenu1->addSeparator(); // N1
    OK1 = addMenuItem(PopupMenu1, QStringLiteral("OK"), QKeySequence(Qt::Key_Return), [this] { B_OKClick(); });
    Cancela1 = addMenuItem(PopupMenu1, QStringLiteral("Cancela"), QKeySequence(Qt::Key_Escape),
                           [this] { B_CancelaClick(); });
    PopupMenu2 = new QMenu(this);
    Localizar1 = addMenuItem(PopupMenu2, QStringLiteral("Localizar"), QKeySequence(Qt::Key_Return),
                             [this] { Localizar1Click(); });
    setContextMenu(this, PopupMenu1);
    setContextMenu(Word_Search, PopupMenu2);

    setTabOrder(RadioMaiuscula, RadioMinuscula);
    setTabOrder(RadioMinuscula, RadioIdentico);
    setTabOrder(RadioIdentico, ComboBox1);
    setTabOrder(ComboBox1, ComboBox2);
    setTabOrder(ComboBox2, Word_Search);
    setTabOrder(Word_Search, chkAtivos);
    setTabOrder(chkAtivos, chkInativos);
    setTabOrder(chkInativos, cxGrid1);

    // Resets parametrosPesquisa to its defaults, so a fresh window starts with ResultField 1,
    // DefaultField 2 and DefaultOperator 3.
    LimparParametros(); // FormCreate
}

TF_PesquisaGlobal5Report::~TF_PesquisaGlobal5Report()
{
    // Detaches the model so the grid holds no pointer to it while the window's children are
    // destroyed.
    cxGrid1->setModel(nullptr);
}

int TF_PesquisaGlobal5Report::currentRow() const
{
    return gridCurrentRow(cxGrid1);
}

void TF_PesquisaGlobal5Report::setCurrentRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // Selects the first visible column so the current cell is visible, but the scan stops at
    // column kColumns - 1. In single mode column 0 is hidden, so this lands on column 1.
    int col = 0;
    while (col < kColumns - 1 && cxGrid1->isColumnHidden(col))
        ++col;
    cxGrid1->setCurrentIndex(m_model->index(row, col));
}

CaseMode TF_PesquisaGlobal5Report::caseMode() const
{
    return caseModeOf(RadioMaiuscula, RadioMinuscula);
}

QString TF_PesquisaGlobal5Report::cellText(int row, int field) const
{
    // A field outside the query throws, which Open turns into "no list". A negative row (empty
    // grid) yields an empty text instead.
    if (field < 0 || field >= Query.fieldCount())
        throw platform::Exception(QStringLiteral("List index out of bounds (%1)").arg(field));
    if (row < 0)
        return QString();
    return Query.cell(row, field).asString();
}

std::optional<QStringList> TF_PesquisaGlobal5Report::Open()
{
    std::optional<QStringList> list;
    try {
        TParametrosPesquisa &p = parametrosPesquisa;
        m_multi = p.utilizaMultiplasSelecao;
        pnlMultiplasSelecao->setVisible(m_multi);
        cxGrid1->setColumnHidden(0, !m_multi);
        // Any occurrence of "ATIVO" in the upper-cased statement turns the active filter on with
        // field name ATIVO, unless the caller gave a name.
        if (p.nomeCampoAtivo.isEmpty() && p.Sql.toUpper().contains(QLatin1String("ATIVO")))
            p.nomeCampoAtivo = QStringLiteral("ATIVO");
        m_activeName = p.nomeCampoAtivo;
        pnlAtivo->setVisible(!m_activeName.isEmpty());
        m_sql = p.Sql;

        // Unbinds every column before the query reopens, so no binding from a previous Open points
        // at a field of the new statement.
        for (int c = 0; c < kColumns; ++c)
            m_model->bindColumn(c, -1);
        MontarConsultaBase();
        m_model->setActiveColumn(m_activeName.isEmpty() ? -1 : kActiveColumn);
        if (!m_activeName.isEmpty())
            if (db::Field *f = Query.findField(m_activeName))
                m_model->bindColumn(kActiveColumn, f->index());

        B_Localiza->show();
        Panel1->show();
        Pesquisar1->setEnabled(true);

        ComboBox1->clear();
        int activeEntry = -1, selEntry = -1;
        for (int i = 0; i < Query.fieldCount(); ++i) {
            const QString name = Query.fields(i).fieldName();
            ComboBox1->addItem(name);
            if (name.toUpper() == m_activeName)
                activeEntry = i;
            if (m_multi && name.toUpper() == QLatin1String("SEL"))
                selEntry = i;
            // In multi mode field i goes to column i, so field 0 (SEL) fills the check column.
            // Otherwise field i goes to column i + 1, leaving column 0 unused and hidden.
            m_model->bindColumn(m_multi ? i : i + 1, i); // more fields than columns: index error
        }
        if (activeEntry >= 0) {
            ComboBox1->removeItem(activeEntry);
            // Removing the active entry shifts every later entry up one place, so the remembered
            // SEL position follows it.
            if (selEntry > activeEntry)
                --selEntry;
        }
        const int n = ComboBox1->count();
        // n still counts the SEL entry, which is removed only later, hence n - 1 in multi mode.
        // For example, fields SEL, A and B give n = 3 and lastShown = 2, so columns 1 and 2 are
        // shown and columns 3 to 9 are hidden.
        const int lastShown = m_multi ? n - 1 : n;
        for (int c = 1; c < kActiveColumn; ++c)
            cxGrid1->setColumnHidden(c, c > lastShown);
        cxGrid1->setColumnHidden(kActiveColumn, true);

        QHeaderView *h = cxGrid1->horizontalHeader();
        // Three entries or fewer stretch across the width; more are sized to their contents, with
        // column 1 kept at least 50 pixels wide.
        m_autoWidth = n <= 3;
        if (m_autoWidth) {
            h->setSectionResizeMode(QHeaderView::Stretch);
        } else {
            h->setSectionResizeMode(QHeaderView::Interactive);
            cxGrid1->resizeColumnsToContents();
        }
        h->setSectionResizeMode(0, QHeaderView::Fixed);
        h->resizeSection(0, 41);
        if (!m_autoWidth && h->sectionSize(1) < 50)
            h->resizeSection(1, 50);

        m_model->reload(); // the new bindings
        setCurrentRow(0);
        if (selEntry >= 0)
            ComboBox1->removeItem(selEntry);
        // DefaultField and DefaultOperator are 1-based. The defaults 2 and 3 select the second
        // field and "Contendo". A value past the end, or 0 (index -1), leaves nothing selected.
        const int df = p.DefaultField.toInt() - 1;
        ComboBox1->setCurrentIndex(df < ComboBox1->count() ? df : -1);
        const int dop = p.DefaultOperator.toInt() - 1;
        ComboBox2->setCurrentIndex(dop < ComboBox2->count() ? dop : -1);

        const int result = exec();
        if (result == platform::mrOk) {
            list.emplace();
            // In multi mode ResultField is used as a 0-based field index, so 1 means the first
            // field after SEL at field 0. In single mode it is 1-based, hence rf - 1 below.
            const int rf = p.ResultField.toInt();
            if (!Query.active()) // a failed search left the query closed
                throw platform::Exception(QStringLiteral("Cannot perform this operation on a closed dataset"));
            if (m_multi) {
                if (!Query.isEmpty()) {
                    // Fetching one more row tells whether the result has exactly one row; such a
                    // single row is returned whether or not it is marked.
                    Query.fetchMore(1);
                    const int sel = m_model->fieldOfColumn(0);
                    if (Query.allFetched() && Query.fetchedCount() == 1) {
                        list->append(cellText(0, rf));
                    } else {
                        // Every row is fetched so marks set on rows that were never shown are also
                        // read; only rows whose SEL text is "1" are returned.
                        const int rows = Query.fetchAll();
                        for (int r = 0; r < rows; ++r)
                            if (Query.cell(r, sel).asString() == QLatin1String("1"))
                                list->append(cellText(r, rf));
                    }
                }
            } else {
                list->append(cellText(currentRow(), rf - 1));
            }
            // The parameters are reset only here on a confirmed pick, because done keeps them for
            // mrOk and ResultField is still read after exec returns.
            LimparParametros();
        }
        Query.close();
        m_model->reload();
    } catch (...) {
        // Nothing reaches the caller and nothing is shown; a half-built list
        // would pass for a pick, so there is no list at all.
        list.reset();
        LimparParametros();
        Query.close();
        m_model->reload();
    }
    return list;
}

void TF_PesquisaGlobal5Report::MontarConsultaBase()
{
    Query.close();
    // Wrapping the caller's statement as derived table T lets the added conditions name its result
    // columns, whatever joins or aliases it uses inside.
    Query.setSql({QStringLiteral("SELECT T.*  FROM ("), m_sql, QStringLiteral(") T "), kWhereMarker, kOrderMarker});
    openQuery();
}

void TF_PesquisaGlobal5Report::openQuery()
{
    // Dropping the cached values also drops every SEL mark made by setSelection or a double-click,
    // so each search starts with the marks as the database returns them.
    Query.clearCachedValues();
    try {
        Query.open();
    } catch (...) {
        // Reloads the model before rethrowing so the grid stops showing rows of the query that
        // failed to open.
        m_model->reload();
        throw;
    }
    m_model->reload();
    setCurrentRow(0);
}

void TF_PesquisaGlobal5Report::search(bool singleRowRule)
{
    const bool activeFilter = !m_activeName.isEmpty();
    // With the active filter on and both boxes cleared, a message is shown and the query stays as
    // it was.
    if (activeFilter && !chkAtivos->isChecked() && !chkInativos->isChecked()) {
        platform::messageDlg(QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"),
                             platform::MsgDlgType::Information, platform::mbOK);
        return;
    }
    // Resets the statement to the unfiltered base, so the query is opened once without a filter
    // before the filtered statement replaces it.
    MontarConsultaBase();
    {
        platform::WaitCursor wait;
        QStringList lines = Query.sql();
        putFilterLine(lines, filterLine(ComboBox1->currentText(), caseMode(), ComboBox2->currentText(),
                                        Word_Search->text()));
        if (activeFilter) {
            QString tail;
            // One checked box adds "= 1" or "= 0" for the active field. With both checked, an
            // empty line is appended and active and inactive rows both stay.
            if (chkAtivos->isChecked() && !chkInativos->isChecked())
                tail = QLatin1String(" AND ") + m_activeName + QLatin1String(" = 1 ");
            else if (chkInativos->isChecked() && !chkAtivos->isChecked())
                tail = QLatin1String(" AND ") + m_activeName + QLatin1String(" = 0 ");
            lines.append(tail);
        }
        Query.setSql(lines);
        openQuery();
    }
    // The single-row rule applies only to searches started from the button, the menu or a
    // checkbox. The search run when the dialog is shown lists the rows without confirming.
    if (!singleRowRule || Query.isEmpty())
        return;
    // Two or more rows put the first one current and call Abort instead of confirming; exactly one
    // row confirms the dialog at once.
    if (m_model->rowCount() >= 2) {
        setCurrentRow(0);
        platform::Abort();
    }
    B_OKClick();
}

void TF_PesquisaGlobal5Report::setSelection(int mode)
{
    if (!Query.active() || Query.isEmpty())
        return;
    const int sel = m_model->fieldOfColumn(0);
    if (sel < 0)
        return;
    const int current = currentRow();
    // Loads all rows first so the marks cover the whole result, not only the rows fetched so far.
    // The values go only to the local cache, and the current row is restored afterwards.
    const int rows = Query.fetchAll();
    m_model->syncRows();
    for (int r = 0; r < rows; ++r) {
        int v = mode;
        if (mode < 0)
            v = Query.cell(r, sel).asFloat() == 0 ? 1 : 0;
        Query.setCachedValue(r, sel, db::Value::fromInteger(v));
    }
    m_model->refreshAll();
    setCurrentRow(current);
}

void TF_PesquisaGlobal5Report::showEvent(QShowEvent *e)
{
    LookupWindow::showEvent(e);
    Word_Search->setFocus();
    Word_Search->selectAll();
    // Every show restores the filter to active rows only and runs an unconfirmed search through
    // dispatch, like the other handlers.
    chkInativos->setChecked(false);
    chkAtivos->setChecked(true);
    dispatch([this] { search(false); });
}

void TF_PesquisaGlobal5Report::done(int r)
{
    // Any close other than OK resets the parameters, so the next Open starts from the defaults.
    if (r != platform::mrOk)
        LimparParametros();
    LookupWindow::done(r);
}

void TF_PesquisaGlobal5Report::B_OKClick()
{
    done(platform::mrOk);
}

void TF_PesquisaGlobal5Report::B_CancelaClick()
{
    done(platform::mrCancel);
}

void TF_PesquisaGlobal5Report::Word_SearchChange()
{
    B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}

void TF_PesquisaGlobal5Report::Localizar1Click()
{
    B_LocalizaClick();
    // After the search, focusAfterSearch is given the query, the value box and the grid to choose
    // where focus goes.
    focusAfterSearch(Query, Word_Search, cxGrid1);
}

void TF_PesquisaGlobal5Report::cxGrid1DBTableView1DblClick()
{
    if (!Query.active() || Query.isEmpty())
        return;
    // A double-click in multi mode marks the row under the cursor in the cache before confirming,
    // so that row is in the list even if its box was not checked.
    if (m_multi) {
        const int sel = m_model->fieldOfColumn(0);
        if (sel >= 0)
            m_model->setCachedValue(currentRow(), sel, db::Value::fromInteger(1));
    }
    B_OKClick();
}

} // namespace lookup
