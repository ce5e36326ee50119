#pragma once

#include "core/routing/navigator.h"

#include <QWidget>

namespace qv::test {

// The page of type T that `root` shows: visible, and not on its way out of a navigator.
template <class T> T* shownIn(const QWidget* root)
{
    for (T* widget : root->findChildren<T*>()) {
        if (widget->isVisible() && !Navigator::isRemoved(widget))
            return widget;
    }
    return nullptr;
}

} // namespace qv::test
