#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QLabel;
class QToolButton;

namespace qv {

class Flashcard;
class SafeTextView;

// One radio option: a filled teal radio when selected, an empty one in the text colour otherwise.
// A framed option (multiple choice) fills its row and shows its label as HTML in italics; an
// unframed one (gender) is as wide as its plain italic label.
class StudyChoiceOption : public QAbstractButton {
    Q_OBJECT
public:
    StudyChoiceOption(const QString& value, const QString& label, bool framed, QWidget* parent = nullptr);

    const QString& value() const { return m_value; }
    void setColours(const QColor& text, const QColor& selected);
    QString labelText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_value;
    QString m_label;
    bool m_framed;
    QLabel* m_plainLabel = nullptr;
    SafeTextView* m_htmlLabel = nullptr;
    QColor m_text;
    QColor m_selected;
};

// The label HTML of a framed option: "<i>label</i>", and "<i>I don't know</i> 😔" for "xxxxxx".
QString choiceLabelHtml(const QString& option);

// The options of a gender or grammar-choice card in one centred wrapping row.
class GenderOptions : public QWidget {
    Q_OBJECT
public:
    GenderOptions(const Flashcard* card, const QString& selected, QWidget* parent = nullptr);

    void setSelected(const QString& value);
    QString selected() const;
    // Disabled after a right answer, while input is locked and while a skip runs.
    void setChoosable(bool choosable);
    void setColours(const QColor& text, const QColor& selected);
    // Moves the selection by `step` options (the arrow keys); returns whether it moved.
    bool moveSelection(int step);
    QList<StudyChoiceOption*> options() const { return m_options; }

Q_SIGNALS:
    // The learner chose a value; the screen gives the focus to the primary button.
    void chosen(const QString& value);

private:
    QList<StudyChoiceOption*> m_options;
};

// The options of a multiple-choice card, one full-width row each; after submission on a
// pronunciation question each option shows its transcription and a speaker button.
class MultiOptions : public QWidget {
    Q_OBJECT
public:
    MultiOptions(const Flashcard* card, const QStringList& options, const QString& selected, bool answered,
                 QWidget* parent = nullptr);

    void setSelected(const QString& option);
    QString selected() const;
    void setChoosable(bool choosable);
    void setColours(const QColor& text, const QColor& selected);
    bool moveSelection(int step);
    QList<StudyChoiceOption*> options() const { return m_options; }
    // The transcription labels shown beside the options (empty when none are shown).
    QList<QLabel*> transcriptions() const { return m_transcriptions; }
    QList<QToolButton*> speakers() const { return m_speakers; }

Q_SIGNALS:
    void chosen(const QString& option);

private:
    QList<StudyChoiceOption*> m_options;
    QList<QLabel*> m_transcriptions;
    QList<QToolButton*> m_speakers;
};

// The plain text of an option that may hold markup.
QString multiText(const QString& option);

} // namespace qv
