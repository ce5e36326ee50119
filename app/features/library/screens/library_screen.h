#pragma once

#include "core/json.h"
#include "features/library/models/library_items.h"

#include "shared/widgets/page_parts.h"

#include <QHash>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace qv {

class IncrementalRows;

// "我的收藏": the questions, sentences and materials saved in the library of the current course,
// filtered by tag and search text; tags renamed, sentences edited, items deleted, sentences
// self-tested with the original hidden, originals opened. Every change is followed by a reload.
class LibraryScreen : public QWidget {
    Q_OBJECT
public:
    explicit LibraryScreen(QWidget* parent = nullptr);
    ~LibraryScreen() override;

    bool isLoading() const { return m_loading; }
    bool isOpening() const { return m_opening; }
    int kind() const { return m_kind; }
    const std::optional<QString>& selectedTag() const { return m_selectedTag; }
    bool hidesOriginal() const { return m_hideOriginal; }
    const std::optional<QString>& error() const { return m_error; }

    QCoro::Task<void> load();
    QCoro::Task<void> change(Json fields);
    QCoro::Task<void> openOriginal(Json item, library::Saved saved);
    QCoro::Task<void> deleteItem(Json item);
    QCoro::Task<void> edit(QString tag, std::optional<Json> item);
    QCoro::Task<void> manageTags();

private:
    const std::vector<Json>& rows() const;
    void setKind(int kind);
    void render();
    void renderList();
    QWidget* questionCard(const Json& item, QWidget* parent);
    QWidget* sentenceCard(const Json& item, QWidget* parent);
    QWidget* materialCard(const Json& item, QWidget* parent);

    pageParts::ListPage m_page;
    QList<QPushButton*> m_kindChips;
    QLineEdit* m_search = nullptr;
    QWidget* m_tagRow = nullptr;
    QPushButton* m_hideButton = nullptr;

    std::vector<std::vector<Json>> m_items;
    // The search keys of m_items, by kind, made once per reply.
    std::vector<std::vector<library::SearchKey>> m_keys;
    // The items of the list shown, in order; its rows are built from these.
    std::vector<Json> m_shown;
    IncrementalRows* m_rows = nullptr;
    int m_kind = 0;
    int m_generation = 0;
    std::optional<QString> m_selectedTag;
    std::optional<QString> m_course;
    std::optional<QString> m_error;
    bool m_loading = false;
    bool m_hideOriginal = false;
    bool m_opening = false;
    // What was typed in the self-test, by card ("_id:tag"), kept while the list is rebuilt.
    QHash<QString, QString> m_selfTest;
};

} // namespace qv
