#pragma once

#include "core/ui/safe_text_view.h"

#include <QColor>

namespace qv {

// The selectable question of a card: plain text as one centred bold block, or the service's HTML
// drawn centred and bold at the given size (in the dark theme with its red colours made readable).
class StudyQuestionView : public SafeTextView {
    Q_OBJECT
public:
    explicit StudyQuestionView(QWidget* parent = nullptr);

    // `html` false: the text is parsed as HTML only when it holds a tag or an entity.
    void setQuestion(const QString& text, const QColor& colour, bool dark, int fontSize = 18, bool html = false);
    // The question view of the flashcard screen: 26 points on a wide window, 22 otherwise.
    void setCardQuestion(const QString& text, const QColor& colour, bool dark, bool wide, bool html = false);

    bool showsHtml() const { return m_html; }

private:
    bool m_html = false;
};

} // namespace qv
