/*
 * Runs the actions behind a record row's buttons as coroutines. Resetting and restoring first ask
 * in a dialog, then hold m_busy during the service call and bring the list up to date: a reset
 * drops a cached reply and loads again, a restore patches the cached sentence in place. Opening a
 * material or an original text fetches a page address with the row's id and pushes a viewer on the
 * router. The page can be destroyed during a co_await, so a PageGuard is tested before members are
 * used again.
 */
#include "features/profile/screens/learning_records_screen.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/routing/page_guard.h"
#include "core/routing/router.h"
#include "core/ui/await_dialog.h"
#include "features/profile/controllers/sentence_playback.h"
#include "features/profile/models/records_lists.h"
#include "features/profile/services/records_service.h"
#include "features/profile/screens/learning_records_widgets.h"
#include "shared/dialogs/profile_dialog.h"
#include "shared/pages/read_lecture_page.h"

#include <QDebug>
#include <QDialog>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

namespace qv {

using namespace records_widgets;

// What a row does: a mastery reset, a sentence back into the plan, and the service's pages.

namespace {

std::unique_ptr<ProfileDialog> question(const QString& title, const QString& text)
{
    auto dialog = std::make_unique<ProfileDialog>(title);
    QLabel* body = label(text, dialog.get());
    body->setObjectName(QStringLiteral("dialogText"));
    dialog->content()->addWidget(body);
    dialog->addButton(QStringLiteral("取消"), QStringLiteral("cancelButton"), false);
    dialog->addButton(QStringLiteral("确认"), QStringLiteral("confirmButton"), true);
    return dialog;
}

} // namespace

QCoro::Task<void> LearningRecordsScreen::reset(Json row)
{
    if (m_busy)
        co_return;
    // Taken by value before the first co_await, so a change of section or tab while the dialog is
    // open does not alter which kind and id key are used for this row. A source without a
    // resetKind has nothing to reset.
    const std::optional<RecordsLists::Source> from = RecordsLists::source(m_section, m_tab);
    if (!from || from->resetKind.isEmpty())
        co_return;
    const PageGuard guard(this);
    std::unique_ptr<ProfileDialog> dialog =
        question(QStringLiteral("熟练程度归零"), QStringLiteral("确认将相关记忆卡片重新加入复习任务？"));
    const int answer = co_await awaitDialog(this, std::move(dialog));
    // The guard stands before m_busy because m_busy is a member of a page that may be gone. Busy
    // is tested again since another call can have started while the dialog was open.
    if (answer != QDialog::Accepted || !guard || m_busy)
        co_return;
    setBusy(true);
    const Json* idValue = jsonMember(row, from->idKey);
    Json id = idValue ? *idValue : Json();
    QString kind = from->resetKind;
    bool ok = false;
    try {
        co_await RecordsService::reset(std::move(kind), std::move(id));
        ok = true;
    } catch (...) {
        qDebug().noquote() << "qv: mastery reset:" << describeError(std::current_exception());
    }
    if (!guard)
        co_return;
    setBusy(false);
    if (ok) {
        // load() skips names it finds in the cache, so the entry has to go before startLoad() for
        // the words to be fetched again.
        m_cache.remove(QStringLiteral("words"));
        startLoad();
        notify(QStringLiteral("已归零"));
    } else {
        notify(QStringLiteral("归零失败，请重试"));
    }
}

QCoro::Task<void> LearningRecordsScreen::restoreSentence(Json row)
{
    const PageGuard guard(this);
    std::unique_ptr<ProfileDialog> dialog =
        question(QStringLiteral("重新加入学习计划"), QStringLiteral("确认恢复该句子的听写复习？"));
    const int answer = co_await awaitDialog(this, std::move(dialog));
    if (answer != QDialog::Accepted || !guard || m_busy)
        co_return;
    setBusy(true);
    const Json id = row.contains("id") ? row["id"] : Json();
    std::optional<Json> reply;
    try {
        // A copy is moved into the call because id is still needed below to find the cached
        // sentence.
        Json sent = id;
        reply = co_await RecordsService::restoreSentence(std::move(sent));
    } catch (...) {
        qDebug().noquote() << "qv: sentence restore:" << describeError(std::current_exception());
    }
    if (!guard)
        co_return;
    setBusy(false);
    if (!reply) {
        notify(QStringLiteral("恢复失败，请重试"));
        co_return;
    }
    // The cache may have been emptied by refresh() during the call, so a missing entry is skipped.
    // Rows are changed by reference: a match gets ended set to false, which takes its restore
    // button away at the next renderList().
    const auto it = m_cache.find(QStringLiteral("sentences"));
    if (it != m_cache.end() && it->contains("rows") && (*it)["rows"].is_array()) {
        const Json* date = jsonMember(*reply, "date");
        for (Json& sentence : (*it)["rows"]) {
            if (sentence.is_object() && sentence.contains("id") && sentence["id"] == id) {
                sentence["ended"] = false;
                sentence["reason"] = "";
                sentence["date"] = date ? *date : Json();
            }
        }
    }
    renderList();
    notify(QStringLiteral("已重新加入学习计划"));
}

QCoro::Task<void> LearningRecordsScreen::openMaterial(Json row)
{
    Json body{{"moduleElementId", row.contains("moduleElementId") ? row["moduleElementId"] : Json()}};
    co_await openPage(QStringLiteral("/api/v1/article/material-ticket"), std::move(body), QStringLiteral("课程详情"),
                      QStringLiteral("无法打开课件，请重试。"));
}

QCoro::Task<void> LearningRecordsScreen::openOriginal(Json row)
{
    m_playback->stop();
    Json body{{"sentenceId", row.contains("id") ? row["id"] : Json()}};
    co_await openPage(QStringLiteral("/api/v1/article/sentence-ticket"), std::move(body), QStringLiteral("原文"),
                      QStringLiteral("无法打开原文"));
}

QCoro::Task<void> LearningRecordsScreen::openPage(QString ticketPath, Json body, QString title, QString failure)
{
    const PageGuard guard(this);
    try {
        const QUrl address = co_await RecordsService::articlePage(std::move(ticketPath), std::move(body));
        if (!guard)
            co_return;
        Router* router = Router::of(this);
        // Thrown inside the try so that a missing router is logged and reported the same way as a
        // failed request.
        if (!router)
            throw StateError(QStringLiteral("no navigator to show the page"));
        auto page = std::make_unique<ReadLecturePage>(title, address);
        co_await router->pushAndWait(std::move(page), this);
    } catch (...) {
        qDebug().noquote() << "qv: records page:" << describeError(std::current_exception());
        if (guard)
            notify(failure);
    }
}

} // namespace qv
