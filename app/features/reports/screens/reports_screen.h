#pragma once

#include "core/json.h"

#include <QStringList>
#include "shared/widgets/page_parts.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace qv {

class IncrementalRows;

class AudioPlayer;

// "/reports": the notes and questions that concern the learner, in three tabs (public, private,
// liked). Cards show the question and the teacher's answer as safe HTML; from a card the learner
// opens the source, plays pronunciations, bookmarks a public note under tags, removes a like, or
// hides the note until the next refresh.
class ReportsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReportsScreen(QWidget* parent = nullptr);
    ~ReportsScreen() override;

    int tab() const { return m_tab; }
    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    bool isOpening() const { return m_opening; }
    const std::vector<Json>& reports() const { return m_reports; }
    const QStringList& tags() const { return m_tags; }

    QCoro::Task<void> load(bool clearHidden = true);
    void switchTab(int tab);
    QCoro::Task<void> openSource(Json note);
    QCoro::Task<void> save(Json note);
    QCoro::Task<void> dislike(Json note);
    void hide(const QString& id);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void renderList();
    QWidget* card(const Json& note, QWidget* parent);

    pageParts::ListPage m_page;
    // The notes of the list shown, in order; its rows are built from these.
    std::vector<Json> m_shown;
    IncrementalRows* m_rows = nullptr;
    QBoxLayout* m_tabBox = nullptr;
    QList<QPushButton*> m_tabChips;
    QLineEdit* m_search = nullptr;
    QPushButton* m_showHidden = nullptr;

    int m_tab = 0;
    std::array<QString, 3> m_queries;
    std::array<QStringList, 3> m_hiddenIds;
    std::unique_ptr<AudioPlayer> m_player;
    std::vector<Json> m_reports;
    QStringList m_tags;
    std::optional<QString> m_course;
    std::optional<QString> m_error;
    bool m_loading = true;
    bool m_opening = false;
    std::optional<QString> m_openingId;
    bool m_busy = false;
    int m_generation = 0;
};

} // namespace qv
