/*
 * Builds one block per example sentence of a word: a line of rich text whose tappable words and
 * buttons are links, with the translation below it while that is shown. render() discards the old
 * rows and builds them anew from the word, the offers and the translation state, so a change in
 * any of these shows only after another call. A click returns as the fragment of its link to
 * activate(), which checks it against the row and the offers and emits a signal; playing,
 * translating and saving are left to the receivers.
 */
#include "features/study/flashcard/screens/card_examples_panel.h"

#include "core/html/html_node.h"
#include "core/theme/study_palette.h"
#include "core/ui/safe_text_view.h"
#include "features/study/flashcard/answers/question_text.h"
#include "features/study/flashcard/controllers/example_translations.h"
#include "features/study/flashcard/screens/panel_html.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace qv {

namespace {

// In pixels; shared by the bullet's column and the indent of the translation, so that both texts
// start at the same place.
constexpr int kBulletWidth = 18;

// Gives "#rrggbb", which style sheets and HTML both accept; an alpha value is lost.
QString colourOf(const QColor& colour) { return colour.name(); }

} // namespace

CardExamplesPanel::CardExamplesPanel(const ExampleTranslations& translations, QWidget* parent)
    : QWidget(parent)
    , m_translations(translations)
{
    setObjectName(u"cardExamples"_s);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 8, 0, 8);
    m_layout->setSpacing(6);
    // The title is created once and outlives the rows; render() only gives it new colours and
    // sizes.
    m_title = new QLabel(u"例句（有些例句您可能还没学过，但是以后都会学的，不需要现在就掌握）："_s, this);
    m_title->setObjectName(u"examplesTitle"_s);
    m_title->setWordWrap(true);
    m_title->setTextFormat(Qt::PlainText);
    m_layout->addWidget(m_title);
}

void CardExamplesPanel::clearRows()
{
    // A row owns two widgets side by side: the box, reached as the parent of its text and taking
    // the bullet with it, and the translation label, which is null while no translation is shown.
    for (const Row& row : std::as_const(m_rows)) {
        // Later: the click that led here may still be running in one of them.
        for (QWidget* widget : {row.text->parentWidget(), static_cast<QWidget*>(row.translation)}) {
            if (!widget)
                continue;
            // Hiding and detaching take effect at once, so the widget leaves the layout and is not
            // found by findChildren() in render() while its deletion is still pending.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
    }
    m_rows.clear();
}

SafeTextView* CardExamplesPanel::rowText(qsizetype row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].text : nullptr;
}

QLabel* CardExamplesPanel::translationLine(qsizetype row) const
{
    // Null has two meanings here: no such row, or a row whose translation is not shown.
    return row >= 0 && row < m_rows.size() ? m_rows[row].translation : nullptr;
}

