#pragma once

#include "core/json.h"
#include "core/network/http_types.h"
#include "features/study/card_dialogs/screens/dialog_page.h"
#include "features/study/card_dialogs/services/card_dialog_requests.h"

#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qv {

using card_dialogs::OriginalTextSource;

// The course text from which a card or an example comes, one paragraph page at a time, with the
// Chinese translation under every sentence (missing ones are translated by the service's AI one
// after another while the dialog is open), and the whole courseware as a page of the service.
class OriginalTextDialog : public CardDialog {
    Q_OBJECT
public:
    OriginalTextDialog(OriginalTextSource source, bool dark, QWidget* parent = nullptr);
    ~OriginalTextDialog() override;

    const OriginalTextSource& source() const { return m_source; }
    const std::optional<Json>& content() const { return m_content; }
    const std::optional<QString>& message() const { return m_message; }
    bool loading() const { return m_loading; }
    std::optional<int> requestedPage() const { return m_requestedPage; }
    bool opening() const { return m_opening; }
    const std::optional<QString>& openMessage() const { return m_openMessage; }
    const QSet<QString>& translating() const { return m_translating; }
    const QSet<QString>& translationFailed() const { return m_translationFailed; }

    // Loads a page (none: the service chooses); "上一段", "下一段" and "重试".
    static QCoro::Task<void> load(QPointer<OriginalTextDialog> self, std::optional<int> page);
    // "重试 AI 翻译" of a row.
    static QCoro::Task<void> retryTranslation(QPointer<OriginalTextDialog> self, QString rowId);
    // "打开完整课件".
    static QCoro::Task<void> openCourse(QPointer<OriginalTextDialog> self);

    void done(int result) override;


private:
    bool translationCurrent(int generation, const QString& token) const;
    static QCoro::Task<void> translateMissing(QPointer<OriginalTextDialog> self, int generation, QString token);
    static QCoro::Task<void> translateRow(QPointer<OriginalTextDialog> self, QString rowId, int generation,
                                          QString token);
    Json* row(const QString& id);
    void render(bool scrollToTop);

    const OriginalTextSource m_source;
    const bool m_dark;
    std::optional<Json> m_content;
    std::optional<QString> m_message;
    bool m_loading = true;
    std::optional<int> m_requestedPage;
    int m_generation = 0;
    QSet<QString> m_translating;
    QSet<QString> m_translationFailed;
    CancelToken m_cancel;
    bool m_opening = false;
    std::optional<QString> m_openMessage;

    QLabel* m_title = nullptr;
    QScrollArea* m_scroll = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_close = nullptr;
    QLabel* m_openMessageLabel = nullptr;
    QPushButton* m_open = nullptr;
};

// Opens the original text dialog over the flashcard screen `screen`; returns it (already open).
QDialog* showOriginalTextDialog(QWidget* screen, OriginalTextSource source, bool dark);

} // namespace qv
