/*
 * Sets up the shared teacher-report dialog for the home page: homeTarget supplies the texts and
 * service paths the base class receives, and showHomeReportDialog creates the dialog and waits on
 * it.
 */
#include "features/home/screens/home_report_dialog.h"

#include "core/ui/await_dialog.h"

namespace qv {

namespace {

TeacherReportTarget homeTarget()
{
    TeacherReportTarget target;
    target.name = QStringLiteral("homeReport");
    // The subject line is constant, so each report sent from here names the same exercise.
    target.subjectLine = QStringLiteral("阅读练习 ID: 5f24ab2bb85603be22860600");
    target.quotaPath = QStringLiteral("/api/v1/examples/home-ai/quota");
    target.submitPath = QStringLiteral("/api/v1/examples/home-ai/report");
    target.paidQuestions = true;
    return target;
}

} // namespace

HomeReportDialog::HomeReportDialog(bool dark, QWidget* parent)
    : TeacherReportDialog(homeTarget(), dark, parent)
{
}

QCoro::Task<void> showHomeReportDialog(QPointer<QWidget> page)
{
    // The app has one light theme.
    co_await awaitDialog(page, std::make_unique<HomeReportDialog>(false));
}

} // namespace qv
