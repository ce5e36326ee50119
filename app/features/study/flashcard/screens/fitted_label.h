#pragma once

#include <QLabel>
#include <QList>
#include <QTextDocument>

#include <memory>
#include <optional>
#include <tuple>
#include <utility>

namespace qv::cardview {

// A wrapping label that keeps its height for a width: the card's layouts ask for it many times a
// pass, and each answer lays its text out again. A selectable plain text is measured and drawn in a
// document of its own, set up as the label's: the label would lay its text out again for each width
// its hints try, once more after each to put its own width back, and again, in a document it sets
// up anew for each text, to draw it.
class FittedLabel : public QLabel {
public:
    using QLabel::QLabel;

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // A text it measures itself is drawn from its own document, as the label draws its own,
    // unless text is selected or it has the focus (the label's own document shows those).
    void paintEvent(QPaintEvent* event) override;

private:
    using Look = std::tuple<QString, QFont, bool, Qt::TextFormat, int, int, QMargins, Qt::Alignment,
                            Qt::TextInteractionFlags, QSize, int>;
    Look look() const;
    // The look changed since the last measure: what was kept is dropped.
    void follow() const;
    bool measuresItself() const;
    // The document the text is measured and drawn in, made for the text where there is none.
    QTextDocument& document() const;
    // The label's size for `width` (none: as wide as the text wants), from the document.
    QSize measured(int width) const;
    // The document's size at a text width: at a width its unbroken lines fit, that of those lines.
    QSizeF documentSize(qreal textWidth) const;
    // The document's size as it adjusts its own width.
    QSizeF adjustedSize() const;
    // The label's width at no width: its widest piece between two line breaks, and its margins.
    int narrowestWidth() const;

    mutable std::optional<Look> m_look;
    mutable QList<std::pair<int, int>> m_heights;
    mutable std::unique_ptr<QTextDocument> m_document;
    struct Unbroken {
        qreal height = 0;
        qreal ideal = 0;
        // The least text width at which these are the lines, and whether each paragraph is one.
        qreal reach = 0;
        bool fits = false;
        // The widest piece between two line breaks, where the unbroken lines tell it.
        std::optional<qreal> narrowest;
    };
    mutable std::optional<Unbroken> m_unbroken;
    // The ideal width of the lines last measured.
    mutable qreal m_lastIdeal = 0;
    mutable std::optional<std::pair<QSize, QSize>> m_hints;
};

// A wrapping rich-text line laid out once for each text and width. A label lays its text out
// again at every width its hints try, and each layout of a colour emoji reads its glyph again (its
// advance is never kept): this line keeps its own document, with the shaped glyphs, and draws from
// it; an emoji that stands as a word of its own is shaped once for all its texts. A text that
// fits on one line at the width it is drawn at is as high at any wider width, so those widths lay
// nothing out. Its hints are one line high and as narrow as its column lets it be; in a column
// only its height for the column's width places anything.
class RichTextLine : public QLabel {
public:
    explicit RichTextLine(QWidget* parent = nullptr);

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    using Look = std::tuple<QString, QFont, Qt::Alignment>;
    struct Layout {
        std::unique_ptr<QTextDocument> document;
        std::optional<Look> look;
        // Its emoji are kept glyphs (see keepColourGlyphs in the source).
        bool keepsGlyphs = false;
    };
    Look look() const;
    // The text as the label would lay it out, at `width` (its text width), in `layout`.
    QTextDocument& laidOut(Layout& layout, qreal width) const;
    // The document a label would make of the text, with its emoji kept as glyphs where they can be,
    // laid out at `width`.
    std::unique_ptr<QTextDocument> lineDocument(bool keepEmoji, bool* keptAny, qreal width) const;
    int extraWidth() const;
    int extraHeight() const;
    // The text width it is drawn at, and whether its text stands on one line there and at `width`.
    qreal shownWidth() const;
    bool fitsOneLine(qreal width) const;

    // The text at the width it is drawn at, and at the other widths a pass asks for.
    mutable Layout m_shown;
    mutable Layout m_measured;
    // Heights for the text widths a pass asks for in turn.
    mutable std::optional<Look> m_heightsLook;
    mutable QList<std::pair<qreal, qreal>> m_heights;
};

// A plain wrapping text line.
QLabel* textLine(const QString& text, QWidget* parent, Qt::Alignment alignment = Qt::AlignHCenter);

} // namespace qv::cardview
