/*
 * Adds two actions to the flashcard screen, one that reports the current card and one that shows
 * the course text it came from. Each action pairs a test for being available with a handler, and
 * the handler looks the ids up again instead of relying on the test. Opening the text sets a flag
 * on the screen that blocks a second opening until the dialog has finished.
 */
#include "features/study/card_dialogs/screens/card_dialog_actions.h"

#include "core/async.h"
#include "core/ui/await_dialog.h"
#include "features/study/card_dialogs/screens/card_report_dialog.h"
#include "features/study/flashcard/screens/new_card_preview.h"
#include "features/study/card_dialogs/screens/original_text_dialog.h"

#include <QPointer>

namespace qv {

namespace {

std::optional<QString> cardId(const NewCardPreview& screen)
{
    // Empty both without a current card and for a card that has no id; either way neither action
    // is available.
    const Flashcard* card = screen.currentCard();
    return card ? card->id() : std::nullopt;
}

// Waits while the card's original text is shown; "显示原文" reads "正在打开……" meanwhile.
QCoro::Task<void> openOriginal(QPointer<NewCardPreview> screen, QString card, QString moduleElement)
{
    // Set before the wait, so that a second press finds openingOriginal() true while this dialog
    // is open.
    screen->setOpeningOriginal(true);
    const QPointer<QDialog> dialog =
        showOriginalTextDialog(screen, OriginalTextSource::forCard(card, moduleElement), screen->dark());
    co_await dialogFinished(dialog);
    // The screen may have been destroyed or disposed of while the dialog was open.
    if (screen && !screen->disposed())
        screen->setOpeningOriginal(false);
}

} // namespace

std::optional<QString> taskModuleElementId(const NewCardPreview& screen)
{
    const NewCardPreviewInputs& in = screen.inputs();
    const auto fromTask = [](const StudyTask* task) -> std::optional<QString> {
        if (!task)
            return std::nullopt;
        const std::optional<StudyData> record = task->task();
        return record ? record->moduleElement() : std::nullopt;
    };
    const auto topLevel = [](const StudyTask* task) -> std::optional<QString> {
        return task ? jsonOptionalString(task->json(), "moduleElementId") : std::nullopt;
    };
    // The first hit wins, so a review task whose "task" gives "m2" beats a new-card task that has
    // only the top-level "m1".
    for (const auto& found : {fromTask(in.task.get()), fromTask(in.reviewTask.get()), topLevel(in.task.get()),
                              topLevel(in.reviewTask.get())}) {
        if (found)
            return found;
    }
    return std::nullopt;
}

void installCardDialogActions(NewCardPreview& screen)
{
    // Both actions keep this bare pointer, so they must not outlive the screen.
    NewCardPreview* self = &screen;
    screen.addAction(QStringLiteral("cardReport"),
                     {[self] { return cardId(*self).has_value(); },
                      [self] {
                          if (const auto id = cardId(*self))
                              showCardReportDialog(self, *id, self->dark());
                      }});
    screen.addAction(QStringLiteral("showOriginal"),
                     {[self] {
                          return self->answered() && !self->openingOriginal() && cardId(*self)
                              && taskModuleElementId(*self);
                      },
                      [self] {
                          const auto id = cardId(*self);
                          const auto moduleElement = taskModuleElementId(*self);
                          if (id && moduleElement && !self->openingOriginal())
                              fireAndForget(openOriginal(self, *id, *moduleElement), "card original text");
                      }});
}

} // namespace qv
