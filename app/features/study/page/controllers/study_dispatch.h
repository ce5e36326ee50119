#pragma once

#include "features/study/page/models/study_task.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace qv {

// What the study page shows.
enum class StudyPageKind {
    status,             // loading, the error, "请先登录。", or the reply's status lines
    reviewTypeComplete, // the preferred review card type has no due card left
    newCards,
    review,
    dictation,
    lecture,
    readLecture,
    article,
    video,
};

struct StudyDispatchInputs {
    bool loading = false;
    bool hasError = false;
    // The provider's value (nullptr: nobody is signed in, or no value).
    std::shared_ptr<const StudyTask> value;
    // The dictation task kept on screen while the next task loads, and the token it was kept under.
    std::shared_ptr<const StudyTask> held;
    QString heldToken;
    bool skipDictation = false;
    QString activeToken;
};

struct StudyDispatch {
    StudyPageKind kind = StudyPageKind::status;
    // The task shown (nullptr on the status page without a value).
    std::shared_ptr<const StudyTask> task;
    // Whether the held dictation task stays held.
    bool keepHeld = false;
};

// The page for the provider's state: while loading the held dictation task when it stays (no
// error, dictation not skipped, the same session token), else the status page; then the value.
StudyDispatch studyDispatch(const StudyDispatchInputs& in);

// The review card types offered when the preferred one has no card left, with their labels.
struct ReviewTypeOption {
    QString label;
    QString cardType;
};
const QList<ReviewTypeOption>& reviewTypeOptions();
// The same for a card of `language`: its one-letter name in place of "外语" ("德译汉", "汉译德").
QList<ReviewTypeOption> reviewTypeOptions(const std::optional<QString>& language);

// The three lines of the status page for a reply: status, type, and the message (or the business
// status) of a status reply, "该任务类型尚未实现。" for a kind this client cannot show.
QStringList studyStatusLines(const StudyTask& task);

} // namespace qv
