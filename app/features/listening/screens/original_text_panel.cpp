/*
 * Shows the sentences as a scrolling column of blocks and keeps at most one highlighted.
 * setParagraphs() stores the data and rebuilds the blocks, and the running number given there is
 * what setHighlighted(), block() and sentenceActivated() use. A new highlight restyles two blocks
 * and then scrolls by animating the scroll bar. One event filter serves the viewport, whose height
 * sets the end spacers, and the blocks with their labels, whose double clicks become signals.
 * Closing, opening the page and playing are left to the receivers of the signals.
 */
#include "features/listening/screens/original_text_panel.h"

#include "core/theme/app_icons.h"
#include "features/listening/models/cover_color.h"
#include "core/theme/app_theme.h"
#include "features/listening/screens/listening_page_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace qv {

namespace {

const QColor panelTarget(0xFF202A32);

// Turns layout units into whole pixels at the widget's text size. Where that is 1.25 times the
// base size, 14 units make 17.5 and round to 18.
int pixels(const QWidget* widget, double units)
{
    return int(std::lround(units * AppTheme::em(widget, 1.0) / AppTheme::baseFontPixels));
}

} // namespace

// One sentence: its text and, when shown, its translation; larger, bolder and brighter on a faint
// light ground while highlighted.
class SentenceBlock : public QWidget {
public:
    SentenceBlock(const Json& sentence, int number, QWidget* parent)
        : QWidget(parent)
        , m_timed(sentenceTime(sentence).has_value())
    {
        // The name doubles as the style selector in setHighlighted(), so it has to be set before a
        // highlight and be unique among the blocks.
        setObjectName(QStringLiteral("sentence%1").arg(number));
        // A QWidget subclass does not paint a style sheet background without this attribute.
        setAttribute(Qt::WA_StyledBackground, true);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(pixels(this, 14), pixels(this, 10), pixels(this, 14), pixels(this, 10));
        column->setSpacing(pixels(this, 4));
        const Json* text = jsonMember(sentence, "text");
        // A missing text, or one that is not a string, gives an empty label; get() on another type
        // would throw.
        m_text = new QLabel(text && text->is_string() ? fromStd(text->get<std::string>()) : QString(), this);
        m_text->setObjectName(QStringLiteral("sentenceText"));
        m_translation = new QLabel(sentenceTranslation(sentence), this);
        m_translation->setObjectName(QStringLiteral("sentenceTranslation"));
        for (QLabel* label : {m_text, m_translation}) {
            // Without this, QLabel would guess the format and could render a sentence containing
            // tags as rich text.
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignCenter);
            // Selectable labels handle mouse events themselves, so a double click on the text
            // might not reach the block. That is why rebuildBlocks() filters the labels too.
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            column->addWidget(label);
        }
        setHighlighted(false);
    }

    bool timed() const { return m_timed; }
    QLabel* textLabel() const { return m_text; }
    QLabel* translationLabel() const { return m_translation; }

    // An empty translation stays hidden even when translations are on, so it leaves no gap under
    // the sentence.
    void setShowTranslation(bool on) { m_translation->setVisible(on && !m_translation->text().isEmpty()); }

    // Changes the font sizes, and with them the height of the block, so positions measured before
    // this call no longer hold.
    void setHighlighted(bool on)
    {
        const int textSize = pixels(this, on ? 22 : 19);
        const int translationSize = pixels(this, on ? 17 : 15);
        m_text->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3;")
                                  .arg(on ? QStringLiteral("#FFFFFF") : QStringLiteral("rgba(255,255,255,0.72)"))
                                  .arg(textSize)
                                  .arg(on ? 600 : 400));
        m_translation->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;")
                                         .arg(on ? QStringLiteral("rgba(255,255,255,0.85)")
                                                 : QStringLiteral("rgba(255,255,255,0.55)"))
                                         .arg(translationSize));
        // The class has no Q_OBJECT and therefore answers to the style sheet as a plain QWidget;
        // the selector with the object name is the one that matches. Naming the block also keeps
        // the ground and rounded corners off the labels inside it.
        setStyleSheet(on ? QStringLiteral("SentenceBlock, QWidget#%1 { background: rgba(255,255,255,0.10); border-radius: %2px; }")
                               .arg(objectName())
                               .arg(pixels(this, 12))
                         : QString());
    }

private:
    bool m_timed;
    QLabel* m_text;
    QLabel* m_translation;
};

