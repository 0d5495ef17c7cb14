#include "lookup/dialogs.h"

namespace lookup {

TF_PesquisaGlobal *F_PesquisaGlobal = nullptr;
TF_PesquisaGlobal2 *F_PesquisaGlobal2 = nullptr;
TF_PesquisaGlobal5 *F_PesquisaGlobal5 = nullptr;
TF_PesquisaGlobal5Report *F_PesquisaGlobal5Report = nullptr;

namespace {

template <class T>
void create(T *&ref, QWidget *owner)
{
    if (ref)
        return;
    // A parent makes a dialog a child window; the Dialog flag keeps it a
    // top-level window that the owner still frees.
    ref = new T(owner);
    if (owner)
        ref->setWindowFlags(ref->windowFlags() | Qt::Dialog);
    ref->hide();
    // An owner that goes first leaves no dangling reference behind.
    QObject::connect(ref, &QObject::destroyed, [&ref, obj = static_cast<QObject *>(ref)] {
        if (ref == obj)
            ref = nullptr;
    });
}

template <class T>
void destroy(T *&ref)
{
    T *obj = ref;
    ref = nullptr;
    delete obj;
}

} // namespace

void createDialogs(QWidget *owner)
{
    create(F_PesquisaGlobal, owner);
    create(F_PesquisaGlobal2, owner);
    create(F_PesquisaGlobal5, owner);
    create(F_PesquisaGlobal5Report, owner);
}

void destroyDialogs()
{
    destroy(F_PesquisaGlobal);
    destroy(F_PesquisaGlobal2);
    destroy(F_PesquisaGlobal5);
    destroy(F_PesquisaGlobal5Report);
}

} // namespace lookup
