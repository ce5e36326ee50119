/*
 * Lays out a card's notes as one HTML text with inline like and save anchors, and turns a clicked
 * anchor into a signal carrying the note's index. render() condenses its inputs into a key and
 * rebuilds the text when that key differs from the last one. The same pass records which buttons
 * of each note are live, and activate() reads that record, so anchor numbers and record must come
 * from the same build. Selections are stored as they change, tagged with the card generation of
 * the build, which lets selection() refuse text that belongs to another card.
 */
#include "features/study/flashcard/screens/card_notes_panel.h"

#include "core/html/html_node.h"
#include "core/html/note_html.h"
#include "core/theme/study_palette.h"
#include "core/ui/safe_text_view.h"
#include "features/study/flashcard/answers/question_text.h"
#include "features/study/flashcard/controllers/card_notes.h"
#include "features/study/flashcard/screens/panel_html.h"

#include <QApplication>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace qv {

CardNotesPanel::CardNotesPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"cardNotesPanel"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 8, 0, 8);
    m_frame = new QWidget(this);
    m_frame->setObjectName(u"cardNotesFrame"_s);
    // Asks Qt to paint the background and border that render() sets through a style sheet
    // addressed to this object name.
    m_frame->setAttribute(Qt::WA_StyledBackground);
    outer->addWidget(m_frame);
    auto* inner = new QVBoxLayout(m_frame);
    inner->setContentsMargins(14, 10, 14, 10);
    m_text = new SafeTextView(m_frame);
    m_text->setObjectName(u"cardNotesText"_s);
    m_text->setFocusPolicy(Qt::ClickFocus);
    inner->addWidget(m_text);
    // The URL fragment is the action name, so a click passes the same index and enabled checks as
    // a direct call of activate().
    m_text->setLinkHandler([this](const QUrl& url) { activate(url.fragment()); });
    connect(m_text, &QTextEdit::selectionChanged, this, [this] {
        QString selected = m_text->selectedText();
        // Qt text documents hold U+FFFC where an inline object such as an image stands. A
        // selection of nothing else becomes empty here and counts as none.
        selected.remove(QChar(0xFFFC));
        m_selection = selected.isEmpty() ? std::nullopt : std::optional<QString>(selected);
        m_selectionGeneration = m_builtGeneration;
    });
}

// Dereferences the notes, so render() tests them for null first. With generation 7, dark, narrow,
// unlocked and save offered the key starts "7|1|0|0|1"; each note then adds its whole JSON and its
// busy flag, so a changed like count or a started request also leads to a rebuild.
QString CardNotesPanel::keyOf(const Inputs& in) const
{
    QString key = u"%1|%2|%3|%4|%5"_s.arg(in.generation).arg(in.dark).arg(in.wide).arg(in.locked).arg(in.saveOffered);
    for (const Json& note : *in.notes) {
        const QString id = noteText(note, "id");
        key += QChar(0x1f) + QString::fromUtf8(dumpJson(note)) + QChar(0x1e) + QString::number(in.busy && in.busy(id));
    }
    return key;
}

