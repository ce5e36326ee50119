#pragma once

#include "core/html/sanitize_html.h"

#include <QList>
#include <QTextCharFormat>
#include <QTextBrowser>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

namespace qv {

// A selectable rich-text view for HTML from the service or the AI. It runs no script, fetches
// nothing (only the app's own qrc: images are drawn) and opens no link by itself: a click on an
// anchor reaches the callback. Its height follows its content, so it sits in a page's column.
class SafeTextView : public QTextBrowser {
    Q_OBJECT
public:
    explicit SafeTextView(QWidget* parent = nullptr);

    // Shows HTML after dropping scripts, embedded objects, event handler attributes and
    // style sheets or images from anywhere but qrc:.
    void setSafeHtml(const QString& html);
    // Shows plain text (never read as markup), with `format` merged into all of it: one edit, so
    // the document is laid out once.
    void setPlainContent(const QString& text, const QTextCharFormat& format = {});

    // Default styles as (selector, declarations) pairs, e.g. {"body", "color:#333"}.
    void setDefaultStyles(const QList<std::pair<QString, QString>>& styles);
    // Lays every block out right to left (or back to left to right).
    void setRightToLeft(bool rightToLeft);
    void setAlignment(Qt::Alignment alignment);

    void setLinkHandler(std::function<void(const QUrl&)> handler) { m_linkHandler = std::move(handler); }
    // A click on the text that is neither on a link nor the end of a selection.
    void setTapHandler(std::function<void()> handler) { m_tapHandler = std::move(handler); }

    // The selected text as plain text; and a copy of it to the clipboard.
    QString selectedText() const;
    void copySelection() const;

    // Only images under qrc: ; everything else (http:, https:, file:, data:, relative names) is refused.
    QVariant loadResource(int type, const QUrl& name) override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void fitHeight();
    // The document's height at `textWidth`, laid out at that width.
    int measureInPlace(int textWidth) const;
    // The height at `textWidth` read off the document as it is laid out now, where its lines would
    // be the same there; nothing where they might not be.
    std::optional<int> unbrokenHeight(int textWidth) const;
    void applyOptions();

    std::function<void(const QUrl&)> m_linkHandler;
    std::function<void()> m_tapHandler;
    QPoint m_pressedAt;
    // The heights for the last few widths, kept until the text or its settings change: layouts ask
    // for them several times a pass, and each answer lays the document (or, shown, a copy) out.
    mutable QList<std::pair<int, int>> m_heights; // (width, height), the latest last
    mutable int m_heightFrame = 0;
    // Set while heightForWidth lays the document out: no new height to fit, no heights to forget.
    mutable bool m_measuring = false;
    // Set while the text is replaced in one edit: the height is fitted once it is done.
    bool m_editing = false;
    bool m_rightToLeft = false;
    Qt::Alignment m_alignment = Qt::AlignLeft;
};

} // namespace qv
