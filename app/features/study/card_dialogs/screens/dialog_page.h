#pragma once

#include <QDialog>
#include <QPointer>
#include <QColor>
#include <QWidget>

class QFrame;
class QLabel;
class QLayout;

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace qv {

// Set on a card dialog once it has finished (or was closed for a change of session).
inline constexpr char closedProperty[] = "cardDialogClosed";

// The base of the flashcard screen's dialogs: modal, in the screen's light or dark look, and
// "shown" until it has finished (also while it steps aside for a page); results of requests that
// arrive later are dropped by checking `shown()`.
class CardDialog : public QDialog {
    Q_OBJECT
public:
    CardDialog(const QString& name, const QString& title, bool dark, QWidget* parent);

    bool shown() const { return !m_closed; }
    void done(int result) override;

private:
    bool m_closed = false;
};

// Sends the save of the card dialog `dialog` once its own checks have passed: `saving` on, `message`
// cleared and `render` called, then `request`. Its success sets `saved`; its failure puts the text
// `failureText` gives for it in `message`; then `saving` is off again and `render` called. Nothing is
// touched after the request once the dialog is gone or no longer shown.
QCoro::Task<void> sendDialogSave(QPointer<CardDialog> dialog, bool& saving, bool& saved, std::optional<QString>& message,
                                 std::function<void()> render, std::function<QCoro::Task<void>()> request,
                                 std::function<QString(const std::exception_ptr&)> failureText);

// Shows `page` (a plain page, ReadLecturePage) on the navigator under the card dialog `dialog` and
// completes when it has been closed. The dialog steps aside while the page is shown and comes back
// afterwards (unless it was closed meanwhile). Throws StateError when the dialog has no navigator.
QCoro::Task<void> pushPageOverDialog(QPointer<QDialog> dialog, std::unique_ptr<QWidget> page);

// A selectable plain-text line of a card dialog at `pixels` (the app's style sheet sets every
// font, so sizes and colours go through a style sheet of the label's own).
struct DialogTextStyle {
    int pixels = 14;
    bool bold = false;
    bool italic = false;
    QColor color; // invalid: the dialog's text colour
};
QLabel* dialogText(const QString& text, QWidget* parent, DialogTextStyle style);
void restyleDialogText(QLabel* label, DialogTextStyle style);
QFrame* dialogDivider(QWidget* parent);
// Empties a layout that a dialog fills afresh; its widgets go away once control returns to the
// event loop (one of them may be the button whose press rebuilds it).
void clearDialogLayout(QLayout* layout);

// The scale of the app logo on the card's AI buttons: 0.6 when the window's shorter side is below
// 600 logical pixels, 1.0 from 1024, else 0.8.
double aiLogoScale(const QWidget* widget);

} // namespace qv
