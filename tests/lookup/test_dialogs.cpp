/*
 * Checks that createDialogs makes the four lookup dialogs as hidden top-level windows owned by the
 * given widget, that destroyDialogs deletes them and clears the global pointers, harmlessly twice,
 * and that deleting the owner also clears them.
 */
#include "lookup/dialogs.h"
#include <QPointer>
#include <gtest/gtest.h>
#include <memory>

using namespace lookup;

TEST(LookupDialogs, CreatedHiddenAndDestroyedOnce)
{
    auto owner = std::make_unique<QWidget>();
    createDialogs(owner.get());
    ASSERT_TRUE(F_PesquisaGlobal && F_PesquisaGlobal2 && F_PesquisaGlobal5 && F_PesquisaGlobal5Report);
    // QPointer turns null when its widget is deleted, which proves destruction below.
    QPointer<QWidget> all[] = {F_PesquisaGlobal, F_PesquisaGlobal2, F_PesquisaGlobal5, F_PesquisaGlobal5Report};
    for (const auto &w : all) {
        EXPECT_FALSE(w->isVisible());
        EXPECT_TRUE(w->isWindow());
        EXPECT_EQ(w->parent(), owner.get());
    }
    EXPECT_TRUE(F_PesquisaGlobal5Report->parametrosPesquisa.Sql.isEmpty());
    destroyDialogs();
    for (const auto &w : all)
        EXPECT_TRUE(w.isNull());
    EXPECT_EQ(F_PesquisaGlobal5, nullptr);
    destroyDialogs(); // a second call does nothing

    // An owner that goes first takes the dialogs and clears the references.
    createDialogs(owner.get());
    owner.reset();
    EXPECT_EQ(F_PesquisaGlobal, nullptr);
    EXPECT_EQ(F_PesquisaGlobal5Report, nullptr);
    destroyDialogs();
}