bool CardNotesPanel::render(const Inputs& in)
{
    if (!in.notes)
        return false;
    const QString key = keyOf(in);
    // m_key is empty before the first build, so that one goes through. Stopping here on an equal
    // key leaves the document alone, and with it the user's selection and scroll position.
    if (m_key == key)
        return false;
    m_key = key;
    // Compares with the previous build, so it has to run before m_builtGeneration is advanced.
    // That in turn happens before the new HTML is set, so a selection change set off by the new
    // text is filed under the new card.
    if (m_builtGeneration != in.generation)
        m_selection.reset();
    m_builtGeneration = in.generation;

    const StudyPalette& p = StudyPalette::of(in.dark);
    const QColor frame = in.dark ? QColor(0x3B, 0x3F, 0x22) : QColor(0xFF, 0xF3, 0xC4);
    const QColor border = in.dark ? QColor(0x6B, 0x70, 0x3A) : QColor(0xE8, 0xC5, 0x4A);
    m_frame->setStyleSheet(u"#cardNotesFrame { background:%1; border:1px solid %2; border-radius:8px; }"_s.arg(
        frame.name(), border.name()));
    const int size = in.wide ? 20 : 16;
    const QColor red = in.dark ? QColor(answers::kDarkQuestionRed) : QColor(0xD3, 0x2F, 0x2F);
    const QColor action = in.dark ? QColor(0x80, 0xCB, 0xC4) : QColor(0x00, 0x79, 0x6B);

    m_enabled.clear();
    QString body = u"<p style=\"font-weight:600\">常见问题和笔记：</p>"_s;
    for (size_t i = 0; i < in.notes->size(); ++i) {
        const Json& note = (*in.notes)[i];
        const QString id = noteText(note, "id");
        // A note without an id cannot be acted on, and a missing busy callback counts as not busy.
        // Saving also needs the dialog: an idle note with an id on an unlocked screen without
        // saveOffered gives (true, false), a live like button beside a disabled save button.
        const bool open = !in.locked && !id.isEmpty() && !(in.busy && in.busy(id));
        m_enabled.emplace_back(open, open && in.saveOffered);
        const QString colour = noteFlag(note, "mine") ? red.name() : p.text.name();
        const bool canSave = m_enabled.back().second;
        const bool canLike = m_enabled.back().first;
        const QString save = panelHtml::button(
            u"save-%1"_s.arg(i),
            panelHtml::icon(m_text, AppIcon::bookmarks, panelHtml::iconColour(action, canSave), size) + u"收藏笔记"_s,
            action, canSave);
        const AppIcon thumb = noteFlag(note, "liked") ? AppIcon::thumbUpFilled : AppIcon::thumbUp;
        const QString like =
            panelHtml::button(u"like-%1"_s.arg(i),
                              panelHtml::icon(m_text, thumb, panelHtml::iconColour(action, canLike), size) + u"("_s
                                  + html::escapeText(html::valueText(note, "likes")) + u")"_s,
                              action, canLike);
        // The message is escaped because it goes into markup. The two prefixes combine, so the
        // user's own question starts with "我的问题：".
        QString first = (noteFlag(note, "mine") ? u"我的"_s : QString()) + (noteIsQuestion(note) ? u"问题："_s : QString())
                        + html::escapeText(noteText(note, "message"));
        const QString reply = noteText(note, "reply");
        body += u"<hr><div style=\"color:%1; margin-left:12px\">"_s.arg(colour);
        if (reply.isEmpty()) {
            // One arg() call with several strings fills the places in a single pass. Chained calls
            // would take a "%2" typed inside a note for a place to fill.
            body += u"<p>%1 %2 %3</p>"_s.arg(first, save, like);
        } else {
            body += u"<p>%1 %2</p><p>答：%3 %4</p>"_s.arg(first, save, html::escapeText(reply), like);
        }
        body += u"</div>"_s;
    }
    m_text->setDefaultStyles({{u"body"_s, u"font-size:%1px; color:%2"_s.arg(size).arg(p.text.name())},
                              {u"p"_s, u"margin-top:2px; margin-bottom:2px"_s}});
    m_text->setSafeHtml(body);
    return true;
}

// Focus on a child widget of the text view counts too, not just focus on the view itself.
bool CardNotesPanel::focused() const
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == m_text || m_text->isAncestorOf(focus));
}

std::optional<QString> CardNotesPanel::selection(quint64 generation) const
{
    // Text selected while generation 4 was shown gives nothing when asked for with generation 5,
    // even if it is still stored.
    if (m_selectionGeneration != generation)
        return std::nullopt;
    return m_selection;
}

// "like-2" is split into the name "like" and the index 2, which must lie within the notes of the
// last build. The enabled record is checked again here, so the anchor of a disabled button emits
// nothing, and neither does an unknown name.
void CardNotesPanel::activate(const QString& action)
{
    const int index = panelHtml::actionIndex(action);
    if (index < 0 || size_t(index) >= m_enabled.size())
        return;
    const QString name = panelHtml::actionName(action);
    if (name == u"like"_s && m_enabled[size_t(index)].first)
        Q_EMIT likeRequested(index);
    else if (name == u"save"_s && m_enabled[size_t(index)].second)
        Q_EMIT saveRequested(index);
}

} // namespace qv
