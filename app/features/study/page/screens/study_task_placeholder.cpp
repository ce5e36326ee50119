/*
 * Shows a task as two centred labels and hands it to a callback when the button is pressed. One
 * widget can serve several tasks in turn: setTask() swaps the task and rewrites both labels, and
 * the button reads m_task at the moment of the click, so the callback gets the task then on
 * screen. The texts come from two static functions that need nothing but a task.
 */
#include "features/study/page/screens/study_task_placeholder.h"
#include "core/ui/plain_text.h"

#include "core/theme/app_theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

StudyTaskPlaceholder::StudyTaskPlaceholder(std::shared_ptr<const StudyTask> task,
                                           std::function<void(std::shared_ptr<const StudyTask>)> done, QWidget* parent)
    : QWidget(parent)
    , m_done(std::move(done))
{
    setObjectName(QStringLiteral("studyTaskPlaceholder"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    layout->addStretch(1);
    m_kind = new QLabel(this);
    m_kind->setObjectName(QStringLiteral("taskKind"));
    m_kind->setAlignment(Qt::AlignCenter);
    setTextStyle(m_kind, TextStyle::title);
    layout->addWidget(m_kind);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("taskTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    layout->addWidget(m_title);
    auto* finish = new QPushButton(QStringLiteral("完成"), this);
    finish->setObjectName(QStringLiteral("taskDone"));
    // With an empty callback the button does nothing.
    connect(finish, &QPushButton::clicked, this, [this] {
        if (m_done)
            m_done(m_task);
    });
    layout->addWidget(finish, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    // Has to come after both labels are made, since setTask() writes to them.
    setTask(std::move(task));
}

void StudyTaskPlaceholder::setTask(std::shared_ptr<const StudyTask> task)
{
    m_task = std::move(task);
    // A null task blanks both labels.
    setPlainText(m_kind, m_task ? kindLabel(*m_task) : QString());
    setPlainText(m_title, m_task ? title(*m_task) : QString());
}

QString StudyTaskPlaceholder::kindLabel(const StudyTask& task)
{
    switch (task.kind()) {
    case StudyTaskKind::sentenceDictation:
        return QStringLiteral("句子听写");
    case StudyTaskKind::readLecture:
        return QStringLiteral("阅读课件");
    case StudyTaskKind::readArticle:
        return QStringLiteral("精读练习");
    case StudyTaskKind::watchVideo:
        return QStringLiteral("视频练习");
    default:
        // Kinds without a name here show the task's own type text, or a dash when it has none.
        return task.type().value_or(QStringLiteral("—"));
    }
}

// The casts below are unchecked: they rely on kind() matching the task's real class.
QString StudyTaskPlaceholder::title(const StudyTask& task)
{
    switch (task.kind()) {
    case StudyTaskKind::sentenceDictation: {
        // An exception while reading the sentences gives an empty title, so it cannot escape
        // through setTask() or the constructor.
        try {
            return QStringLiteral("%1 个句子").arg(static_cast<const SentenceDictationTask&>(task).sentences().size());
        } catch (...) {
            return QString();
        }
    }
    case StudyTaskKind::readLecture:
        return static_cast<const ReadLectureTask&>(task).name();
    case StudyTaskKind::readArticle:
        return static_cast<const ArticleStudyTask&>(task).name();
    case StudyTaskKind::watchVideo: {
        const auto doc = static_cast<const VideoStudyTask&>(task).doc();
        // A missing document and a document without a name both give an empty title.
        return doc ? doc->name().value_or(QString()) : QString();
    }
    default:
        return QString();
    }
}

} // namespace qv
