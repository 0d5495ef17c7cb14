#pragma once
// The module-wide error dialog F_Erro and its installation as the application's
// exception handler. The load sequence creates it, DBSync installs it, LibExit
// destroys it; after that no exception can reach it.
#include "platform/application.h"

namespace errors {

class TF_Erro;

// Creates F_Erro, hidden, owned by the module's application object. A second
// call returns the existing dialog.
TF_Erro *createErrorDialog();
// F_Erro, or nullptr before load and after destroyErrorDialog.
TF_Erro *errorDialog();
// Clears F_Erro, then destroys the dialog; the application drops the handler
// with it. Does nothing when there is no dialog.
void destroyErrorDialog();

// A handler that runs F_Erro's Translate while the dialog exists and the
// platform's default display once it is gone.
platform::Application::ExceptionHandler exceptionHandler();
// Installs exceptionHandler() on the application object, bound to the dialog's
// lifetime. Does nothing when there is no dialog.
void installExceptionHandler();

} // namespace errors
