/*
 * Builds the report target for one card, with its texts, service paths and subject, and hands it
 * to the general teacher report dialog, which is opened over the screen.
 */
#include "features/study/card_dialogs/screens/card_report_dialog.h"

#include "core/ui/await_dialog.h"

namespace qv {

namespace {

TeacherReportTarget cardTarget(const QString& cardId)
{
    // The id goes in twice, as text and as data: "c7" gives the line "卡片 ID: c7" and the subject
    // {"flashcard": "c7"}.
    TeacherReportTarget target;
    target.name = QStringLiteral("cardReport");
    target.subjectLine = QStringLiteral("卡片 ID: ") + cardId;
    target.quotaPath = QStringLiteral("/api/v1/examples/reports/quota");
    target.submitPath = QStringLiteral("/api/v1/examples/reports/card");
    target.subject = {{"flashcard", toStd(cardId)}};
    return target;
}

} // namespace

CardReportDialog::CardReportDialog(QString cardId, bool dark, QWidget* parent)
    : TeacherReportDialog(cardTarget(cardId), dark, parent)
{
}

QDialog* showCardReportDialog(QWidget* screen, QString cardId, bool dark)
{
    return openDialogOver(screen, std::make_unique<CardReportDialog>(std::move(cardId), dark));
}

} // namespace qv
