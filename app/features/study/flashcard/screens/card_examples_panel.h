#pragma once

#include "features/study/flashcard/controllers/example_sentences.h"
#include "features/study/flashcard/models/study_word.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace qv {

class ExampleTranslations;
class SafeTextView;

// The example sentences of a card's word after an answer: one row per example, its text
// selectable with the marked words tappable, and inline buttons to play it, show or hide its
// translation, open the text it comes from and save it. Buttons of an example without an id, and
// of features not offered, are shown faded.
class CardExamplesPanel : public QWidget {
    Q_OBJECT
public:
    // Which of the example actions the screen offers.
    struct Offers {
        bool play = false;
        bool original = false;
        bool save = false;
        bool lookup = false;
    };

    explicit CardExamplesPanel(const ExampleTranslations& translations, QWidget* parent = nullptr);

    // Shows the examples of `word` (the panel hides when it has none). `wide`: the window is at
    // least 1024 pixels wide.
    void render(const StudyWord& word, bool dark, bool wide, Offers offers);

    qsizetype rowCount() const { return m_rows.size(); }
    SafeTextView* rowText(qsizetype row) const;
    // The translation line of a row; null while it is hidden.
    QLabel* translationLine(qsizetype row) const;
    // Runs the anchor of a row as a click would ("play", "translation", "original", "save", or
    // "word-<n>" for the n-th tappable word of that row).
    void activate(qsizetype row, const QString& action);

Q_SIGNALS:
    void playRequested(const QString& exampleId);
    void translationRequested(const QString& exampleId);
    void originalRequested(const QString& exampleId);
    void saveRequested(const QString& exampleId, const QString& plainText);
    void wordTapped(const qv::WordTap& tap);

private:
    struct Row {
        std::optional<QString> id;
        QString plainText;
        QList<WordTap> taps;
        SafeTextView* text = nullptr;
        QLabel* translation = nullptr;
    };

    void clearRows();

    const ExampleTranslations& m_translations;
    QVBoxLayout* m_layout = nullptr;
    QLabel* m_title = nullptr;
    QList<Row> m_rows;
    Offers m_offers;
};

} // namespace qv
