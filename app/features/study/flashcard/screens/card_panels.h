#pragma once

#include "features/study/flashcard/controllers/example_sentences.h"
#include "features/study/flashcard/models/study_word.h"
#include "features/study/card_dialogs/screens/study_word_dialog.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace qv {

class CardExamplesPanel;
class CardNotes;
class CardNotesPanel;
class ExampleTranslations;
class NewCardPreview;

// The dialogs the panels open over the flashcard screen, each returned open. One that is missing
// leaves the buttons that open it disabled.
struct CardPanelDialogs {
    std::function<QDialog*(QWidget* screen, StudyWordDialogInputs inputs)> word;
    // The text an example comes from.
    std::function<QDialog*(QWidget* screen, QString wordId, QString exampleId, bool dark)> exampleOriginal;
    std::function<QDialog*(QWidget* screen, QString wordId, QString exampleId, QString text, bool dark)> saveExample;
    std::function<QDialog*(QWidget* screen, QString noteId, QString message, QStringList tags, bool dark)> saveQuestion;

    // The app's own dialogs.
    static CardPanelDialogs standard();
};

// The panels a flashcard screen shows once a card has been answered: the examples of its word,
// the word button and the dictionary look-up behind tapped words, and the card's notes. It offers
// the screen's "wordInfo" and "copyNotes" actions and places its panels in the view's panel boxes. Everything it starts for one card is dropped when
// the screen moves to another.
class CardPanels : public QObject {
    Q_OBJECT
public:
    explicit CardPanels(NewCardPreview& screen, CardPanelDialogs dialogs = CardPanelDialogs::standard());
    ~CardPanels() override;

    void setDialogs(CardPanelDialogs dialogs);

    ExampleTranslations& translations() const { return *m_translations; }
    CardNotes& notes() const { return *m_notes; }
    CardExamplesPanel* examplesPanel() const;
    CardNotesPanel* notesPanel() const;
    bool lookingUpWord() const { return m_lookingUpWord; }

    // The word dialog over the screen (not awaited). Meaning indexes fall back to `meaningIndex`.
    void showWord(const StudyWord& word, std::optional<int> chineseIndex, std::optional<int> englishIndex,
                  std::optional<int> meaningIndex = std::nullopt);
    // Reads a word's dictionary entry and shows it; one look-up at a time.
    QCoro::Task<void> lookupWord(QString wordId, std::optional<int> chineseIndex, std::optional<int> englishIndex);
    QCoro::Task<void> showOriginal(QString exampleId);
    // Plays the recording of an example (or its window of a longer recording) as the screen's
    // current audio.
    QCoro::Task<void> playExample(QString exampleId);
    QCoro::Task<void> saveExample(QString exampleId, QString text);
    QCoro::Task<void> saveNote(qsizetype index);
    // Copies the notes selection of this card to the clipboard.
    void copyNotes();
    bool notesCopyable() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onScreenChanged();
    void update();
    std::optional<StudyWord> cardWord() const;
    bool dark() const;
    // Waits until a dialog that was opened over the screen closes.
    static QCoro::Task<void> closed(QDialog* dialog);
    bool wide() const;

    QPointer<NewCardPreview> m_screen;
    CardPanelDialogs m_dialogs;
    ExampleTranslations* m_translations = nullptr;
    CardNotes* m_notes = nullptr;
    QPointer<CardExamplesPanel> m_examples;
    QPointer<CardNotesPanel> m_notesPanel;
    quint64 m_generation = 0;
    quint64 m_translationsVersion = 0;
    QString m_examplesKey;
    bool m_lookingUpWord = false;
};

} // namespace qv