OriginalTextPanel::OriginalTextPanel(QWidget* parent)
    : QWidget(parent)
    , m_color(0xFF596B7B)
{
    setObjectName(QStringLiteral("originalPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(pixels(this, 12), pixels(this, 8), pixels(this, 12), pixels(this, 12));
    column->setSpacing(pixels(this, 6));

    auto* header = new QHBoxLayout;
    auto* close = listeningIconButton(this, AppIcon::close, QStringLiteral("关闭原文"), Qt::white);
    close->setObjectName(QStringLiteral("closeOriginalButton"));
    auto* heading = new QLabel(QStringLiteral("课文原文"), this);
    heading->setAlignment(Qt::AlignCenter);
    setTextStyle(heading, TextStyle::title);
    m_openPage = new QPushButton(QStringLiteral("跳转到课文页"), this);
    m_openPage->setObjectName(QStringLiteral("openTextPageButton"));
    m_openPage->setCursor(Qt::PointingHandCursor);
    header->addWidget(close);
    header->addWidget(heading, 1);
    header->addWidget(m_openPage);
    column->addLayout(header);
    connect(close, &QToolButton::clicked, this, &OriginalTextPanel::closeRequested);
    connect(m_openPage, &QPushButton::clicked, this, &OriginalTextPanel::openPageRequested);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("originalTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    setTextStyle(m_title, TextStyle::subtitle);
    column->addWidget(m_title);
    auto* hint = new QLabel(QStringLiteral("双击带时间戳的句子点播"), this);
    hint->setAlignment(Qt::AlignCenter);
    hint->setProperty("secondary", true);
    setTextStyle(hint, TextStyle::caption);
    column->addWidget(hint);
    m_translationChip = new QPushButton(QStringLiteral("显示中文翻译"), this);
    m_translationChip->setObjectName(QStringLiteral("translationChip"));
    m_translationChip->setCheckable(true);
    m_translationChip->setChecked(true);
    m_translationChip->setProperty("chip", true);
    m_translationChip->setCursor(Qt::PointingHandCursor);
    column->addWidget(m_translationChip, 0, Qt::AlignHCenter);
    // The click is only reported here. The blocks change when setShowTranslation() is called.
    connect(m_translationChip, &QPushButton::toggled, this, &OriginalTextPanel::translationToggled);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("sentenceScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->installEventFilter(this);
    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("sentenceColumn"));
    m_sentences = new QVBoxLayout(m_column);
    m_sentences->setContentsMargins(0, 0, 0, 0);
    m_sentences->setSpacing(pixels(this, 6));
    m_scroll->setWidget(m_column);
    column->addWidget(m_scroll, 1);

    // Starts empty; the owner of the panel fills it through controls().
    m_controls = new QVBoxLayout;
    m_controls->setSpacing(pixels(this, 6));
    column->addLayout(m_controls);

    m_scrollAnimation = new QVariantAnimation(this);
    m_scrollAnimation->setDuration(200);
    m_scrollAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_scroll->verticalScrollBar()->setValue(value.toInt()); });
    // Even without sentences this creates the message label and the spacers, so setMessage() has a
    // label to write to from the start.
    rebuildBlocks();
}

void OriginalTextPanel::setTitle(const QString& title)
{
    m_title->setText(title);
}

// The label is made anew by each rebuild, so a message set before setParagraphs() is lost; set it
// afterwards.
void OriginalTextPanel::setMessage(const QString& message)
{
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
}

void OriginalTextPanel::setParagraphs(const OriginalParagraphs& paragraphs)
{
    m_paragraphs = paragraphs;
    // The old number would point at a different sentence. Clearing it also lets the same number be
    // highlighted again in the new text and makes a centring still waiting in the event loop do
    // nothing.
    m_highlighted = -1;
    rebuildBlocks();
}

void OriginalTextPanel::setShowTranslation(bool on)
{
    m_showTranslation = on;
    {
        // Without the blocker, setChecked() would emit toggled and send translationToggled back to
        // the caller as if the user had clicked.
        const QSignalBlocker blocker(m_translationChip);
        m_translationChip->setChecked(on);
    }
    for (SentenceBlock* block : std::as_const(m_blocks))
        block->setShowTranslation(on);
}

void OriginalTextPanel::setOpenPageEnabled(bool enabled)
{
    m_openPage->setEnabled(enabled);
}

void OriginalTextPanel::setColor(const QColor& color)
{
    m_color = color;
    update();
}

// Gives null for a number out of range, which setHighlighted() relies on for -1 and centre() for a
// sentence that is gone.
QWidget* OriginalTextPanel::block(int number) const
{
    return number >= 0 && number < m_blocks.size() ? m_blocks.at(number) : nullptr;
}

void OriginalTextPanel::rebuildBlocks()
{
    // A running scroll aims at a position in the old column.
    m_scrollAnimation->stop();
    // takeAt() hands over the item but not its widget, so both are deleted. This includes the
    // message label and both spacers, whose members are set again below; for the closing stretch
    // widget() is null and deleting it has no effect.
    while (QLayoutItem* item = m_sentences->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_blocks.clear();
    m_topSpace = new QWidget(m_column);
    m_sentences->addWidget(m_topSpace);
    m_message = new QLabel(m_column);
    m_message->setObjectName(QStringLiteral("originalMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setVisible(false);
    m_sentences->addWidget(m_message);
    int number = 0;
    // The number runs on across paragraphs and equals the index in m_blocks: after a paragraph of
    // three sentences, the next one starts at 3.
    for (const QList<Json>& paragraph : std::as_const(m_paragraphs)) {
        for (const Json& sentence : paragraph) {
            auto* block = new SentenceBlock(sentence, number++, m_column);
            block->setShowTranslation(m_showTranslation);
            for (QWidget* target : {static_cast<QWidget*>(block), static_cast<QWidget*>(block->textLabel()),
                                    static_cast<QWidget*>(block->translationLabel())})
                target->installEventFilter(this);
            m_sentences->addWidget(block);
            m_blocks.append(block);
        }
    }
    m_bottomSpace = new QWidget(m_column);
    m_sentences->addWidget(m_bottomSpace);
    // Takes the height left over when the sentences do not fill the viewport, so the blocks are
    // not spread apart.
    m_sentences->addStretch(1);
    updateSpacers();
}

void OriginalTextPanel::updateSpacers()
{
    // Room above the first and below the last sentence, so that every sentence can be centred.
    const int space = int(std::lround(0.38 * m_scroll->viewport()->height()));
    // The spacers are null until the first rebuild. A viewport 500 pixels high gives each of them
    // 190 pixels.
    if (m_topSpace)
        m_topSpace->setFixedHeight(space);
    if (m_bottomSpace)
        m_bottomSpace->setFixedHeight(space);
}

void OriginalTextPanel::setHighlighted(int number)
{
    // Repeating the current number must not restart the scroll, or it would pull back a reader who
    // has scrolled away.
    if (number == m_highlighted)
        return;
    if (QWidget* old = block(m_highlighted))
        static_cast<SentenceBlock*>(old)->setHighlighted(false);
    // Stored before the range check, so -1 or a number past the end leaves nothing highlighted and
    // is still what highlighted() returns.
    m_highlighted = number;
    if (number < 0 || number >= m_blocks.size())
        return;
    m_blocks.at(number)->setHighlighted(true);
    const QPointer<OriginalTextPanel> self(this);
    // The restyled blocks have new heights, so centring waits for the next turn of the event loop.
    // The number is compared again because another highlight may have been set by then.
    QTimer::singleShot(0, this, [self, number] {
        if (self && self->m_highlighted == number)
            self->centre(number);
    });
}

void OriginalTextPanel::centre(int number)
{
    QWidget* target = block(number);
    if (!target)
        return;
    // Applies pending layout changes now, so that the position and height read below are current.
    m_column->layout()->activate();
    const int middle = target->y() + target->height() / 2;
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // A block at 900 with a height of 60 has its middle at 930; in a viewport 500 high the goal is
    // 680. The clamp keeps the goal within reach of the scroll bar near both ends.
    const int goal = std::clamp(middle - m_scroll->viewport()->height() / 2, bar->minimum(), bar->maximum());
    m_scrollAnimation->stop();
    m_scrollAnimation->setStartValue(bar->value());
    m_scrollAnimation->setEndValue(goal);
    m_scrollAnimation->start();
}

bool OriginalTextPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The resize is not consumed: it goes on to the base class, and the viewport still handles it.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        updateSpacers();
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (int i = 0; i < m_blocks.size(); ++i) {
            SentenceBlock* b = m_blocks.at(i);
            if (watched == b || watched == b->textLabel() || watched == b->translationLabel()) {
                // A sentence without a valid time cannot be played.
                if (b->timed())
                    Q_EMIT sentenceActivated(i);
                // True consumes the double click on a timed sentence, so the label does not also
                // select a word. For an untimed one the event passes on and the selection works.
                return b->timed();
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void OriginalTextPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The ground is mixed afresh at each paint, so setColor() needs no more than update().
    QColor ground = mixedColor(m_color, panelTarget, 0.4);
    ground.setAlphaF(0.94);
    painter.fillRect(rect(), ground);
}

} // namespace qv
