#pragma once

#include "core/json.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <string>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace qv {

class CircleAvatar;
class ListRow;
class ToggleSwitch;

// The learner's settings as the service keeps them: profile names and avatar, the flashcard and
// dictation preferences, the daily plan and time zone, the AI consent and the account deletion.
// Nothing is stored on the device: every change is one request, and the page shows the map the
// service answers with. While one request runs every control is disabled.
class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit SettingsScreen(QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }
    // The page's copy of the settings map; nothing until the first load succeeds.
    const std::optional<Json>& localSettings() const { return m_settings; }

    // Reads the settings again (the refresh button and the failure text run it).
    QCoro::Task<void> load();
    // Sends one key and its new value; nothing while another request runs.
    QCoro::Task<void> save(Json change);
    QCoro::Task<void> changeAvatar();
    QCoro::Task<void> manageAiConsent();
    QCoro::Task<void> requestAccountDeletion();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Tells the session of the names in `settings` (a saved change's reply).
    void followNames(const Json& settings);
    struct SwitchRow {
        std::string key;
        ListRow* row;
        ToggleSwitch* toggle;
        // Shows the inverse of the stored value.
        bool inverse;
    };
    struct TextRow {
        std::string key;
        ListRow* row;
    };

    void buildList();
    QFrame* group(const QString& title, const QList<QWidget*>& rows);
    ListRow* toggle(const std::string& key, const QString& label, bool inverse = false);
    ListRow* field(const std::string& key, const QString& label);
    ListRow* time();
    QWidget* timeZoneRow();
    QLabel* note(const QString& text);
    ListRow* plainRow(const QString& title, const QString& objectName);

    void setBusy(bool busy);
    void render();
    void run(QCoro::Task<void> task, const char* what);
    QCoro::Task<void> editField(std::string key, QString label);
    QCoro::Task<void> pickStartTime();
    QCoro::Task<void> showDeletionReceipt(Json reply);

    std::optional<Json> m_settings;
    Json m_referred = Json::array();
    bool m_busy = false;
    bool m_loadFailed = false;
    QString m_loadError;
    bool m_started = false;

    QToolButton* m_refresh = nullptr;
    QStackedWidget* m_body = nullptr;
    QPushButton* m_failure = nullptr;
    QScrollArea* m_list = nullptr;
    QVBoxLayout* m_groups = nullptr;

    QList<SwitchRow> m_switches;
    QList<TextRow> m_fields;
    ListRow* m_avatarRow = nullptr;
    CircleAvatar* m_avatar = nullptr;
    ListRow* m_emailRow = nullptr;
    ListRow* m_referralRow = nullptr;
    ListRow* m_referredRow = nullptr;
    ListRow* m_timeRow = nullptr;
    QComboBox* m_timeZone = nullptr;
    ListRow* m_consentRow = nullptr;
    ListRow* m_deletionRow = nullptr;
};

} // namespace qv
