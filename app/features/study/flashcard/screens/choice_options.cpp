/*
 * Draws the radio options of choice cards and keeps one selected value per group. A group creates
 * its options through addOption, which ties a click back to the group: it checks the option
 * holding that value, unchecks the rest and emits chosen. moveSelection ends in the same two
 * steps, whereas setSelected alone changes the marks and emits nothing. Options are told apart by
 * value, so two with equal values would be checked together. Each option paints its radio itself
 * and leaves the text to a child label.
 */
#include "features/study/flashcard/screens/choice_options.h"

#include "core/html/html_node.h"
#include "core/theme/app_icons.h"
#include "core/ui/flow_layout.h"
#include "core/ui/plain_text.h"
#include "core/ui/safe_text_view.h"
#include "features/study/flashcard/answers/card_kinds.h"
#include "features/study/flashcard/answers/flashcard_layout_rules.h"
#include "features/study/flashcard/models/flashcard.h"
#include "features/study/flashcard/screens/pronunciation_table.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace qv {

namespace {

constexpr int kRadio = 20;
constexpr int kGap = 8;
constexpr int kPadding = 8;

} // namespace

QString choiceLabelHtml(const QString& option)
{
    if (option == answers::kDontKnowOption)
        return u"<i>I don't know</i> 😔"_s;
    return u"<i>"_s + option + u"</i>"_s;
}

QString multiText(const QString& option) { return html::fragmentText(option); }

StudyChoiceOption::StudyChoiceOption(const QString& value, const QString& label, bool framed, QWidget* parent)
    : QAbstractButton(parent), m_value(value), m_label(label), m_framed(framed)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // A press leaves the focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setObjectName(u"choiceOption"_s);
    // A framed label may hold markup, so its plain text is what gets announced.
    setAccessibleName(framed ? multiText(label) : label);
    if (framed) {
        m_htmlLabel = new SafeTextView(this);
        // Presses on the text go through to the button, so the whole option reacts and not just
        // the radio.
        m_htmlLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_htmlLabel->setTextInteractionFlags(Qt::NoTextInteraction);
        m_htmlLabel->setSafeHtml(choiceLabelHtml(label));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    } else {
        m_plainLabel = new QLabel(label, this);
        m_plainLabel->setTextFormat(Qt::PlainText);
        m_plainLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont font = m_plainLabel->font();
        font.setItalic(true);
        font.setPixelSize(18);
        m_plainLabel->setFont(font);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // Comes last because it styles whichever label was created above.
    setColours(Qt::black, QColor(0xFF0F8B8D));
}

QString StudyChoiceOption::labelText() const
{
    return m_plainLabel ? m_plainLabel->text() : m_htmlLabel->toPlainText();
}

void StudyChoiceOption::setColours(const QColor& text, const QColor& selected)
{
    m_text = text;
    m_selected = selected;
    if (m_plainLabel)
        m_plainLabel->setStyleSheet(u"color:%1"_s.arg(text.name()));
    if (m_htmlLabel) {
        // The HTML is set again after the styles so that it is laid out with the new colour.
        m_htmlLabel->setDefaultStyles({{u"body"_s, u"color:%1; font-size:18px"_s.arg(text.name())}});
        m_htmlLabel->setSafeHtml(choiceLabelHtml(m_label));
    }
    update();
}

QSize StudyChoiceOption::sizeHint() const
{
    if (m_plainLabel) {
        const QSize label = m_plainLabel->sizeHint();
        // A label of 60 by 22 gives 8 + 20 + 8 + 60 + 8 = 104 wide and 22 + 16 = 38 high; a label
        // lower than the radio leaves the height at 20 + 16 = 36.
        return {kPadding + kRadio + kGap + label.width() + kPadding, std::max(kRadio, label.height()) + 2 * kPadding};
    }
    // The height depends on how the text wraps, so it is measured at the current width, but at no
    // less than 200. At 200 the text gets 200 - 44 = 156 pixels.
    const int width = std::max(200, this->width());
    const int labelHeight = m_htmlLabel->heightForWidth(width - (kPadding + kRadio + kGap + kPadding));
    return {width, std::max(kRadio, labelHeight) + 2 * kPadding};
}

QSize StudyChoiceOption::minimumSizeHint() const
{
    // A plain option may not shrink below its full text. A framed one may go down to 84 by 36,
    // which leaves 40 pixels for its wrapped text.
    return m_plainLabel ? sizeHint() : QSize(kPadding * 2 + kRadio + kGap + 40, kRadio + 2 * kPadding);
}

void StudyChoiceOption::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    QWidget* label = m_plainLabel ? static_cast<QWidget*>(m_plainLabel) : m_htmlLabel;
    const int left = kPadding + kRadio + kGap;
    const int width = this->width() - left - kPadding;
    const int height = m_plainLabel ? m_plainLabel->sizeHint().height() : m_htmlLabel->heightForWidth(width);
    label->setGeometry(left, (this->height() - height) / 2, width, height);
    // The new width may wrap the text into another number of lines, which changes the height the
    // hint asks for. The layout is told only when the two heights differ, so the exchange ends
    // once they agree.
    if (m_htmlLabel && sizeHint().height() != this->height())
        updateGeometry();
}

