#pragma once

#include "features/study/flashcard/screens/kept_look_button.h"

#include <QColor>
#include <QImage>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QWidget>

#include <memory>

class QPainter;
class QRect;
class QRegion;

namespace qv {

// A box with rounded corners on a page of one colour, drawn exactly as a style sheet's
// "background; border:Npx solid (or none); border-radius" draws it there, but at the cost of a
// few fills: its corners are copied from a small picture of that style sheet's box (made once per
// look, radius and device pixel ratio), its edges and inside are filled with that picture's
// colours, each only where a paint pass reaches it. It paints the page behind its corners too.
class SheetBox {
public:
    SheetBox();
    ~SheetBox();
    SheetBox(const SheetBox&) = delete;
    SheetBox& operator=(const SheetBox&) = delete;

    // `page` is the colour around the box, behind its rounded corners; an invalid `border` is none.
    // Whether the look changed.
    bool setLook(const QColor& background, const QColor& border, const QColor& page, int radius, int borderWidth = 1);
    // Paints the box of `size` (the painter's logical pixels, from its origin) within `area`; the
    // painter's clip (in a paint event, the event's region) keeps it to where it reaches.
    void paint(QPainter& painter, QSize size, const QRect& area);
    // How far its corners reach from its sides.
    int cornerReach() const;
    // Whether it covers every pixel of its box: it does on an opaque page.
    bool isOpaque() const { return m_look.page.isValid() && m_look.page.alpha() == 255; }
    // A text that differs for each look.
    QString lookKey() const;

private:
    struct Look {
        QColor background, border, page;
        int radius = 0;
        int borderWidth = 1;
        bool operator==(const Look&) const = default;
    };
    // The style sheet's box at `size` (logical pixels) on the page colour.
    QImage sheetPicture(QSize size, qreal ratio) const;

    // One row of an edge, `thickness` device pixels of one colour, `offset` from the box's side.
    struct Run {
        int offset = 0;
        int thickness = 0;
        QColor colour;
    };
    // What the box is drawn with in one look at one device pixel ratio.
    struct Pieces {
        Look look;
        qreal ratio = 0;
        int corner = 0; // device pixels of each corner's square
        QImage picture; // the style sheet's box just larger than its four corners
        QList<Run> top, bottom, left, right;
        QColor inside;
    };
    const Pieces& pieces(qreal ratio);

    Look m_look;
    std::shared_ptr<const Pieces> m_pieces;
    // The whole box, where it is drawn in one piece, at the size and ratio it was last drawn at.
    QImage m_whole;
    QSize m_wholeSize;
    qreal m_wholeRatio = 0;
};

// A panel painted as a SheetBox with a 1 px border. It keeps what it drew when it grows or
// shrinks: only its bottom edge and corners, where they stood and now stand, are drawn again (all
// of it when its width changes).
class RoundedPanel : public QWidget {
public:
    explicit RoundedPanel(QWidget* parent = nullptr);
    ~RoundedPanel() override;

    // `page` is the colour around the box, behind its rounded corners.
    void setLook(const QColor& background, const QColor& border, const QColor& page, int radius);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    SheetBox m_box;
};

// A push button whose rounded fill is a SheetBox under its label: a new fill or height is drawn
// and measured without a new style sheet (each one matches every rule of the program's sheets
// again). Its own sheet gives it no background; it looks as a button whose sheet had the fill
// and `extraHeight` more of vertical padding. Its fill is the ground of its kept pictures.
class FilledButton : public cardview::KeptLookButton {
public:
    explicit FilledButton(QWidget* parent = nullptr);

    void setLook(const QColor& fill, const QColor& page, int radius, int extraHeight);
    QSize sizeHint() const override;

protected:
    void paintGround(QPainter& painter, const QRegion& region) override;
    QString groundKey() const override;
    bool coversItself() const override { return m_box.isOpaque(); }

private:
    SheetBox m_box;
    int m_extraHeight = 0;
};

// A line edit whose rounded frame is a SheetBox under its text, in one look while it has the focus
// and another without. Its own sheet gives it no background or border, and the border's width as
// padding; it looks as a line edit whose sheet had the fill and border and a thicker border with
// the focus.
class FramedLineEdit : public QLineEdit {
public:
    explicit FramedLineEdit(QWidget* parent = nullptr);

    void setLook(const QColor& fill, const QColor& border, const QColor& focusBorder, const QColor& page, int radius,
                 int focusBorderWidth);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    // On an opaque page its frame covers it all: its parent draws nothing under it.
    void keepOpaque();

    SheetBox m_box, m_focusBox;
};

} // namespace qv
