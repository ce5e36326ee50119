#pragma once

#include <QPlainTextEdit>

#include <functional>

class QKeyEvent;

namespace qv {

// The dictation answer field: at least three lines high and growing with its text, with the letter
// formatter. Its key events go to `keyHandler` first (true: handled, the field does nothing), and it
// tells whether an input-method composition is under way.
class DictationAnswerField : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DictationAnswerField(QWidget* parent = nullptr);

    std::function<bool(QKeyEvent*)> keyHandler;

    bool isComposing() const { return m_composing; }
    // Right to left for Arabic.
    void setRightToLeft(bool rightToLeft);
    void setPlaceholder(const QString& text) { setPlaceholderText(text); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();
    int heightForLines(int lines) const;

    bool m_composing = false;
};

} // namespace qv
