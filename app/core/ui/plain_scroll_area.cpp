/*
 * Builds a scroll area that paints nothing of its own and scrolls vertically.
 */
#include "core/ui/plain_scroll_area.h"

#include <QScrollArea>

namespace qv {

QScrollArea* plainScrollArea(QWidget* parent, QWidget* content)
{
    auto* scroll = new QScrollArea(parent);
    // The content must follow the viewport's width, as no horizontal bar can reach what sticks
    // out.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    if (content) {
        scroll->setWidget(content);
        // After setWidget, which turns it on.
        content->setAutoFillBackground(false);
    }
    return scroll;
}

} // namespace qv
