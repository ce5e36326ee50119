#include "features/study/flashcard/screens/card_view_parts.h"

#include <QApplication>
#include <QLayout>
#include <QPushButton>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace qv::cardview {

QString buttonSheet(const QColor& background, const QColor& foreground, int verticalPadding)
{
    // The same colours in both states: an action is disabled by the screen, not by its look.
    return u"QPushButton, QPushButton:disabled { background:%1; color:%2; border:none; border-radius:8px;"_s
           u" padding:%3px 16px; }"_s.arg(background.name(QColor::HexArgb), foreground.name(QColor::HexArgb))
               .arg(verticalPadding);
}

namespace {

const char* const kRetired = "qvRetired";
const char* const kAside = "qvAsideAs";
const char* const kKept = "qvKeptAside";

bool aside(const QWidget* widget)
{
    return widget->property(kAside).isValid();
}

// Hidden and nameless (its children too), so that no look-up by name finds it. A named button,
// or a widget kept for later, is put aside: the card's named buttons and lines come back card
// after card, made and styled once. Anything else is deleted later (the press that led here may
// still be running in one of its buttons), in its box until then, since taking it out would
// style it and each of its children again.
void retire(QWidget* widget)
{
    widget->hide();
    const bool keep = (qobject_cast<QPushButton*>(widget) || widget->property(kKept).toBool()) &&
                      !widget->objectName().isEmpty();
    if (keep) {
        widget->setProperty(kAside, widget->objectName());
        widget->setObjectName(QString());
        for (QObject* child : widget->findChildren<QObject*>()) {
            if (!child->objectName().isEmpty()) {
                child->setProperty(kAside, child->objectName());
                child->setObjectName(QString());
            }
        }
        return;
    }
    widget->setProperty(kRetired, true);
    widget->setObjectName(QString());
    for (QObject* child : widget->findChildren<QObject*>())
        child->setObjectName(QString());
    widget->deleteLater();
}

} // namespace

bool retired(const QWidget* widget)
{
    return widget->property(kRetired).toBool();
}

void keepAside(QWidget* widget)
{
    widget->setProperty(kKept, true);
}

bool claim(QWidget* child, const QString& name)
{
    if (child->objectName() == name && !aside(child))
        return true;
    if (child->property(kAside).toString() != name)
        return false;
    // Its children have their names again too.
    for (QObject* named : child->findChildren<QObject*>()) {
        const QVariant was = named->property(kAside);
        if (was.isValid()) {
            named->setProperty(kAside, QVariant());
            named->setObjectName(was.toString());
        }
    }
    child->setProperty(kAside, QVariant());
    child->setObjectName(name);
    return true;
}

QList<QWidget*> emptyLayout(QWidget* box)
{
    QLayout* layout = box->layout();
    while (QLayoutItem* item = layout->takeAt(0))
        delete item;
    QList<QWidget*> children = box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    children.removeIf([](const QWidget* child) { return retired(child); });
    return children;
}

void seeThrough(std::initializer_list<QWidget*> widgets)
{
    for (QWidget* widget : widgets)
        widget->setAttribute(Qt::WA_NoSystemBackground);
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
        if (laidOut.contains(widget))
            kept << widget;
        else if (!retired(widget) && !aside(widget))
            retire(widget);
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

HeldLayouts::HeldLayouts(const QList<QWidget*>& containers)
{
    for (QWidget* container : containers) {
        QLayout* layout = container->layout();
        if (layout && layout->isEnabled()) {
            layout->setEnabled(false);
            m_held << container;
        }
    }
}

HeldLayouts::~HeldLayouts()
{
    // A container whose content changed tells the layout around it only when its own layout is
    // next laid out, at the size it has then: laid out at the old size and again at the new one,
    // each child would be moved and drawn twice. Told first, innermost first (an invalidated
    // layout has no geometry), each outer layout gives the inner container its final size before
    // that one lays its children out.
    for (auto container = m_held.crbegin(); container != m_held.crend(); ++container) {
        if ((*container)->isVisible() && !(*container)->layout()->geometry().isValid())
            (*container)->updateGeometry();
    }
    for (QWidget* container : std::as_const(m_held)) {
        QLayout* layout = container->layout();
        layout->setEnabled(true);
        if (container->isVisible())
            layout->activate();
    }
}

} // namespace qv::cardview
