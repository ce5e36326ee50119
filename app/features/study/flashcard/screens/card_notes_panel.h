#pragma once

#include "core/json.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace qv {

class SafeTextView;

// The card's common questions and notes ("常见问题和笔记："), one selectable text with the like and
// save buttons of each entry inline. It is built again only when something it shows changed, so
// a selection survives the screen's other redraws; a new card starts without one.
class CardNotesPanel : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        quint64 generation = 0;
        bool dark = false;
        bool wide = false; // the window is at least 1024 pixels wide
        bool locked = false;
        bool saveOffered = false;
        const std::vector<Json>* notes = nullptr;
        std::function<bool(const QString& noteId)> busy;
    };

    explicit CardNotesPanel(QWidget* parent = nullptr);

    // Builds the panel unless the inputs are those of the panel shown; true when it was built.
    bool render(const Inputs& inputs);

    SafeTextView* text() const { return m_text; }
    // The focus is in the panel's text.
    bool focused() const;
    // The text selected on the card of `generation` (object-replacement characters removed); none
    // when nothing is selected or the selection belongs to another card.
    std::optional<QString> selection(quint64 generation) const;
    // Runs an anchor as a click would: "like-<n>" or "save-<n>" for the n-th note.
    void activate(const QString& action);

Q_SIGNALS:
    void likeRequested(qsizetype index);
    void saveRequested(qsizetype index);

private:
    QString keyOf(const Inputs& inputs) const;

    QWidget* m_frame = nullptr;
    SafeTextView* m_text = nullptr;
    std::optional<QString> m_key;
    quint64 m_builtGeneration = 0;
    std::optional<QString> m_selection;
    quint64 m_selectionGeneration = 0;
    // Per note, whether its like and save are enabled.
    std::vector<std::pair<bool, bool>> m_enabled;
};

} // namespace qv
