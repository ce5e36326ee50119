#include "features/study/flashcard/screens/card_view_parts.h"

#include <QApplication>
#include <QLayout>

using namespace Qt::StringLiterals;

namespace qv::cardview {

QString buttonSheet(const QColor& background, const QColor& foreground)
{
    QColor disabled = foreground;
    disabled.setAlphaF(0.45);
    QColor disabledBackground = background;
    disabledBackground.setAlphaF(0.5);
    return u"QPushButton { background:%1; color:%2; border:none; border-radius:8px; padding:8px 16px; }"_s
           u"QPushButton:disabled { background:%3; color:%4; }"_s.arg(background.name(QColor::HexArgb),
                                                                    foreground.name(QColor::HexArgb),
                                                                    disabledBackground.name(QColor::HexArgb),
                                                                    disabled.name(QColor::HexArgb));
}

QList<QWidget*> emptyLayout(QWidget* box)
{
    QLayout* layout = box->layout();
    while (QLayoutItem* item = layout->takeAt(0))
        delete item;
    return box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
}

void setSheet(QWidget* widget, const QString& sheet)
{
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

void settleBox(QWidget* box)
{
    QLayout* layout = box->layout();
    QList<QWidget*> laidOut;
    for (int i = 0; i < layout->count(); ++i) {
        if (QWidget* widget = layout->itemAt(i)->widget())
            laidOut << widget;
    }
    const auto children = box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QList<QWidget*> kept;
    for (QWidget* widget : children) {
        if (laidOut.contains(widget)) {
            kept << widget;
            continue;
        }
        // Later: the press that led here may still be running in one of these buttons.
        widget->hide();
        widget->setParent(nullptr);
        widget->deleteLater();
    }
    if (kept != laidOut) {
        for (QWidget* widget : laidOut)
            widget->raise();
    }
    QList<QWidget*> hidden;
    for (QWidget* widget : laidOut) {
        if (widget->isHidden())
            hidden << widget;
    }
    // Each child shown in a shown box lays the whole card out again: the box is taken off while
    // they are shown, so that the card is laid out once (not while it holds the focus, which
    // would move on).
    QWidget* focused = QApplication::focusWidget();
    if (!hidden.isEmpty() && box->isVisible() && !(focused && box->isAncestorOf(focused)))
        box->hide();
    for (QWidget* widget : hidden)
        widget->show();
    box->setVisible(!laidOut.isEmpty());
}

} // namespace qv::cardview
