#pragma once
// The operator-filter lookup dialogs: a caller's SELECT wrapped in an outer
// query, shown in a read-only grid, narrowed by one condition (field, operator,
// value, case mode) and ordered by a click on a column title. Open returns one
// field of the chosen row, or Null.
//
// TF_PesquisaGlobal5 confirms a search that leaves one row, hides ROWID and
// takes an initial ordering; TF_PesquisaGlobal2 lists "Contendo" first, shows
// every search result as it is and centres on the screen.
#include "db/query.h"
#include "lookup/lookupmodel.h"
#include "lookup/lookupwindow.h"
#include "lookup/sqltext.h"
#include <QVariant>

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace lookup {

enum pgStyle { pgSingle = 0, pgWordSearch = 1 };

class OperatorLookup : public LookupWindow {
    Q_OBJECT
public:
    ~OperatorLookup() override;

    // The predicate for an operator text and a value (see sqltext.h).
    QString Predicado(const QString &operador, const QString &valor) const { return lookup::Predicado(operador, valor); }

    db::Query &query() { return Query; }
    QStringList statementLines() const { return Query.sql(); }
    LookupModel *model() const { return m_model; }
    // Grid row that is current (-1 when the grid is empty).
    int currentRow() const;
    void setCurrentRow(int row);
    CaseMode caseMode() const;

    // Handlers, as the controls and menu items run them.
    void B_OKClick();
    void B_CancelaClick();
    void B_LocalizaClick();          // the search
    void DBGrid1DblClick() { B_OKClick(); }
    void DBGrid1TitleClick(int column);
    void Word_SearchChange();
    void Localizar1Click();

    // Components.
    QToolButton *B_OK = nullptr;
    QToolButton *B_Cancela = nullptr;
    QToolButton *B_Localiza = nullptr; // "&Pesquisar" (B_Pesquisa) in TF_PesquisaGlobal2
    QWidget *Panel1 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QComboBox *ComboBox2 = nullptr;
    QLineEdit *Word_Search = nullptr;
    QRadioButton *RadioMaiuscula = nullptr;
    QRadioButton *RadioMinuscula = nullptr;
    QRadioButton *RadioIdentico = nullptr;
    QTableView *DBGrid1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QMenu *PopupMenu2 = nullptr;
    QAction *Pesquisar1 = nullptr;
    QAction *OK1 = nullptr;
    QAction *Cancela1 = nullptr;
    QAction *Localizar1 = nullptr;

protected:
    enum class Kind { Global5, Global2 };
    explicit OperatorLookup(Kind kind, QWidget *parent);
    QVariant openWith(const QString &sql, int resultField, int defaultField, int defaultOperator, pgStyle style,
                      const QString &orderField);

    void showEvent(QShowEvent *e) override;
    bool keyDown(QWidget *target, QKeyEvent *e) override;

private:
    void buildSearchPanel();
    void openQuery();      // opens Query and refreshes the grid
    void QueryAfterOpen(); // hides ROWID columns

    Kind m_kind;
    db::Query Query;
    LookupModel *m_model = nullptr;
    int m_styleMark = 0;
};

class TF_PesquisaGlobal5 : public OperatorLookup {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget *parent = nullptr);
    QVariant Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                  const QString &OrderField)
    {
        return openWith(SQL, ResultField, DefaultField, DefaultOperator, Style, OrderField);
    }
};

class TF_PesquisaGlobal2 : public OperatorLookup {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget *parent = nullptr);
    QToolButton *&B_Pesquisa = B_Localiza;
    QVariant Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style)
    {
        return openWith(SQL, ResultField, DefaultField, DefaultOperator, Style, QString());
    }
};

} // namespace lookup
