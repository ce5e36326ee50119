#pragma once

#include "features/study/reviews/controllers/postpone_hours.h"

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QVariant>

#include <functional>

class QComboBox;
class QFrame;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace qv {

// The shell of the study screens' postpone dialogs: a panel at the top centre of the window with
// the title and a close button, the body (scrolling between two dividers when the window is too
// short) and the actions, aligned to the right and wrapped when they do not fit. A tap beside the
// panel closes the dialog without an answer (rejected); the caller's actions close it with theirs.
// Open it with open() (core/ui/await_dialog.h), never exec().
class WebPostponeDialog : public QDialog {
    Q_OBJECT
public:
    // `body` and `actions` become the dialog's; without `onClose` the close button is disabled.
    WebPostponeDialog(bool dark, const QString& title, QWidget* body, const QList<QWidget*>& actions,
                      std::function<void()> onClose = {}, QWidget* parent = nullptr);

    bool isDark() const { return m_dark; }
    QFrame* panel() const { return m_panel; }
    QScrollArea* bodyArea() const { return m_scroll; }
    QToolButton* closeButton() const { return m_close; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

    // Places the panel again (after its content changed height).
    void placePanel();

private:
    // Covers the window of the page below and places the panel.
    void follow();

    const bool m_dark;
    QFrame* m_panel = nullptr;
    QScrollArea* m_scroll = nullptr;
    QToolButton* m_close = nullptr;
    QWidget* m_actions = nullptr;
    QPixmap m_behind;
};

// A labelled choice box (the label centred above a compact drop-down), typed by the value of its
// items; choosing an item calls `onChanged` with its value. Without `onChanged` the box is disabled.
QWidget* webPostponeSelectBox(bool dark, const QString& label, const QStringList& labels, int current,
                              std::function<void(int index)> onChanged, QWidget* parent = nullptr);

template <class T>
QWidget* webPostponeSelect(bool dark, const QString& label, const QList<WebPostponeItem<T>>& items, const T& value,
                           std::function<void(T)> onChanged, QWidget* parent = nullptr)
{
    QStringList labels;
    int current = -1;
    for (qsizetype i = 0; i < items.size(); ++i) {
        labels.append(items[i].label);
        if (items[i].value == value)
            current = int(i);
    }
    std::function<void(int)> changed;
    if (onChanged) {
        changed = [items, onChanged](int index) {
            if (index >= 0 && index < items.size())
                onChanged(items[index].value);
        };
    }
    return webPostponeSelectBox(dark, label, labels, current, std::move(changed), parent);
}

// An action of the dialog: a filled button with white text, red when `confirm`, else grey; as
// wide as its text needs. Without `onPressed` it is disabled.
QPushButton* webPostponeButton(const QString& label, std::function<void()> onPressed, bool confirm = false,
                               QWidget* parent = nullptr);

} // namespace qv
