/*
 * Draws one remembered card side as widgets that show content but take no answers. The constructor
 * decodes the stored layout and hands it to buildDisplay, or hands the HTML faces to buildHtml;
 * exactly one of the two runs and installs the widget's layout. The small JSON readers turn absent
 * or wrongly typed members into empty values, so the builders need no error paths for incomplete
 * data. The `back` flag runs through both builders and decides whether answers or starting values
 * appear.
 */
#include "features/study/ai_tutor/screens/study_read_only_face.h"

#include "core/theme/app_icons.h"
#include "core/theme/study_palette.h"
#include "core/ui/safe_text_view.h"
#include "shared/widgets/ai_answer_view.h"
#include "features/study/flashcard/screens/choice_options.h"
#include "features/study/flashcard/screens/study_question_view.h"
#include "features/study/common/screens/wrapping_row_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qv {

using namespace Qt::StringLiterals;

namespace {

// Returns a reference, either into `object` or to the shared empty array, so the result must not
// outlive `object`. A loop over a missing list simply does nothing.
const Json& listAt(const Json& object, std::string_view key)
{
    // Static because a reference to it leaves the function.
    static const Json empty = Json::array();
    const Json* value = jsonMember(object, key);
    return value && value->is_array() ? *value : empty;
}

// A real JSON true is required: a missing member, the number 1 or the string "true" all read as
// false.
bool flag(const Json& object, std::string_view key)
{
    const Json* value = jsonMember(object, key);
    return value && value->is_boolean() && value->get<bool>();
}

// Callers cannot tell an absent value from an empty one; both arrive as an empty string.
QString text(const Json& object, std::string_view key)
{
    return object.is_object() ? jsonOptionalString(object, key).value_or(QString()) : QString();
}

// Entries that are not strings are skipped, so ["der", 3, "das"] gives "der 或 das". Empty strings
// are kept and still get a separator.
QString joined(const Json& list)
{
    QStringList texts;
    for (const Json& item : list) {
        if (item.is_string())
            texts.append(fromStd(item.get<std::string>()));
    }
    return texts.join(u" 或 "_s);
}

// A read-only field: the text centred at 16 points inside the field's box.
QLabel* field(const QString& value, bool rtl, bool framed, bool answerField, bool dark, const QColor& ink, QWidget* parent)
{
    const StudyPalette& p = StudyPalette::of(dark);
    // A framed value stands between the fixed parts of a superlative: "schönst" is shown as "am
    // schönst en".
    auto* label = new QLabel(framed ? u"am %1 en"_s.arg(value) : value, parent);
    label->setObjectName(u"readOnlyField"_s);
    // Plain text keeps any markup characters in a remembered answer visible as typed.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumHeight(40);
    // In the dark theme the single answer field takes its own light grey; row cells keep the
    // card's ink in both themes.
    const QColor colour = answerField && dark ? QColor(0xE0, 0xE0, 0xE0) : ink;
    // The first arg call fills %1 to %3 together and the second fills %4, the corner radius: 10
    // for the answer field, 6 for a row cell. A new placeholder must keep this numbering in step.
    label->setStyleSheet(u"QLabel{font-size:16px;color:%1;background:%2;border:1px solid %3;border-radius:%4px;padding:6px;}"_s
                             .arg(colour.name(), p.fieldFill.name(), p.fieldBorder.name())
                             .arg(answerField ? 10 : 6));
    return label;
}

// A plain label with the icon's pixmap, centred in the column: it marks a listening card but plays
// nothing.
void speaker(QVBoxLayout* layout, const QColor& ink, QWidget* parent)
{
    auto* icon = new QLabel(parent);
    icon->setObjectName(u"readOnlySpeaker"_s);
    icon->setPixmap(AppIcons::icon(AppIcon::volumeUp, ink).pixmap(24, 24));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
}

} // namespace

// The row takes over `field`, whatever parent it had before. With an empty label no caption is
// made and the field gets the full width; without a font size the caption keeps the inherited one.
StudyAnswerRow::StudyAnswerRow(const QString& label, QWidget* field, std::optional<int> fontSize, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 5, 0, 5);
    if (!label.isEmpty()) {
        auto* caption = new QLabel(label, this);
        caption->setObjectName(u"answerRowLabel"_s);
        caption->setTextFormat(Qt::PlainText);
        caption->setAlignment(Qt::AlignCenter);
        caption->setFixedWidth(100);
        if (fontSize)
            caption->setStyleSheet(u"font-size:%1px;"_s.arg(*fontSize));
        row->addWidget(caption);
    }
    field->setParent(this);
    row->addWidget(field, 1);
}

StudyReadOnlyFace::StudyReadOnlyFace(const Json& faces, bool dark, bool back, const QColor& ink, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"readOnlyFace"_s);
    // A layout that does not decode to an object is drawn from the HTML faces.
    Json display;
    const QString encoded = text(faces, "display");
    if (!encoded.isEmpty()) {
        // The layout is JSON stored inside a JSON string, hence this second decoding. With
        // exceptions turned off, broken text gives a discarded value, which is not an object and
        // so leads to the HTML branch.
        display = Json::parse(toStd(encoded), nullptr, false);
    }
    if (display.is_object())
        buildDisplay(display, dark, back, ink);
    else
        buildHtml(faces, back, ink, dark);
}

