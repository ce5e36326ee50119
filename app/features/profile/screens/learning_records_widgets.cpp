/*
 * Makes the styled chips, texts and cards of the learning records page, and empties a layout for
 * rebuilding.
 */
#include "features/profile/screens/learning_records_widgets.h"

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

namespace qv::records_widgets {

QPushButton* chip(const QString& text, bool selected, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("chip"));
    button->setCheckable(true);
    button->setChecked(selected);
    button->setAutoDefault(false);
    setButtonStyle(button, selected ? ButtonStyle::tonal : ButtonStyle::outlined);
    return button;
}

QLabel* label(const QString& text, QWidget* parent, TextStyle style)
{
    auto* l = new QLabel(text, parent);
    // Markup in a text is shown literally.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    setTextStyle(l, style);
    return l;
}

QFrame* card(QWidget* parent)
{
    auto* frame = new QFrame(parent);
    setSurface(frame, Surface::card);
    return frame;
}

void clearLayout(QLayout* layout)
{
    // takeAt hands over the item, and null ends the loop.
    while (QLayoutItem* item = layout->takeAt(0)) {
        // A layout item doesn't own its widget, so the widget is deleted separately. An inner
        // layout is the item itself: it is emptied first, then deleted below.
        if (QWidget* w = item->widget())
            delete w;
        else if (QLayout* inner = item->layout())
            clearLayout(inner);
        delete item;
    }
}

} // namespace qv::records_widgets
