#pragma once

#include <QTest>
#include <QWidget>

namespace qv::test {

// The dialog of type `Dialog` that `window` holds, once it is shown (nullptr after 3 s without one).
template <class Dialog> Dialog* shownDialog(QWidget* window)
{
    Dialog* dialog = nullptr;
    if (!QTest::qWaitFor([&] { return (dialog = window->findChild<Dialog*>()) && dialog->isVisible(); }, 3000))
        return nullptr;
    return dialog;
}

} // namespace qv::test
