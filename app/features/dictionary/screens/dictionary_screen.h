#pragma once

#include "core/json.h"
#include "core/network/http_types.h"

#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace qv {

class AudioPlayer;
class IncrementalRows;
class SlowProgressBar;

// Searches the service as the learner types: words of the dictionary language, Chinese meanings,
// shared notes and courseware. A search goes out 250 ms after the last change of the field (never
// while an input method composes); every change drops the results shown and the reply awaited.
class DictionaryScreen : public QWidget {
    Q_OBJECT
public:
    explicit DictionaryScreen(QWidget* parent = nullptr);
    ~DictionaryScreen() override;

    const QString& mode() const { return m_mode; }
    bool isLoading() const { return m_loading; }
    bool isOpening() const { return m_opening; }
    const std::vector<Json>& results() const { return m_results; }
    const std::optional<QString>& message() const { return m_message; }

    void switchMode(const QString& mode);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<void> loadLanguage();
    void changed();
    QCoro::Task<void> search(QString query, int generation);
    QCoro::Task<void> open(Json entry);
    void render();
    QWidget* wordCard(const Json& entry, QWidget* parent);
    QWidget* noteCard(const Json& entry, QWidget* parent);
    QWidget* lectureCard(const Json& entry, QWidget* parent);

    QLineEdit* m_field = nullptr;
    QLabel* m_count = nullptr;
    QList<QPushButton*> m_modeChips;
    QWidget* m_posRow = nullptr;
    SlowProgressBar* m_progress = nullptr;
    QPushButton* m_messageButton = nullptr;
    QLabel* m_emptyText = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listColumn = nullptr;
    IncrementalRows* m_rows = nullptr;

    QTimer* m_debounce = nullptr;
    CancelToken m_cancelToken;
    int m_generation = 0;
    bool m_loading = false;
    bool m_opening = false;
    bool m_composing = false;
    std::optional<QString> m_message;
    std::optional<QString> m_language;
    QString m_mode = QStringLiteral("foreign");
    std::unique_ptr<AudioPlayer> m_player;
    QStringList m_partsOfSpeech;
    std::optional<QString> m_partOfSpeech;
    std::vector<Json> m_results;
    // Bumped whenever the results change; the list is rebuilt only then.
    int m_resultsVersion = 0;
    int m_shownResults = -1;
    QString m_lastQuery;
};

} // namespace qv
