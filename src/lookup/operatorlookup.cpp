/*
 * Implements the two lookup dialogs that search a query by field, operator and word. Kind::Global5
 * and Kind::Global2 share this class and differ in layout, operator order, ROWID handling and what
 * a search does. openWith wraps the caller's SQL and opens it into a LookupModel shown by DBGrid1.
 * It then sets up the search panel, runs the dialog modally, returns the chosen row's result field
 * and closes the query again. Meanwhile B_LocalizaClick puts a filter line and DBGrid1TitleClick
 * an order line into the query's SQL text, each followed by openQuery, which reopens and refreshes
 * model, columns and current row.
 */
#include "lookup/operatorlookup.h"
#include "platform/exceptions.h"
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace lookup {

OperatorLookup::OperatorLookup(Kind kind, QWidget *parent) : LookupWindow(parent), m_kind(kind)
{
    const bool g5 = kind == Kind::Global5;
    setWindowTitle(QStringLiteral("Pesquisa "));
    if (g5) {
        setObjectName(QStringLiteral("F_PesquisaGlobal5"));
        resize(540, 438);
        // Global5 has a fixed size and place; Global2 is centred on its screen at each show
        // instead.
        move(209, 128);
    } else {
        setObjectName(QStringLiteral("F_PesquisaGlobal2"));
        resize(705, 440);
    }

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    QHBoxLayout *row = nullptr;
    v->addWidget(makeToolBarPanel(row));
    B_OK = makeButton(QStringLiteral("&OK"), [this] { B_OKClick(); });
    B_Cancela = makeButton(QStringLiteral("&Cancela"), [this] { B_CancelaClick(); });
    row->addWidget(B_OK);
    row->addWidget(B_Cancela);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);
    row->addSpacing(2);
    row->addWidget(divider);
    // Only Global5 has Localizar in the tool bar; Global2's search button is made inside the
    // search panel.
    if (g5) {
        row->addSpacing(1); // Panel2
        B_Localiza = makeButton(QStringLiteral("&Localizar"), [this] { B_LocalizaClick(); });
        B_Localiza->setToolTip(QStringLiteral("Localiza um registro"));
        B_Localiza->setEnabled(false);
        row->addWidget(B_Localiza);
    }
    row->addStretch();

    // For Global2 this also creates B_Localiza, which openWith uses for both kinds.
    buildSearchPanel();
    v->addWidget(Panel1);

    m_model = new LookupModel(Query, this);
    DBGrid1 = makeGrid(this);
    DBGrid1->setModel(m_model);
    v->addWidget(DBGrid1, 1);
    connect(DBGrid1, &QTableView::doubleClicked, this, [this] { dispatch([this] { DBGrid1DblClick(); }); });
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { dispatch([this, c] { DBGrid1TitleClick(c); }); });

    PopupMenu1 = new QMenu(this);
    // F3 searches in both kinds; openWith enables it only for the word-search style.
    Pesquisar1 = addMenuItem(PopupMenu1, g5 ? QStringLiteral("&Localizar") : QStringLiteral("&Pesquisar"),
                             QKeySequence(Qt::Key_F3), [this] { B_LocalizaClick(); });
    PopupMenu1->addSeparator(); // N1
    OK1 = addMenuItem(PopupMenu1, QStringLiteral("OK"), QKeySequence(Qt::Key_Return), [this] { B_OKClick(); });
    Cancela1 = addMenuItem(PopupMenu1, QStringLiteral("Cancela"), QKeySequence(Qt::Key_Escape),
                           [this] { B_CancelaClick(); });
    PopupMenu2 = new QMenu(this);
    Localizar1 = addMenuItem(PopupMenu2, QStringLiteral("Localizar"), QKeySequence(Qt::Key_Return),
                             [this] { Localizar1Click(); });
    // The key rule walks up from the focused control: in the grid or on the window, Return
    // confirms and Escape cancels. In Global5's word box or anywhere in Global2's search panel,
    // Return reaches Localizar1, while Escape passes on up to the window's menu and cancels.
    setContextMenu(this, PopupMenu1);
    setContextMenu(DBGrid1, PopupMenu1);
    setContextMenu(g5 ? static_cast<QWidget *>(Word_Search) : Panel1, PopupMenu2);

    setTabOrder(Panel1, DBGrid1);
}

