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

// A group of radio options with one selected value.
class ChoiceGroup : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    void setSelected(const QString& value);
    QString selected() const;
    // Disabled after a right answer, while input is locked and while a skip runs.
    void setChoosable(bool choosable);
    virtual void setColours(const QColor& text, const QColor& selected);
    // Moves the selection by `step` options (the arrow keys); returns whether it moved.
    bool moveSelection(int step);
    QList<StudyChoiceOption*> options() const { return m_options; }

Q_SIGNALS:
    // The learner chose a value; the screen gives the focus to the primary button.
    void chosen(const QString& value);

protected:
    // Adds an option that selects its value when pressed.
    StudyChoiceOption* addOption(const QString& value, const QString& label, bool framed, const QString& selected);

private:
    QList<StudyChoiceOption*> m_options;
};

// The options of a gender or grammar-choice card in one centred wrapping row.
class GenderOptions : public ChoiceGroup {
    Q_OBJECT
public:
    GenderOptions(const Flashcard* card, const QString& selected, QWidget* parent = nullptr);
};

// The options of a multiple-choice card, one full-width row each; after submission on a
// pronunciation question each option shows its transcription and a speaker button.
class MultiOptions : public ChoiceGroup {
    Q_OBJECT
public:
    MultiOptions(const Flashcard* card, const QStringList& options, const QString& selected, bool answered,
                 QWidget* parent = nullptr);

    void setColours(const QColor& text, const QColor& selected) override;
    // The transcription labels shown beside the options (empty when none are shown).
    QList<QLabel*> transcriptions() const { return m_transcriptions; }
    QList<QToolButton*> speakers() const { return m_speakers; }
    // The speakers are disabled while the screen is locked.
    void setSpeakersEnabled(bool enabled);

Q_SIGNALS:
    // A speaker was pressed: the option's plain text.
    void audioRequested(const QString& option);

private:
    QList<QLabel*> m_transcriptions;
    QList<QToolButton*> m_speakers;
};

// The plain text of an option that may hold markup.
QString multiText(const QString& option);

} // namespace qv
