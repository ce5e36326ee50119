#pragma once

#include "features/study/page/models/study_task.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace qv {

class LecturePlayer;

// A "watch_lecture" task: the teaching video in the outside platform's player, a button that opens
// it on the platform's site, and "我看完了！", which reports the task as done and then calls `onDone`.
// A task without a video is reported at once.
class LectureStudyScreen : public QWidget {
    Q_OBJECT
public:
    LectureStudyScreen(std::shared_ptr<const LectureStudyTask> task, std::function<void()> onDone,
                       QWidget* parent = nullptr);

    // Reports the task as done (nothing while a report runs or after one succeeded).
    QCoro::Task<void> finish();
    void openVideo();

    bool isSaving() const { return m_saving; }
    bool isDark() const { return m_dark; }
    QString errorText() const { return m_error; }
    LecturePlayer* player() const { return m_player; }

private:
    void toggleDark();
    void refresh();
    void setError(const QString& text);

    std::shared_ptr<const LectureStudyTask> m_task;
    std::function<void()> m_onDone;
    const QString m_sessionToken;
    const QString m_id;
    const bool m_valid;
    bool m_saving = false;
    bool m_dark = false;
    QString m_error;

    QPushButton* m_darkSwitch = nullptr;
    LecturePlayer* m_player = nullptr;
    QPushButton* m_openVideo = nullptr;
    QPushButton* m_done = nullptr;
    QLabel* m_errorLabel = nullptr;
};

} // namespace qv
