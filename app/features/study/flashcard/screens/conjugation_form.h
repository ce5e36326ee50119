#pragma once

#include "features/study/flashcard/models/conjugation_row.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace qv {

class Flashcard;
class SafeTextView;

// The rows of a conjugation, array or verbal-noun card: one single-line field per row (a label
// before it on conjugation cards), the copy of the first row, and after a submission each row's
// result and, for a wrong row, the alignment of its text.
class ConjugationForm : public QWidget {
    Q_OBJECT
public:
    struct Results {
        bool answered = false;
        QStringList rowAnswers;  // the row texts of the last submission
        QList<bool> rowResults;  // array and verbal-noun cards
        QStringList rowFeedback; // array and verbal-noun cards
        bool hideAnswerFeedBack = true;
        // The rows' feedback speakers may be pressed (not while the screen is locked).
        bool audioEnabled = false;
    };

    ConjugationForm(const Flashcard* card, const QList<ConjugationRow>& rows, bool dark, bool wide,
                    QWidget* parent = nullptr);

    // Read-only after a right answer and while input is locked; the copy also waits for a skip.
    void setLocks(bool correct, bool inputLocked, bool skipping);
    void setResults(const Results& results);

    QList<QLineEdit*> fields() const { return m_fields; }
    QStringList texts() const;
    // The row whose field last had the focus.
    int rowIndex() const { return m_rowIndex; }
    QLineEdit* activeField() const;
    QPushButton* copyButton() const { return m_copy; }
    // Whether row `index` was right at the last submission.
    bool rowCorrect(int index) const;
    // The first row's text into the other rows (conjugation cards only); whether anything was copied.
    bool copyFirstRow();

Q_SIGNALS:
    // Enter in a row field.
    void submitRequested();
    // A row text changed (study activity).
    void edited();
    // The feedback speaker of a row was pressed.
    void rowAudioRequested(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildResults();

    const Flashcard* m_card;
    QList<ConjugationRow> m_rows;
    bool m_dark;
    bool m_wide;
    bool m_array;
    bool m_correct = false;
    bool m_inputLocked = false;
    bool m_skipping = false;
    Results m_results;
    int m_rowIndex = 0;
    QPushButton* m_copy = nullptr;
    QList<QLineEdit*> m_fields;
    QList<QVBoxLayout*> m_resultBoxes;
    QList<QWidget*> m_resultWidgets;
};

// The style sheet of the answer fields of the study screens (row fields and the single answer field).
QString studyFieldStyle(bool dark, int fontPixels);
// The same for a line edit that draws its own frame (FramedLineEdit): no background or border,
// their room as padding.
QString studyFramedFieldStyle(bool dark, int fontPixels);
// The frame's corner radius, and its border with the focus, in pixels.
inline constexpr int kStudyFieldRadius = 8;
inline constexpr int kStudyFieldFocusBorder = 2;

} // namespace qv
