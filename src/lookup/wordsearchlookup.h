#pragma once
// The word-search lookup dialog: the caller writes its own statement into the
// dialog's query, with a parameter WordSearch for the search text, which
// reaches the database only as that bound value. A click on a column title
// orders by that column, the next click in the other direction.
#include "db/query.h"
#include "lookup/lookupmodel.h"
#include "lookup/lookupwindow.h"
#include <QVariant>
#include <vector>

class QLabel;
class QLineEdit;
class QRadioButton;

namespace lookup {

// Orders the rows of a grid over a query (a LookupModel) by the clicked
// column: ascending, then descending, then ascending again. A rebuilt
// statement that does not run shows "Erro no filtro!", brings the old one back
// and ends the command silently.
void OrdenarPorTitulo(QTableView *grid, int column);

class TF_PesquisaGlobal : public LookupWindow {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget *parent = nullptr);
    ~TF_PesquisaGlobal() override;

    int ResultField = 1;
    bool WordSearch = false;

    // The dialog's query: the caller writes the statement and binds its other parameters.
    db::Query &query() { return Query; }
    LookupModel *model() const { return m_model; }

    // Shows the dialog modally; after OK the value of field ResultField of the
    // current row (Null for a null value or an empty grid), else Null.
    QVariant Open();
    // Field index (from 1) of the row picked at the last confirmed Open; Null
    // outside the fields of that pick or before any.
    QVariant GetResults(int index) const;

    int currentRow() const;
    void setCurrentRow(int row);

    // Handlers.
    void B_OKClick();
    void B_CancelaClick();
    void B_PesquisaClick();
    void DBGrid1DblClick() { B_OKClick(); }
    void DBGrid1TitleClick(int column) { OrdenarPorTitulo(DBGrid1, column); }
    void Pesquisar2Click();
    void FormShow();

    // Components.
    QToolButton *B_OK = nullptr;
    QToolButton *B_Cancela = nullptr;
    QWidget *Panel1 = nullptr;
    QLabel *Label1 = nullptr;
    QRadioButton *RadioButton1 = nullptr;
    QRadioButton *RadioButton2 = nullptr;
    QRadioButton *RadioButton3 = nullptr;
    QLineEdit *Word_Search = nullptr;
    QToolButton *B_Pesquisa = nullptr;
    QTableView *DBGrid1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QMenu *PopupMenu2 = nullptr;
    QAction *Pesquisar1 = nullptr;
    QAction *OK1 = nullptr;
    QAction *Cancela1 = nullptr;
    QAction *Pesquisar2 = nullptr;

protected:
    void showEvent(QShowEvent *e) override;

private:
    int mode() const;
    void bindPattern();
    void reopen();

    db::Query Query;
    LookupModel *m_model = nullptr;
    std::vector<QVariant> Results;
};

} // namespace lookup
