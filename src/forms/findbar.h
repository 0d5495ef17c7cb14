#pragma once
// The find bar of the preview window: a text box, previous and next, match
// case, match accents (off: "exportacao" finds "EXPORTAÇÃO") and the number
// of hits found so far. It drives the viewer's search of
// the produced pages; the window opens it (Ctrl+F) and closes it (Escape).
// Captions and hints come from the window's translation table; the wording
// of the count follows SetLanguage. Owned by its window; uses the viewer.
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace report {
class Viewer;
}

namespace forms {

class TFindBar : public QWidget {
    Q_OBJECT
public:
    TFindBar(report::Viewer *viewer, QWidget *parent);

    QLabel *L_Localizar;
    QLineEdit *E_Localizar;
    QToolButton *B_Anterior;
    QToolButton *B_Proxima;
    QCheckBox *CB_Maiusculas;
    QCheckBox *CB_Acentos;
    QLabel *L_Ocorrencias;
    QToolButton *B_FecharBusca;

    // Shows the bar, the caret in the text box with its text selected, and
    // searches that text again.
    void Open();
    // Hides the bar and ends the search: no highlights remain.
    void Close();
    void FindNext();
    void FindPrevious();

    // 1 Portuguese, 2 Spanish, 3 English.
    void SetLanguage(int language);
    // The count as shown: "3 de 17", a "+" while pages are still coming.
    static QString countText(int language, int current, int total, bool finished, bool searching);

signals:
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    void search();
    void showCount();

    report::Viewer *m_viewer;
    int m_language = 1;
};

} // namespace forms
