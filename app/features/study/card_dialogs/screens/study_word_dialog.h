#pragma once

#include "features/study/flashcard/models/study_word.h"

#include "features/study/card_dialogs/screens/dialog_page.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace qv {

// What the flashcard screen gives the word details dialog.
struct StudyWordDialogInputs {
    StudyWord word{Json::object()};
    bool dark = false;
    // Positions in "meaningChinese" / "meaningEnglish" of the meaning the card asks about.
    std::optional<int> chineseIndex;
    std::optional<int> englishIndex;
    // Plays a word (the screen's own audio job).
    std::function<void(const StudyWord&)> play;
    // Opens the entry of another word by its id (a root word); it opens a further dialog.
    std::function<void(const QString& wordId)> lookup;
    // True when the word has at least one audio source.
    std::function<bool(const StudyWord&)> hasAudio;
};

// The dictionary entry of one word while a card is studied: heading with the forms that matter,
// a conjugation summary for verbs, the pronunciation, the Chinese and English meanings, the
// feminine and plural forms and the root words. It completes the card's record with the full
// entry of the dictionary when it opens, and opens the service's page of the word.
class StudyWordDialog : public CardDialog {
    Q_OBJECT
public:
    explicit StudyWordDialog(StudyWordDialogInputs inputs, QWidget* parent = nullptr);
    ~StudyWordDialog() override;

    const StudyWord& word() const { return m_word; }
    bool loading() const { return m_loading; }
    bool opening() const { return m_opening; }
    const std::optional<QString>& message() const { return m_message; }

    // Reads the dictionary entry and lays it over the shown record ("重试" too).
    static QCoro::Task<void> load(QPointer<StudyWordDialog> self);
    // Opens the service's page of the word for "Chinese" or "English".
    static QCoro::Task<void> more(QPointer<StudyWordDialog> self, QString language);


private:
    void rebuild();
    void refreshStatus();
    QWidget* section(const QString& title, const QString& language, const char* meaningsKey);

    StudyWordDialogInputs m_in;
    StudyWord m_word;
    bool m_loading = false;
    bool m_opening = false;
    std::optional<QString> m_message;

    QWidget* m_content = nullptr;
    QProgressBar* m_progress = nullptr;
    QWidget* m_messageRow = nullptr;
    QLabel* m_messageLabel = nullptr;
    QList<QPointer<QPushButton>> m_openButtons;
};

// Opens the word details dialog over the flashcard screen `screen`; returns it (already open).
QDialog* showStudyWordDialog(QWidget* screen, StudyWordDialogInputs inputs);

} // namespace qv
