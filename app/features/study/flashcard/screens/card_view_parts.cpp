#include "features/study/flashcard/screens/card_view_parts.h"

#include <QApplication>
#include <QHash>
#include <QLayout>
#include <QPushButton>
#include <QSet>

#include <utility>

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

// What the card notes of its widgets, beside them rather than as properties: a property is looked
// for among all the properties of the widget's classes first, and these are asked for many times a
// card. An entry goes with its widget.
struct Marks {
    QHash<const QObject*, QString> asideAs; // put aside, with the name it had
    QSet<const QObject*> retired;
    QSet<const QObject*> keptAside;
    QSet<const QObject*> watched;
};

Marks& marks()
{
    // Never destroyed: a widget may go after the program's statics.
    static auto* const all = new Marks;
    return *all;
}

Marks& marksFor(const QObject* object)
{
    Marks& all = marks();
    if (!all.watched.contains(object)) {
        all.watched.insert(object);
        QObject::connect(object, &QObject::destroyed, [object] {
            Marks& all = marks();
            all.asideAs.remove(object);
            all.retired.remove(object);
            all.keptAside.remove(object);
            all.watched.remove(object);
        });
    }
    return all;
}

bool aside(const QWidget* widget)
{
    return marks().asideAs.contains(widget);
}

void putAside(QObject* object)
{
    marksFor(object).asideAs.insert(object, object->objectName());
    object->setObjectName(QString());
}

// Hidden and nameless (its children too), so that no look-up by name finds it. A named button,
// or a widget kept for later, is put aside: the card's named buttons and lines come back card
// after card, made and styled once. Anything else is deleted later (the press that led here may
// still be running in one of its buttons), in its box until then, since taking it out would
// style it and each of its children again.
void retire(QWidget* widget)
{
    widget->hide();
    const bool keep = (qobject_cast<QPushButton*>(widget) || marks().keptAside.contains(widget)) &&
                      !widget->objectName().isEmpty();
    if (keep) {
        putAside(widget);
        for (QObject* child : widget->findChildren<QObject*>()) {
            if (!child->objectName().isEmpty())
                putAside(child);
        }
        return;
    }
    marksFor(widget).retired.insert(widget);
    widget->setObjectName(QString());
    for (QObject* child : widget->findChildren<QObject*>())
        child->setObjectName(QString());
    widget->deleteLater();
}

} // namespace

bool retired(const QWidget* widget)
{
    return marks().retired.contains(widget);
}

void keepAside(QWidget* widget)
{
    marksFor(widget).keptAside.insert(widget);
}

bool claim(QWidget* child, const QString& name)
{
    Marks& all = marks();
    const auto found = all.asideAs.constFind(child);
    if (found == all.asideAs.cend())
        return child->objectName() == name;
    if (*found != name)
        return false;
    // Its children have their names again too.
    for (QObject* named : child->findChildren<QObject*>()) {
        if (const auto was = all.asideAs.constFind(named); was != all.asideAs.cend()) {
            named->setObjectName(*was);
            all.asideAs.erase(was);
        }
    }
    all.asideAs.remove(child);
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

DeferredLayouts::DeferredLayouts(QList<QWidget*> containers, QObject* parent)
    : QObject(parent)
{
    for (QWidget* container : containers)
        m_containers << container;
}

void DeferredLayouts::hold()
{
    if (held())
        return;
    for (const QPointer<QWidget>& container : std::as_const(m_containers)) {
        QLayout* layout = container ? container->layout() : nullptr;
        if (layout && layout->isEnabled()) {
            layout->setEnabled(false);
            m_held << container;
        }
    }
    if (!held())
        return;
    if (!m_posted) {
        m_posted = true;
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }
    // The window paints on an update request; a request posted before this turn's events began is
    // delivered ahead of the settle posted now.
    m_window = m_held.constFirst()->window();
    m_window->installEventFilter(this);
}

void DeferredLayouts::settle()
{
    if (m_window) {
        m_window->removeEventFilter(this);
        m_window = nullptr;
    }
    const QList<QPointer<QWidget>> held = std::exchange(m_held, {});
    // A container whose content changed tells the layout around it only when its own layout is
    // next laid out, at the size it has then: laid out at the old size and again at the new one,
    // each child would be moved and drawn twice. Told first, innermost first (an invalidated
    // layout has no geometry), each outer layout gives the inner container its final size before
    // that one lays its children out.
    for (auto container = held.crbegin(); container != held.crend(); ++container) {
        if (*container && (*container)->isVisible() && !(*container)->layout()->geometry().isValid())
            (*container)->updateGeometry();
    }
    for (const QPointer<QWidget>& container : held) {
        if (!container)
            continue;
        QLayout* layout = container->layout();
        layout->setEnabled(true);
        if (container->isVisible())
            layout->activate();
    }
}

bool DeferredLayouts::event(QEvent* event)
{
    if (event->type() == QEvent::User) {
        m_posted = false;
        settle();
        return true;
    }
    return QObject::event(event);
}

bool DeferredLayouts::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::UpdateRequest)
        settle();
    return false;
}

KeptHintScrollBar::State KeptHintScrollBar::state() const
{
    // What the style's option for the bar tells of the widget, and the style itself.
    return {orientation(), isEnabled(), isActiveWindow(), underMouse(), hasFocus(), isSliderDown(), layoutDirection(),
            style()};
}

QSize KeptHintScrollBar::sizeHint() const
{
    ensurePolished();
    const State now = state();
    if (!m_hint || m_hint->first != now)
        m_hint = {now, QScrollBar::sizeHint()};
    return m_hint->second;
}

bool KeptHintScrollBar::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::ParentChange:
    case QEvent::Polish:
    case QEvent::PolishRequest:
        m_hint.reset();
        break;
    default:
        break;
    }
    return QScrollBar::event(event);
}

} // namespace qv::cardview