void CardExamplesPanel::render(const StudyWord& word, bool dark, bool wide, Offers offers)
{
    // Comes before the early return below, so a word without examples leaves no rows of the
    // previous word behind.
    clearRows();
    // Kept for activate(), which needs them again when a link is clicked.
    m_offers = offers;
    const StudyPalette& p = StudyPalette::of(dark);
    const QStringList examples = exampleFragments(word);
    // Without examples the whole panel disappears, its title included.
    setVisible(!examples.isEmpty());
    if (examples.isEmpty())
        return;
    // A word without a language compares unequal and is laid out from left to right.
    const bool rtl = word.language() == u"Arabic"_s;
    const int textSize = wide ? 20 : 16;
    const int buttonSize = wide ? 14 : 13;
    const QColor red = dark ? QColor(answers::kDarkQuestionRed) : QColor(0xD3, 0x2F, 0x2F);
    const QColor action = dark ? QColor(0x80, 0xCB, 0xC4) : QColor(0x00, 0x79, 0x6B);
    m_layout->setContentsMargins(wide ? 12 : 0, wide ? 12 : 8, wide ? 12 : 0, wide ? 12 : 8);
    m_title->setStyleSheet(u"color:%1; font-size:%2px; font-weight:600"_s.arg(colourOf(p.text)).arg(buttonSize + 2));

    for (qsizetype i = 0; i < examples.size(); ++i) {
        Row row;
        row.id = exampleId(word, i);
        row.plainText = examplePlainText(examples[i]);
        // Playing, translating, showing the original and saving all work by id, so a sentence
        // without one gets these buttons disabled.
        const bool hasId = row.id.has_value();

        auto* box = new QWidget(this);
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setDirection(rtl ? QBoxLayout::RightToLeft : QBoxLayout::LeftToRight);
        auto* bullet = new QLabel(u"•"_s, box);
        bullet->setFixedWidth(kBulletWidth);
        bullet->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        bullet->setStyleSheet(u"color:%1; font-size:%2px"_s.arg(colourOf(p.text)).arg(textSize));
        line->addWidget(bullet);
        row.text = new SafeTextView(box);
        row.text->setObjectName(u"exampleText"_s);
        line->addWidget(row.text, 1);

        QString html;
        for (const ExampleSpan& span : exampleSpans(examples[i])) {
            const QString colour = span.red ? colourOf(red) : colourOf(p.text);
            // Escaped so that a "<" or "&" in the sentence appears as text instead of being read
            // as markup.
            const QString text = html::escapeText(span.text);
            if (span.tap && offers.lookup) {
                // The number in the link is the word's place in row.taps, taken before the word is
                // appended: the first tappable word gets "#word-0" and activate() finds it at
                // index 0. Colour and text go in through one arg() call, so a "%3" inside the text
                // is not mistaken for a placeholder.
                html += u"<a href=\"#word-%1\" style=\"color:%2; text-decoration:none\">%3</a>"_s.arg(row.taps.size())
                            .arg(colour, text);
                row.taps << *span.tap;
            } else {
                html += u"<span style=\"color:%1\">%2</span>"_s.arg(colour, text);
            }
        }
        const int iconSize = buttonSize + 6;
        // A sentence without an id has no translation state to ask for and takes the plain "show"
        // label. While a translation is loading, its button is drawn disabled.
        const ExampleTranslations::Button state = hasId ? m_translations.button(*row.id)
                                                        : ExampleTranslations::Button::show;
        const bool canPlay = hasId && offers.play;
        const bool canSave = hasId && offers.save;
        const QString buttons =
            u" "_s
            + panelHtml::button(u"play"_s,
                                panelHtml::icon(row.text, AppIcon::volumeUp, panelHtml::iconColour(action, canPlay), iconSize),
                                action, canPlay)
            + u"&nbsp;&nbsp;"_s
            + panelHtml::button(u"translation"_s, ExampleTranslations::label(state), action,
                                hasId && state != ExampleTranslations::Button::loading)
            + u"&nbsp;&nbsp;"_s + panelHtml::button(u"original"_s, u"显示全文"_s, action, hasId && offers.original)
            + u"&nbsp;&nbsp;"_s
            + panelHtml::button(u"save"_s,
                                panelHtml::icon(row.text, AppIcon::bookmarks, panelHtml::iconColour(action, canSave), iconSize),
                                action, canSave);
        html += u"<span style=\"font-size:%1px\">%2</span>"_s.arg(buttonSize).arg(buttons);
        row.text->setDefaultStyles({{u"body"_s, u"font-size:%1px; color:%2"_s.arg(textSize).arg(colourOf(p.text))}});
        row.text->setSafeHtml(html);
        row.text->setRightToLeft(rtl);
        // AlignAbsolute keeps right as right; without it Qt mirrors the alignment in a
        // right-to-left layout.
        row.text->setAlignment(rtl ? Qt::AlignRight | Qt::AlignAbsolute : Qt::AlignLeft);
        // The place this row takes when it is appended below. The handler captures the index and
        // not the row, since `row` is a local that is copied into the list and then goes away.
        const qsizetype index = m_rows.size();
        row.text->setLinkHandler([this, index](const QUrl& url) { activate(index, url.fragment()); });
        m_layout->addWidget(box);

        if (hasId && m_translations.shown(*row.id)) {
            // The label is a child of the panel and not of the box, which is why clearRows()
            // removes it separately.
            row.translation = new QLabel(html::fragmentText(m_translations.text(*row.id)), this);
            row.translation->setObjectName(u"exampleTranslation"_s);
            row.translation->setTextFormat(Qt::PlainText);
            row.translation->setWordWrap(true);
            row.translation->setTextInteractionFlags(Qt::TextSelectableByMouse);
            // Set explicitly so that the translation reads from left to right even below an Arabic
            // sentence.
            row.translation->setLayoutDirection(Qt::LeftToRight);
            row.translation->setAlignment(Qt::AlignLeft);
            row.translation->setContentsMargins(kBulletWidth + line->spacing(), 0, 0, 0);
            row.translation->setStyleSheet(u"color:%1; font-size:%2px"_s.arg(colourOf(p.mutedText)).arg(textSize - 2));
            m_layout->addWidget(row.translation);
        }
        m_rows.append(row);
    }
    // A child added to a parent that is already visible stays hidden until it is shown, as happens
    // when the panel is rendered again.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->show();
}

void CardExamplesPanel::activate(qsizetype rowIndex, const QString& action)
{
    if (rowIndex < 0 || rowIndex >= m_rows.size())
        return;
    const Row& row = m_rows[rowIndex];
    // Handled before the id is tested, because looking up a word needs no id. An index outside
    // row.taps is ignored.
    if (panelHtml::actionName(action) == u"word"_s && m_offers.lookup) {
        const int tap = panelHtml::actionIndex(action);
        if (tap >= 0 && tap < row.taps.size())
            Q_EMIT wordTapped(row.taps[tap]);
        return;
    }
    if (!row.id)
        return;
    // A copy, so the id stays valid if a receiver of the signal renders the panel again and
    // thereby clears the rows.
    const QString id = *row.id;
    // The offers are tested again at the click, so an action that is not offered emits nothing
    // even if its link arrives. A translation depends on the id alone.
    if (action == u"play"_s && m_offers.play)
        Q_EMIT playRequested(id);
    else if (action == u"translation"_s)
        Q_EMIT translationRequested(id);
    else if (action == u"original"_s && m_offers.original)
        Q_EMIT originalRequested(id);
    else if (action == u"save"_s && m_offers.save)
        Q_EMIT saveRequested(id, row.plainText);
}

} // namespace qv
