#include "errors/erro.h"
#include "db/query.h"
#include "errors/artwork.h"
#include "errors/inconsistencia.h"
#include "errors/messages.h"
#include "platform/application.h"
#include "platform/menu.h"
#include "platform/messagebox.h"
#include "platform/speedbutton.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <exception>

namespace errors {

namespace {
const QColor kNavy(0x00, 0x00, 0x80);
} // namespace

TF_Erro::TF_Erro(QWidget *parent) : platform::TForm(parent)
{
    setObjectName(QStringLiteral("F_Erro"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Mensagem"));
    setFixedSize(479, 208);
    setFont(platform::windowFont(11));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);

    Image1 = new BandBackground(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 479, 208);

    SpeedButton1 = new platform::TSpeedButton(QStringLiteral("SpeedButton1"), QStringLiteral("&OK"), QString(), this);
    SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    SpeedButton1->setFixedSize(100, 25);
    SpeedButton1->move(270, 169);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    SpeedButton1->OnClick = [this](QObject *sender) { SpeedButton1Click(sender); };

    Image2 = new ExclamationIcon(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(164, 14, 53, 57);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(159, 71, 305, 90);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setFont(platform::windowFont(11));
    QPalette mp = Memo1->palette();
    mp.setColor(QPalette::Text, kNavy);
    mp.setColor(QPalette::Base, Qt::white);
    Memo1->setPalette(mp);
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);

    // Enter anywhere in the dialog is the "Fechar" item's shortcut (the numeric
    // keypad's Enter as well).
    PopupMenu1 = new platform::TPopupMenu(QStringLiteral("PopupMenu1"), this);
    Copiarinformaestcnicas1 =
        PopupMenu1->addItem(QStringLiteral("Copiarinformaestcnicas1"), QStringLiteral("Copiar informações técnicas"));
    Fechar1 = PopupMenu1->addItem(QStringLiteral("Fechar1"), QStringLiteral("Fechar"), QKeySequence(Qt::Key_Return));
    Fechar1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    Copiarinformaestcnicas1->OnClick = [this](QObject *sender) { Copiarinformaestcnicas1Click(sender); };
    Fechar1->OnClick = [this](QObject *sender) { SpeedButton1Click(sender); };
    connect(Memo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(Memo1->viewport()->mapToGlobal(pos)); });

    Memo1->setFocus();
}

TF_Erro::~TF_Erro() = default;

void TF_Erro::SpeedButton1Click(QObject *)
{
    SetModalResult(platform::mrOk);
}

void TF_Erro::Copiarinformaestcnicas1Click(QObject *)
{
    QGuiApplication::clipboard()->setText(technicalInfoText(m_memoLines, m_sMensagemTecnica));
}

void TF_Erro::setMemoText(const QString &text)
{
    m_memoLines = errors::memoLines(text);
    Memo1->setPlainText(m_memoLines.join(QLatin1Char('\n')));
    Memo1->moveCursor(QTextCursor::Start);
}

int TF_Erro::showModalCentered()
{
    if (QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        QRect g(QPoint(), size());
        g.moveCenter(s->availableGeometry().center());
        move(g.topLeft());
    }
    struct Showing {
        bool &flag;
        explicit Showing(bool &f) : flag(f) { flag = true; }
        ~Showing() { flag = false; }
    } showing(m_showing);
    Memo1->setFocus();
    return ShowModal();
}

void TF_Erro::Translate(QObject *, const platform::Exception &e)
{
    const QString raw = e.message();
    if (isAccountingError(raw))
        accountingRoad();
    else
        messageRoad(raw);
}

void TF_Erro::messageRoad(const QString &raw)
{
    if (m_showing) {
        // The dialog is already up for an earlier error: this one is shown in a
        // plain message box rather than lost or pushed into the visible dialog.
        platform::messageDlg(raw, platform::MsgDlgType::Error, platform::mbOK, windowTitle());
        return;
    }
    m_sMensagemTecnica = raw;
    setMemoText(lookupMessage(raw));
    platform::writeToStandardError(windowTitle(), m_memoLines.join(QLatin1Char('\n')));
    showModalCentered();
}

void TF_Erro::accountingRoad()
{
    // A failure here stops the road: nothing was listed, so nothing is cleared.
    runStatement(recordInconsistenciesSql());

    std::exception_ptr listFailure;
    QPointer<TF_ProcessarContabilizacaoInconsistencia> list;
    try {
        list = platform::Application::instance().createForm<TF_ProcessarContabilizacaoInconsistencia>();
        list->Create();
        list->reopenQuery();
        if (!list->Q_Inconsistencia->isEmpty())
            list->ShowModal();
    } catch (...) {
        listFailure = std::current_exception();
    }
    if (list)
        platform::Release(list);

    try {
        runStatement(clearInconsistenciesSql());
    } catch (const platform::Exception &clearFailure) {
        if (!listFailure)
            throw;
        // Both failed: one report that names both, neither is lost.
        QString first;
        try {
            std::rethrow_exception(listFailure);
        } catch (const platform::Exception &f) {
            first = f.message();
        } catch (const std::exception &f) {
            first = QString::fromLocal8Bit(f.what());
        }
        throw platform::Exception(first + QStringLiteral("\r\n\r\n") + clearFailure.message());
    }
    if (listFailure)
        std::rethrow_exception(listFailure);
}

} // namespace errors
