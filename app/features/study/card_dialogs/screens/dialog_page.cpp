/*
 * Gives the card dialogs their common behaviour: a closed mark, a save sequence, a way to show a
 * page in front, and helpers for text and layout. A request can outlast its dialog, so the
 * coroutines hold a QPointer and test it together with the closed mark after a wait. A dialog
 * hidden for a page does not count as closed.
 */
#include "features/study/card_dialogs/screens/dialog_page.h"

#include "core/errors.h"
#include "core/routing/router.h"
#include "core/ui/dialog_look.h"
#include "core/ui/text_limit.h"


#include <QFrame>
#include <QLabel>
#include <QLayout>

#include <algorithm>

namespace qv {

CardDialog::CardDialog(const QString& name, const QString& title, bool dark, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(name);
    setWindowTitle(title);
    setModal(true);
    applyDialogLook(this, dark);
}

void CardDialog::done(int result)
{
    // Both marks are set before QDialog::done emits finished(), so its listeners already find the
    // dialog closed. The property repeats the flag for code that holds only a QDialog, such as
    // pushPageOverDialog().
    m_closed = true;
    setProperty(closedProperty, true);
    QDialog::done(result);
}

QCoro::Task<void> sendDialogSave(QPointer<CardDialog> dialog, bool& saving, bool& saved, std::optional<QString>& message,
                                 std::function<void()> render, std::function<QCoro::Task<void>()> request,
                                 std::function<QString(const std::exception_ptr&)> failureText)
{
    if (!dialog)
        co_return;
    saving = true;
    message.reset();
    render();
    try {
        // Called inside the try, so that a request that throws before returning its task also ends
        // up in `message`.
        QCoro::Task<void> pending = request();
        co_await std::move(pending);
        if (dialog && dialog->shown())
            saved = true;
    } catch (...) {
        if (dialog && dialog->shown())
            message = failureText(std::current_exception());
    }
    if (!dialog || !dialog->shown())
        co_return;
    saving = false;
    render();
}

QCoro::Task<void> pushPageOverDialog(QPointer<QDialog> dialog, std::unique_ptr<QWidget> page)
{
    Router* router = dialog ? Router::of(dialog) : nullptr;
    // Tested before hiding, so the dialog stays in view when this throws.
    if (!router)
        throw StateError(QStringLiteral("no navigator to show the page"));
    // A modal dialog would cover the page: it steps aside (hidden, not finished) while the page is shown.
    dialog->hide();
    co_await router->pushAndWait(std::move(page));
    // An unset property reads as false, so a dialog that is not a CardDialog comes back too.
    if (dialog && !dialog->property(closedProperty).toBool()) {
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    }
}

QLabel* dialogText(const QString& text, QWidget* parent, DialogTextStyle style)
{
    auto* label = new QLabel(labelText(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    restyleDialogText(label, style);
    return label;
}

void restyleDialogText(QLabel* label, DialogTextStyle style)
{
    // The sheet is rebuilt whole, so an attribute left out of `style` is dropped: {16, true} gives
    // "font-size:16px;font-weight:bold;".
    QString sheet = QStringLiteral("font-size:%1px;").arg(style.pixels);
    if (style.bold)
        sheet += QStringLiteral("font-weight:bold;");
    if (style.italic)
        sheet += QStringLiteral("font-style:italic;");
    if (style.color.isValid())
        sheet += QStringLiteral("color:%1;").arg(style.color.name());
    label->setStyleSheet(sheet);
}

QFrame* dialogDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

void clearDialogLayout(QLayout* layout)
{
    // takeAt hands over the item, which is deleted here, while a widget belongs to its parent. A
    // stretch has no widget.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

double aiLogoScale(const QWidget* widget)
{
    const QWidget* window = widget ? widget->window() : nullptr;
    // A dialog is a window of its own: the size that counts is the main window's, under it.
    while (window && window->parentWidget())
        window = window->parentWidget()->window();
    // Without a window the size is -1 by -1, which gives 0.6; a window of 1280 by 800 counts as
    // 800 and gives 0.8.
    const QSize size = window ? window->size() : QSize();
    const int shorter = std::min(size.width(), size.height());
    if (shorter < 600)
        return 0.6;
    if (shorter >= 1024)
        return 1.0;
    return 0.8;
}

} // namespace qv
