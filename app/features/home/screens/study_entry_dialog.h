#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace qv {

class StudyQueueLifecycle;

// Between the home page and the study: makes sure every card result kept on the device has
// reached the service, then shows the day's entry figures. The learner studies by the plan
// (result "study") or does the reading and video reviews first ("media"); the dialog can also
// bring today's due review cards forward and set the daily limit of dictation sentences.
// Every result is tied to the session in which the dialog was opened.
class StudyEntryDialog : public QDialog {
    Q_OBJECT
public:
    explicit StudyEntryDialog(std::shared_ptr<StudyQueueLifecycle> lifecycle, QWidget* parent = nullptr);

    // "study", "media", or empty when closed otherwise.
    const QString& choice() const { return m_choice; }
    bool busy() const { return m_busy; }
    // The dialog is shown and its session is still the signed-in one.
    bool active() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static QCoro::Task<void> load(QPointer<StudyEntryDialog> self);
    static QCoro::Task<void> change(QPointer<StudyEntryDialog> self, bool save);
    static QCoro::Task<void> chooseMedia(QPointer<StudyEntryDialog> self);
    static bool activeFor(const QPointer<StudyEntryDialog>& self);

    void setBusy(bool busy);
    void setMessage(std::optional<QString> message);
    void updateFigures();
    void updateLayout();
    void closeWith(const QString& choice);

    std::shared_ptr<StudyQueueLifecycle> m_lifecycle;
    QString m_token;
    bool m_busy = true;
    bool m_loaded = false;
    std::optional<int> m_sentencesToday;
    std::optional<int> m_dailyTarget;
    std::optional<QString> m_message;
    QString m_choice;

    QBoxLayout* m_tiles = nullptr;
    QBoxLayout* m_goalRow = nullptr;
    QPushButton* m_studyTile = nullptr;
    QPushButton* m_mediaTile = nullptr;
    QPushButton* m_loadReviews = nullptr;
    QPushButton* m_saveGoal = nullptr;
    QPushButton* m_reload = nullptr;
    QLineEdit* m_goalField = nullptr;
    QLabel* m_figures = nullptr;
    QLabel* m_messageLabel = nullptr;
    QProgressBar* m_progress = nullptr;
};

// Opens the study-entry dialog over `page` and, when it closes while the page is still shown,
// goes on with the learner's choice: "study" opens the study page; "media" pushes the media
// review and waits until it is closed.
QCoro::Task<void> showStudyEntry(QPointer<QWidget> page, std::shared_ptr<StudyQueueLifecycle> lifecycle);

class Router;
// Once `router` leaves the study page (its first location outside "/study"), home's figures load
// again; nothing happens after `home` is gone.
void reloadHomeAfterStudy(Router* router, QWidget* home);

} // namespace qv
