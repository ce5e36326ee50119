#pragma once

#include <QLabel>

#include <climits>

namespace qv {

// A wrapping label of at most a few lines: a text that needs more is cut with an ellipsis at the
// end of the last line, for the width the label has.
class LineLimitedLabel : public QLabel {
    Q_OBJECT
public:
    LineLimitedLabel(QString text, int maxLines, QWidget* parent = nullptr);

    const QString& fullText() const { return m_full; }
    // `text` cut to `maxLines` lines of `width` in `font`.
    static QString limited(const QString& text, const QFont& font, int width, int maxLines);
    // The lines `text` takes at `width` in `font`, and where the last of the first `upTo` begins.
    struct Lines {
        int count = 0;
        int lastStart = 0;
    };
    static Lines linesOf(const QString& text, const QFont& font, int width, int upTo = INT_MAX);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();

    QString m_full;
    int m_maxLines;
    int m_fittedWidth = -1;
};

} // namespace qv
