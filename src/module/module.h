#pragma once
// The module's load and unload sequences and the work behind its exports.
// Everything runs on the host's user-interface thread.
#include "platform/format.h"
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

namespace module {

// A shared dialog (or group of dialogs) made hidden at load, owned by the
// application object's window, and destroyed by LibExit. Creation runs in list
// order; LibExit destroys in the same order, before the data module.
struct SharedDialogs {
    const char *names;
    std::function<void(QWidget *owner)> create;
    std::function<void()> destroy;
};
// The list the load sequence uses (see shared_dialogs.cpp).
const std::vector<SharedDialogs> &sharedDialogs();
// Installs the error dialog's handler as the application's exception handler
// (tied to the dialog's life); false when there is no error dialog.
bool installErrorHandler();

// Load: application object, shared dialogs, data module, short date format.
// Throws on failure; whatever was made stays for unload to free.
void load();
// Unload: frees the application object with everything it still owns.
void unload();

// Why the exports refuse to work, empty when they may (load failed, or LibExit ran).
QString unavailableReason();
void setLoadFailure(const QString &reason);

void dbSync(void *handleBanco);
void exFRProdutoEstoque(bool modal);
void libExit();

// The clock rule of the modal report: the server and local date-times (days)
// agree unless they differ by more than 0.125 day (three hours).
bool clocksAgree(platform::TDateTime server, platform::TDateTime local);
// Reads the server's clock (DataHoraServidor, errors raised) and then the local
// one; when they disagree shows the warning "Data/hora do servidor é muito
// diferente do computador local." with an OK button and returns false.
bool checkServerClock();

} // namespace module