void StudyReadOnlyFace::buildHtml(const Json& faces, bool back, const QColor& ink, bool dark)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makeRichAnswer(text(faces, back ? "back" : "front"), ink, dark, this));
}

void StudyReadOnlyFace::buildDisplay(const Json& display, bool dark, bool back, const QColor& ink)
{
    m_fromDisplay = true;
    const StudyPalette& p = StudyPalette::of(dark);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new QWidget(this);
    box->setObjectName(u"readOnlyBox"_s);
    box->setAttribute(Qt::WA_StyledBackground);
    // The id selector confines the panel's background and rounding to this box, so the widgets
    // inside keep their own styles.
    box->setStyleSheet(u"#readOnlyBox{background:%1;border-radius:18px;}"_s.arg(p.panel.name()));
    outer->addWidget(box);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto* question = new StudyQuestionView(box);
    question->setQuestion(text(display, "question"), ink, dark, 18, flag(display, "html"));
    column->addWidget(question);
    if (flag(display, "listening"))
        speaker(column, ink, box);

    // Used by the choice feedback and the single field below; the rows kind reads each row's own
    // "answers" instead.
    const QString answerText = joined(listAt(display, "answers"));
    const QString kind = text(display, "kind");
    if (kind == u"rows"_s) {
        const bool array = flag(display, "array");
        for (const Json& row : listAt(display, "rows")) {
            const QString value = back ? joined(listAt(row, "answers")) : text(row, "initial");
            QLabel* cell = field(value, flag(row, "rtl"), false, false, dark, ink, box);
            // An array layout drops the captions, so its cells span the whole row.
            column->addWidget(new StudyAnswerRow(array ? QString() : text(row, "label"), cell, std::nullopt, box));
        }
    } else if (kind == u"choice"_s) {
        const bool multi = flag(display, "multi");
        QWidget* options = new QWidget(box);
        // Multiple choice stacks its options; single choice lets them wrap in centred rows. The
        // cast gives both arms of the conditional a common type.
        QLayout* optionLayout = multi ? static_cast<QLayout*>(new QVBoxLayout(options))
                                      : new WrappingRowLayout(options, Qt::AlignHCenter, 12);
        optionLayout->setContentsMargins(0, 0, 0, 0);
        for (const Json& choice : listAt(display, "choices")) {
            const QString label = text(choice, "label");
            auto* option = new StudyChoiceOption(label, multi ? choiceLabelHtml(label) : label, multi, options);
            option->setColours(ink, p.selected);
            option->setCheckable(true);
            // The front shows no option as picked, even where the data marks one correct.
            option->setChecked(back && flag(choice, "correct"));
            // The option is checkable just to show its state: without mouse events or focus the
            // learner cannot toggle it.
            option->setAttribute(Qt::WA_TransparentForMouseEvents);
            option->setFocusPolicy(Qt::NoFocus);
            const QString ipa = text(choice, "ipa");
            // On the back of a multiple-choice card, an option with a transcription moves into a
            // line of its own, followed by the transcription and a speaker picture.
            if (multi && back && !ipa.isEmpty()) {
                auto* line = new QWidget(options);
                auto* row = new QHBoxLayout(line);
                row->setContentsMargins(0, 0, 0, 0);
                option->setParent(line);
                row->addWidget(option, 1);
                auto* transcription = new QLabel(ipa, line);
                transcription->setTextFormat(Qt::PlainText);
                transcription->setStyleSheet(u"font-size:22px;color:%1;"_s.arg(ink.name()));
                row->addWidget(transcription);
                auto* icon = new QLabel(line);
                icon->setPixmap(AppIcons::icon(AppIcon::volumeUp, ink).pixmap(22, 22));
                row->addWidget(icon);
                optionLayout->addWidget(line);
            } else {
                optionLayout->addWidget(option);
            }
        }
        column->addWidget(options);
        if (back) {
            const QString feedback = text(display, "feedback");
            // Stored feedback wins over the joined answers. With no feedback and the answers "a"
            // and "b", the line reads "正确答案：a 或 b".
            auto* line = new QLabel(u"正确答案："_s + (feedback.isEmpty() ? answerText : feedback), box);
            line->setObjectName(u"readOnlyCorrect"_s);
            line->setTextFormat(Qt::PlainText);
            line->setWordWrap(true);
            line->setAlignment(Qt::AlignCenter);
            line->setStyleSheet(u"color:%1;font-size:16px;"_s.arg(ink.name()));
            column->addWidget(line);
        }
    } else {
        // Any other kind, a missing one included, ends here as one answer field.
        column->addWidget(field(back ? answerText : text(display, "initial"), flag(display, "rtl"),
                                flag(display, "framed"), true, dark, ink, box));
    }
}

} // namespace qv
