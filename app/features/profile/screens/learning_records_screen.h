#pragma once

#include "core/json.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qv {

class SentencePlayback;

// What the learner has studied, in five sections (reading and video, grammar points, flashcards,
// sentence dictation, study time), each loaded from the records endpoints into a cache of this
// page. Lists are paged by 100 rows; the card and sentence lists have searches. A reply that
// arrives after the page is gone is dropped.
class LearningRecordsScreen : public QWidget {
    Q_OBJECT
public:
    explicit LearningRecordsScreen(QWidget* parent = nullptr);
    ~LearningRecordsScreen() override;

    enum class LoadState { loading, failed, loaded };

    int section() const { return m_section; }
    int tab() const { return m_tab; }
    int limit() const { return m_limit; }
    LoadState loadState() const { return m_loadState; }
    bool isBusy() const { return m_busy; }
    const QMap<QString, Json>& cache() const { return m_cache; }
    const QString& pointText() const { return m_pointText; }
    const std::shared_ptr<SentencePlayback>& playback() const { return m_playback; }

    // Shows a section (also the shown one): sub-tab, searches and paging start again.
    void change(int section);
    void setTab(int tab);
    void setQuery(const QString& query);
    void setMeaningQuery(const QString& query);
    void showMore();
    // Empties the cache and loads the summary and the shown section again.
    void refresh();
    void retry();
    void setRange(std::optional<QDate> start, std::optional<QDate> end);
    void showGraphPoint(const QList<QList<double>>& series, const QStringList& labels, double x, double width);

    QCoro::Task<void> reset(Json row);
    QCoro::Task<void> restoreSentence(Json row);
    // Opens a reading, video or lecture record's material, or a sentence's original text, in the
    // service's page viewer, and completes when that page has closed.
    QCoro::Task<void> openMaterial(Json row);
    QCoro::Task<void> openOriginal(Json row);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void startLoad();
    QCoro::Task<void> load(int section, int generation);
    void render();
    void renderList();
    QWidget* recordsBody();
    QWidget* sentenceBody();
    QWidget* durationBody();
    QWidget* recordRow(const Json& row, int position);
    QWidget* sentenceRow(const Json& row);
    QWidget* moreRow(const QString& text);
    QWidget* graphCard(const QString& title, const QList<QList<double>>& series, const QStringList& labels);
    QHBoxLayout* tabRow(QWidget* body, const QList<QString>& tabs, int top);
    QWidget* listArea(QWidget* body, int top);
    void setBusy(bool busy);
    void notify(const QString& text);
    QCoro::Task<void> pick(bool start);
    int rangeColumns(int buttonWidth) const;
    QCoro::Task<void> openPage(QString ticketPath, Json body, QString title, QString failure);
    bool summaryEmpty() const;
    const Json* cached(const QString& name) const;

    int m_section = 0;
    int m_tab = 0;
    int m_limit = 100;
    QString m_query;
    QString m_meaningQuery;
    bool m_busy = false;
    QMap<QString, Json> m_cache;
    LoadState m_loadState = LoadState::loading;
    int m_loadGeneration = 0;
    std::optional<QDate> m_rangeStart;
    std::optional<QDate> m_rangeEnd;
    QString m_pointText;
    std::shared_ptr<SentencePlayback> m_playback;
    bool m_started = false;
    int m_rangeColumns = 0;
    int m_rangeButtonWidth = 0;

    QList<QPushButton*> m_sectionChips;
    QVBoxLayout* m_bodyLayout = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QList<QLabel*> m_pointLabels;
};

} // namespace qv
