#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QScrollBar>
#include <QString>
#include <QWidget>

#include <initializer_list>
#include <optional>
#include <tuple>

// What the flashcard page draws its boxes with: the button look, and the boxes emptied and filled
// again on each render, the children shown again kept.
namespace qv::cardview {

// A filled button's look, dimmed while it is disabled.
// A filled action button; a disabled one keeps the same colours. `verticalPadding` in pixels.
QString buttonSheet(const QColor& background, const QColor& foreground, int verticalPadding = 8);

// Empties the box's layout for a render to fill again, and returns its children: the ones the
// render shows again are kept (made anew, each would be styled and laid out anew).
QList<QWidget*> emptyLayout(QWidget* box);

// Whether a render took the widget off its box: it waits there, hidden, to be deleted.
bool retired(const QWidget* widget);

// A named widget that a render does not show is put aside, as a named button is, for a later
// render to show again, rather than deleted.
void keepAside(QWidget* widget);

// Whether the child is the one named `name`, or the widget of that name a render put aside, which
// then has its name again (and its children theirs).
bool claim(QWidget* child, const QString& name);

// The child of the last render with this object name (or put aside by an earlier one), taken for
// this one.
template <class T> T* takeChild(QList<QWidget*>& children, const QString& name)
{
    for (qsizetype i = 0; i < children.size(); ++i) {
        auto* child = qobject_cast<T*>(children.at(i));
        if (child && claim(child, name)) {
            children.removeAt(i);
            return child;
        }
    }
    return nullptr;
}

// These stand on the card's page, which the page or the panel behind them has painted: their
// sheets' background, the page colour again, is not painted under them (a fill of each one's whole
// box at every pass).
void seeThrough(std::initializer_list<QWidget*> widgets);

// Restyling is costly: only a changed style sheet is set.
void setSheet(QWidget* widget, const QString& sheet);

// After a render filled the box's layout: the children it did not lay out are retired (a named
// button is put aside, hidden and nameless, for a later render to show again), the others are
// ordered as laid out, the new ones are shown at once (a layout would show them only on the next
// loop turn), and the box itself only when it holds any.
void settleBox(QWidget* box);

// Holds the layouts of the given containers, outermost first, while the renders of one turn of
// the event loop show, hide and fill their children: each child shown in a shown container would
// lay out every container around it there and then, and each render would lay the card out again
// (a check, its saving and the next card can come in one turn). Settled, each shown container is
// laid out once, outermost first, so that each is laid out at its final size; a hidden one is laid
// out when it shows, as before. It settles when the turn's posted events reach it, or at the
// latest when the window is about to paint, or when asked to.
class DeferredLayouts : public QObject {
public:
    DeferredLayouts(QList<QWidget*> containers, QObject* parent);

    // Holds the containers' layouts until the next settle (once held, again does nothing).
    void hold();
    // Lays out what is held, now; nothing when nothing is.
    void settle();
    bool held() const { return !m_held.isEmpty(); }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QPointer<QWidget>> m_containers;
    // Only the ones this hold disabled: a layout disabled by someone else is left alone.
    QList<QPointer<QWidget>> m_held;
    QPointer<QWidget> m_window; // watched for its paint until the settle
    bool m_posted = false;
};

// A scroll bar that works its size hint out once for each state it is in: the card's scroll area
// asks for both bars' hints each time the page is laid out, and a style sheet's answer is worked
// out anew each time. Any change of style, font, direction or parent works it out again.
class KeptHintScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;

private:
    using State = std::tuple<Qt::Orientation, bool, bool, bool, bool, bool, Qt::LayoutDirection, const QStyle*>;
    State state() const;
    mutable std::optional<std::pair<State, QSize>> m_hint;
};

} // namespace qv::cardview