OperatorLookup::~OperatorLookup()
{
    // The grid stops reading through the model before the rest of the dialog goes.
    DBGrid1->setModel(nullptr);
}

void OperatorLookup::buildSearchPanel()
{
    const bool g5 = m_kind == Kind::Global5;
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(g5 ? 54 : 51);
    ComboBox1 = new QComboBox(Panel1);
    ComboBox2 = new QComboBox(Panel1);
    Word_Search = new QLineEdit(Panel1);
    RadioMaiuscula = new QRadioButton(QStringLiteral("&Maiúsculas"), Panel1);
    RadioMinuscula = new QRadioButton(QStringLiteral("Mi&núsculas"), Panel1);
    RadioIdentico = new QRadioButton(QStringLiteral("&Idêntico"), Panel1);
    RadioMaiuscula->setChecked(true);
    const QStringList ops5 = {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
                              QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="),
                              QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<>")};
    QStringList ops = ops5;
    // Global2 moves Contendo to the front and keeps the comparisons; e.g. operator item 1 is
    // Iniciado in Global5 but Contendo in Global2.
    if (!g5)
        ops = QStringList{QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado")}
              + ops5.mid(3);
    ComboBox2->addItems(ops);

    QFont small(QStringLiteral("Tahoma"));
    small.setPointSize(7);
    small.setBold(true);
    auto *grid = new QGridLayout(Panel1);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setVerticalSpacing(0);
    if (g5) {
        // Global5 stacks the three radio buttons in a small bold font beside full-height boxes.
        for (QRadioButton *r : {RadioMaiuscula, RadioMinuscula, RadioIdentico})
            r->setFont(small);
        grid->addWidget(ComboBox1, 0, 0, 3, 1, Qt::AlignVCenter);
        grid->addWidget(ComboBox2, 0, 1, 3, 1, Qt::AlignVCenter);
        grid->addWidget(Word_Search, 0, 2, 3, 1, Qt::AlignVCenter);
        grid->addWidget(RadioMaiuscula, 0, 3);
        grid->addWidget(RadioMinuscula, 1, 3);
        grid->addWidget(RadioIdentico, 2, 3);
        grid->setColumnStretch(0, 2);
        grid->setColumnStretch(1, 1);
        grid->setColumnStretch(2, 3);
        // Only Global5 follows the typed text, to enable or disable its Localizar button.
        connect(Word_Search, &QLineEdit::textChanged, this, [this] { dispatch([this] { Word_SearchChange(); }); });
        setTabOrder(ComboBox1, ComboBox2);
        setTabOrder(ComboBox2, Word_Search);
        setTabOrder(Word_Search, RadioMaiuscula);
        setTabOrder(RadioMaiuscula, RadioMinuscula);
        setTabOrder(RadioMinuscula, RadioIdentico);
    } else {
        QFont bold = ComboBox2->font();
        bold.setBold(true);
        ComboBox2->setFont(bold);
        B_Localiza = makeButton(QStringLiteral("&Pesquisar"), [this] { B_LocalizaClick(); }, Panel1);
        // Global2's button is a child of Panel1 and so hides with it; openWith tests the parent to
        // tell the two kinds apart.
        B_Localiza->setObjectName(QStringLiteral("B_Pesquisa"));
        auto *radios = new QHBoxLayout;
        radios->addWidget(RadioMaiuscula);
        radios->addWidget(RadioMinuscula);
        radios->addWidget(RadioIdentico);
        radios->addStretch();
        grid->addWidget(ComboBox1, 0, 0);
        grid->addWidget(ComboBox2, 0, 1);
        grid->addWidget(Word_Search, 0, 2);
        grid->addLayout(radios, 1, 0, 1, 2);
        grid->addWidget(B_Localiza, 1, 2, Qt::AlignRight);
        grid->setColumnStretch(0, 2);
        grid->setColumnStretch(1, 1);
        grid->setColumnStretch(2, 3);
        setTabOrder(ComboBox1, ComboBox2);
        setTabOrder(ComboBox2, Word_Search);
        setTabOrder(Word_Search, RadioMinuscula);
        setTabOrder(RadioMinuscula, RadioMaiuscula);
        setTabOrder(RadioMaiuscula, RadioIdentico);
    }
}

int OperatorLookup::currentRow() const
{
    return gridCurrentRow(DBGrid1);
}

void OperatorLookup::setCurrentRow(int row)
{
    // A row the model has not read is ignored.
    if (row < 0 || row >= m_model->rowCount())
        return;
    int col = 0;
    // The current index goes to the first shown column, so it never lands on a hidden ROWID
    // column; with every column hidden, column 0.
    while (col < m_model->columnCount() && DBGrid1->isColumnHidden(col))
        ++col;
    if (col >= m_model->columnCount())
        col = 0;
    DBGrid1->setCurrentIndex(m_model->index(row, col));
}

CaseMode OperatorLookup::caseMode() const
{
    return caseModeOf(RadioMaiuscula, RadioMinuscula);
}

void OperatorLookup::openQuery()
{
    try {
        Query.open();
    } catch (...) {
        m_model->reload();
        throw;
    }
    m_model->reload();
    QueryAfterOpen();
    DBGrid1->resizeColumnsToContents(); // measures the rows in view only
    setCurrentRow(0);
}

void OperatorLookup::QueryAfterOpen()
{
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const int f = m_model->fieldOfColumn(c);
        // Hidden only in Global5 and only for a field named ROWID in any case; every other column
        // is shown again, undoing an earlier hide.
        const bool rowid = m_kind == Kind::Global5 && f >= 0
                           && Query.fields(f).fieldName().toUpper() == QLatin1String("ROWID");
        DBGrid1->setColumnHidden(c, rowid);
    }
}

QVariant OperatorLookup::openWith(const QString &sql, int resultField, int defaultField, int defaultOperator,
                                  pgStyle style, const QString &orderField)
{
    Query.close();
    // The caller's SQL is wrapped as a subquery, so its own clauses stay inside the parentheses
    // whatever lines follow; an initial ORDER BY is added only when orderField is not empty after
    // trimControl.
    QStringList lines = {QStringLiteral("SELECT * FROM ("), sql, QStringLiteral(")"), kWhereMarker, kOrderMarker};
    const QString order = trimControl(orderField);
    if (!order.isEmpty())
        lines.append(QLatin1String("ORDER BY ") + quoteIdentifier(order));
    Query.setSql(lines);
    openQuery();

    if (style == pgWordSearch) {
        // Only Global5's tool-bar button needs its own show or hide; Global2's follows Panel1.
        if (B_Localiza->parentWidget() != Panel1)
            B_Localiza->show();
        Panel1->show();
        Pesquisar1->setEnabled(true);
        ComboBox1->clear();
        int rowid = -1;
        for (int i = 0; i < Query.fieldCount(); ++i) {
            ComboBox1->addItem(Query.fields(i).fieldName());
            if (Query.fields(i).fieldName().toUpper() == QLatin1String("ROWID"))
                rowid = i;
        }
        // defaultField is 1-based: 2 selects the second field, while 0 or a number past the list
        // gives -1, no selection.
        ComboBox1->setCurrentIndex(defaultField - 1 < ComboBox1->count() ? defaultField - 1 : -1);
        if (m_kind == Kind::Global5 && rowid >= 0) {
            const int selected = ComboBox1->currentIndex();
            ComboBox1->removeItem(rowid);
            // Removing ROWID shifts later items down one; e.g. fields A, ROWID, B with B selected
            // (2) leave B selected at 1, and a selected ROWID leaves nothing selected.
            ComboBox1->setCurrentIndex(selected > rowid ? selected - 1 : (selected == rowid ? -1 : selected));
        }
        // defaultOperator follows the same 1-based rule over this kind's operator order.
        ComboBox2->setCurrentIndex(defaultOperator - 1 < ComboBox2->count() ? defaultOperator - 1 : -1);
        // showEvent reads m_styleMark to decide where the focus starts.
        m_styleMark = 1;
    } else {
        if (B_Localiza->parentWidget() != Panel1)
            B_Localiza->hide();
        Panel1->hide();
        Pesquisar1->setEnabled(false);
        m_styleMark = 0;
    }

    // Runs modally; the query stays open, so the grid can be browsed and searched until the dialog
    // closes.
    const int result = exec();
    QVariant value;
    if (result == platform::mrOk && Query.active()) {
        const int f = resultField - 1;
        // resultField is 1-based too; one outside the query's fields throws, and only after OK.
        if (f < 0 || f >= Query.fieldCount())
            throw platform::Exception(QStringLiteral("List index out of bounds (%1)").arg(f));
        const int row = currentRow();
        // A result without rows gives a null QVariant, as Cancel does.
        if (row >= 0)
            value = Query.cell(row, f).toVariant();
    }
    // Closed and the model reset after OK and Cancel alike.
    Query.close();
    m_model->reload();
    return value;
}

void OperatorLookup::showEvent(QShowEvent *e)
{
    LookupWindow::showEvent(e);
    if (m_kind == Kind::Global5) {
        if (m_styleMark == 1) {
            Word_Search->setFocus();
            Word_Search->selectAll();
        } else {
            DBGrid1->setFocus();
        }
    } else {
        if (const QScreen *s = screen())
            move(s->availableGeometry().center() - rect().center());
        if (Panel1->isVisibleTo(this))
            Word_Search->setFocus();
        else
            DBGrid1->setFocus();
    }
}

bool OperatorLookup::keyDown(QWidget *target, QKeyEvent *e)
{
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (!enter)
        return false;
    // Reached only for an Enter that no enabled menu item took.
    if (m_kind == Kind::Global5 && target == Word_Search) {
        B_LocalizaClick();
        return true;
    }
    if (m_kind == Kind::Global2 && target == DBGrid1) {
        B_OKClick();
        return true;
    }
    return false;
}

void OperatorLookup::B_OKClick()
{
    done(platform::mrOk);
}

void OperatorLookup::B_CancelaClick()
{
    done(platform::mrCancel);
}

void OperatorLookup::B_LocalizaClick()
{
    {
        // The wait cursor lives only for the search, so it is gone before the dialog closes or the
        // command is ended below.
        platform::WaitCursor wait;
        QStringList lines = Query.sql();
        // The filter combines the chosen field, case mode, operator text and typed word.
        putFilterLine(lines, filterLine(ComboBox1->currentText(), caseMode(), ComboBox2->currentText(),
                                        Word_Search->text()));
        Query.setSql(lines);
        openQuery();
    }
    // Global2 always stays open to show the result; Global5 with no rows also stays, ready for a
    // new word.
    if (m_kind == Kind::Global2 || Query.isEmpty())
        return;
    // One row confirms at once; several go back to the first and end the
    // command that started the search.
    if (m_model->rowCount() >= 2) {
        // The first match becomes current before the command is ended.
        setCurrentRow(0);
        platform::Abort();
    }
    B_OKClick();
}

void OperatorLookup::DBGrid1TitleClick(int column)
{
    const int f = m_model->fieldOfColumn(column);
    if (f < 0 || !Query.active())
        return;
    const QString name = Query.fields(f).fieldName();
    platform::WaitCursor wait;
    QStringList lines = Query.sql();
    // Orders the current results by the clicked column's field name; an unbound column or closed
    // query was ignored above.
    putOrderLine(lines, name);
    Query.setSql(lines);
    openQuery();
}

void OperatorLookup::Word_SearchChange()
{
    // Only Global5's button follows the text; its F3 item stays as openWith set it.
    if (m_kind == Kind::Global5)
        B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}

void OperatorLookup::Localizar1Click()
{
    B_LocalizaClick();
    focusAfterSearch(Query, Word_Search, DBGrid1);
}

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget *parent) : OperatorLookup(Kind::Global5, parent) {}

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget *parent) : OperatorLookup(Kind::Global2, parent) {}

} // namespace lookup
