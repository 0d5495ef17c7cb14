#pragma once
// The multi-selection report lookup: the operator search of TF_PesquisaGlobal5
// over a caller's statement, a filter on active and inactive rows, and with
// multiple selection a SEL check-box column edited only in the query's local
// cache (nothing is written to the database). Open returns the chosen values
// as texts, or no list when the user cancels or anything fails.
#include "db/query.h"
#include "lookup/lookupmodel.h"
#include "lookup/lookupwindow.h"
#include "lookup/operatorlookup.h"
#include "lookup/sqltext.h"
#include <QStringList>
#include <QVariant>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace lookup {

// What the caller hands to one Open; reset after every use.
struct TParametrosPesquisa {
    QString Sql;
    QVariant ResultField = 1;     // with multiple selection counted over the fields after SEL
    QVariant DefaultField = 2;    // over the chooser's entries (no SEL, no active flag)
    QVariant DefaultOperator = 3; // "Contendo"
    QString nomeCampoAtivo;       // upper case; empty: detected from Sql
    pgStyle Style = pgWordSearch; // kept, not read
    bool utilizaMultiplasSelecao = false;
};

class TF_PesquisaGlobal5Report : public LookupWindow {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(QWidget *parent = nullptr);
    ~TF_PesquisaGlobal5Report() override;

    TParametrosPesquisa parametrosPesquisa;
    void LimparParametros() { parametrosPesquisa = TParametrosPesquisa(); }

    // Shows the dialog modally; the list of a confirmed pick, else none.
    std::optional<QStringList> Open();

    db::Query &query() { return Query; }
    LookupModel *model() const { return m_model; }
    int currentRow() const;
    void setCurrentRow(int row);
    bool columnAutoWidth() const { return m_autoWidth; }

    // Handlers.
    void B_OKClick();
    void B_CancelaClick();
    void B_LocalizaClick() { search(true); }
    void Word_SearchChange();
    void Localizar1Click();
    void cxGrid1DBTableView1DblClick();
    void b_SelecionarTodosClick() { setSelection(1); }
    void b_DesmarcarTodosClick() { setSelection(0); }
    void b_InverterSelecaoClick() { setSelection(-1); }

    // Components.
    QToolButton *B_OK = nullptr;
    QToolButton *B_Cancela = nullptr;
    QToolButton *B_Localiza = nullptr;
    QWidget *Panel1 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QComboBox *ComboBox2 = nullptr;
    QLineEdit *Word_Search = nullptr;
    QRadioButton *RadioMaiuscula = nullptr;
    QRadioButton *RadioMinuscula = nullptr;
    QRadioButton *RadioIdentico = nullptr;
    QWidget *pnlAtivo = nullptr;
    QCheckBox *chkAtivos = nullptr;
    QCheckBox *chkInativos = nullptr;
    QWidget *pnlMultiplasSelecao = nullptr;
    QToolButton *b_SelecionarTodos = nullptr;
    QToolButton *b_DesmarcarTodos = nullptr;
    QToolButton *b_InverterSelecao = nullptr;
    QTableView *cxGrid1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QMenu *PopupMenu2 = nullptr;
    QAction *Pesquisar1 = nullptr;
    QAction *OK1 = nullptr;
    QAction *Cancela1 = nullptr;
    QAction *Localizar1 = nullptr;

    static constexpr int kColumns = 11; // check box, nine shown, the active flag
    static constexpr int kActiveColumn = 10;

    void done(int r) override; // FormCloseQuery: a close without OK resets the parameters

protected:
    void showEvent(QShowEvent *e) override;

private:
    void MontarConsultaBase();
    void openQuery();
    void search(bool singleRowRule);
    void setSelection(int mode); // 1 all, 0 none, -1 invert
    QString cellText(int row, int field) const;
    CaseMode caseMode() const;

    db::Query Query;
    LookupModel *m_model = nullptr;
    QString m_sql;
    QString m_activeName;
    bool m_multi = false;
    bool m_autoWidth = true;
};

} // namespace lookup