void StudyChoiceOption::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = isChecked() ? m_selected : m_text;
    QColor pen = colour;
    if (!isEnabled())
        pen.setAlphaF(0.5);
    // The circle is 16 pixels across, inset by 2 in its 20-pixel square, so the 2-pixel pen stays
    // inside. In an option 36 high its top is at 8 + 2 = 10.
    const QRectF radio(kPadding + 2, (height() - kRadio) / 2.0 + 2, kRadio - 4, kRadio - 4);
    painter.setPen(QPen(pen, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(radio);
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        // The dot, 8 pixels across, takes the ring's colour with its alpha, so a disabled option
        // fades as a whole.
        painter.setBrush(pen);
        painter.drawEllipse(radio.adjusted(4, 4, -4, -4));
    }
}

void ChoiceGroup::setSelected(const QString& value)
{
    // A value that no option holds clears the selection. setChecked does not emit clicked, so this
    // cannot loop back through the handler of addOption.
    for (auto* option : m_options)
        option->setChecked(option->value() == value);
}

QString ChoiceGroup::selected() const
{
    for (const auto* option : m_options) {
        if (option->isChecked())
            return option->value();
    }
    // Nothing is checked, so the result is a null string.
    return {};
}

void ChoiceGroup::setChoosable(bool choosable)
{
    for (auto* option : m_options)
        option->setEnabled(choosable);
}

void ChoiceGroup::setColours(const QColor& text, const QColor& selected)
{
    for (auto* option : m_options)
        option->setColours(text, selected);
}

bool ChoiceGroup::moveSelection(int step)
{
    if (m_options.isEmpty())
        return false;
    qsizetype index = 0;
    for (qsizetype i = 0; i < m_options.size(); ++i) {
        if (m_options.at(i)->isChecked())
            index = i;
    }
    // The selection stops at the ends instead of wrapping: with three options and the last one
    // checked, a step of 1 gives 3, clamped back to 2, and the method returns false.
    const qsizetype next = std::clamp<qsizetype>(index + step, 0, m_options.size() - 1);
    // Disabled options refuse the keyboard too, so setChoosable(false) holds for both ways of
    // choosing.
    if (next == index || !m_options.at(next)->isEnabled())
        return false;
    setSelected(m_options.at(next)->value());
    Q_EMIT chosen(m_options.at(next)->value());
    return true;
}

StudyChoiceOption* ChoiceGroup::addOption(const QString& value, const QString& label, bool framed,
                                          const QString& selected)
{
    auto* option = new StudyChoiceOption(value, label, framed, this);
    option->setChecked(value == selected);
    // A click has already toggled the checkable button by now, so pressing the selected option has
    // just unchecked it. setSelected checks it again, and a group cannot be emptied by a click.
    connect(option, &QAbstractButton::clicked, this, [this, value] {
        setSelected(value);
        Q_EMIT chosen(value);
    });
    m_options << option;
    return option;
}

GenderOptions::GenderOptions(const Flashcard* card, const QString& selected, QWidget* parent) : ChoiceGroup(parent)
{
    setObjectName(u"genderOptions"_s);
    auto* layout = new FlowLayout(this);
    QStringList values = answers::genderChoices(card);
    // The "don't know" choice is taken out wherever it stands and appended, so it shows exactly
    // once, at the end.
    values.removeAll(answers::kDontKnowGender.toString());
    values << answers::kDontKnowGender.toString();
    for (const QString& value : values)
        layout->addWidget(addOption(value, answers::genderLabel(card, value), false, selected));
}

MultiOptions::MultiOptions(const Flashcard* card, const QStringList& options, const QString& selected, bool answered,
                           QWidget* parent)
    : ChoiceGroup(parent)
{
    setObjectName(u"multiOptions"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // Transcriptions and speakers are built here or not at all; a change of the answered state
    // needs a new widget.
    const bool pronunciation = answered && answers::multiPronunciation(card);
    const QString language = answers::cardLanguage(card);
    for (const QString& value : options) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        // The stretch gives the option the width that the transcription and speaker leave.
        row->addWidget(addOption(value, value, true, selected), 1);
        if (pronunciation && value != answers::kDontKnowOption) {
            auto* transcription =
                new QLabel(PronunciationTable::transcription(language, multiText(value).trimmed()), this);
            transcription->setTextFormat(Qt::PlainText);
            transcription->setObjectName(u"transcription"_s);
            transcription->setTextInteractionFlags(Qt::TextSelectableByMouse);
            row->addWidget(transcription);
            m_transcriptions << transcription;
            auto* speaker = new QToolButton(this);
            speaker->setObjectName(u"optionSpeaker"_s);
            setPlainToolTip(speaker, u"播放音频"_s);
            speaker->setIcon(AppIcons::icon(AppIcon::headphones, QColor(0xFF5099A7)));
            speaker->setAutoRaise(true);
            // Stays off until setSpeakersEnabled(true) is called.
            speaker->setEnabled(false);
            const QString text = multiText(value).trimmed();
            // The text is captured by value, since the handler runs long after the loop.
            connect(speaker, &QToolButton::clicked, this, [this, text] { Q_EMIT audioRequested(text); });
            row->addWidget(speaker);
            m_speakers << speaker;
        }
        column->addLayout(row);
    }
}

void MultiOptions::setSpeakersEnabled(bool enabled)
{
    for (QToolButton* speaker : std::as_const(m_speakers))
        speaker->setEnabled(enabled);
}

void MultiOptions::setColours(const QColor& text, const QColor& selected)
{
    // The base recolours the options; the transcription labels belong to this class and follow
    // separately.
    ChoiceGroup::setColours(text, selected);
    for (auto* label : m_transcriptions)
        label->setStyleSheet(u"color:%1"_s.arg(text.name()));
}

} // namespace qv
