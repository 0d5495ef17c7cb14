#pragma once
// TF_Erro: the suite's error dialog and the module's exception handler
// (Translate). One instance, F_Erro, lives from load to LibExit, owned by the
// module's application object.
#include "platform/exceptions.h"
#include "platform/form.h"
#include <QStringList>

class QPlainTextEdit;

namespace platform {
class TMenuItem;
class TPopupMenu;
class TSpeedButton;
} // namespace platform

namespace errors {

class BandBackground;
class ExclamationIcon;

class TF_Erro : public platform::TForm {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget *parent = nullptr);
    ~TF_Erro() override;

    // The application's exception handler. Of the exception only its text is
    // used. Failures of its own database work leave it (the application shows
    // them once with the default display, never through this handler again).
    void Translate(QObject *sender, const platform::Exception &e);

    void SpeedButton1Click(QObject *sender);          // "&OK" and "Fechar": modal result mrOk
    void Copiarinformaestcnicas1Click(QObject *sender); // technical information to the clipboard

    // The raw text of the last exception that went the message road.
    const QString &sMensagemTecnica() const { return m_sMensagemTecnica; }
    // The lines Memo1 holds.
    const QStringList &memoLines() const { return m_memoLines; }
    // True while the dialog is up for an error (between B4's start and its end).
    bool isShowingError() const { return m_showing; }

    // Components, in declared order.
    BandBackground *Image1 = nullptr;
    platform::TSpeedButton *SpeedButton1 = nullptr;
    ExclamationIcon *Image2 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    platform::TPopupMenu *PopupMenu1 = nullptr;
    platform::TMenuItem *Copiarinformaestcnicas1 = nullptr;
    platform::TMenuItem *Fechar1 = nullptr;

private:
    void messageRoad(const QString &raw);
    void accountingRoad();
    void setMemoText(const QString &text);
    int showModalCentered();

    QString m_sMensagemTecnica;
    QStringList m_memoLines;
    bool m_showing = false;
};

} // namespace errors
