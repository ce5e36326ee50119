#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPushButton>

class QStyleOptionButton;

namespace qv::cardview {

// A push button that keeps the picture its style draws for a look painted a second time, and copies
// it at each later paint while nothing that changes its look changed: its option (state, features,
// text, icon, size), palette, font, layout direction, style, own style sheet, name, dynamic
// properties and the device pixel ratio it is painted at. Any other change of style (the sheets
// around it, the application's, the style itself), or a new parent, drops every kept picture. A
// look is kept only where its picture, copied onto an opaque ground, was the pixels the style draws
// there (not so for text over a clear or see-through background); a new text of such a look only
// where it lies on opaque pixels of the picture. Where the painter does not fall on whole device
// pixels, or the look is not kept, it draws as a push button does.
class KeptLookButton : public QPushButton {
    Q_OBJECT

public:
    explicit KeptLookButton(QWidget* parent = nullptr);
    explicit KeptLookButton(const QString& text, QWidget* parent = nullptr);
    ~KeptLookButton() override;

    // The colour it stands on; invalid (the default): whatever its parent draws there. A colour is
    // drawn under the style's drawing, and an opaque one makes the button cover its whole box, so
    // that its parent draws nothing under it.
    void setGround(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    // What is painted under the style's drawing, where `region` reaches (the paint event's, to
    // which the painter is clipped, or the whole button in a picture), and a text that differs for
    // each such ground: the ground colour, unless a subclass paints its own (it then says whether
    // the button is opaque).
    virtual void paintGround(QPainter& painter, const QRegion& region);
    virtual QString groundKey() const;
    // Whether its ground covers every pixel of its box with opaque colour.
    virtual bool coversItself() const;
    // To be called when what `coversItself` answers may have changed.
    void groundChanged();

private:
    struct Look;
    struct Kept;
    Look lookOf(const QStyleOptionButton& option, qreal ratio) const;
    // The look's picture, made if it is not kept; null where the look is drawn in place.
    const Kept* picture(Look look, const QStyleOptionButton& option);
    // What the style draws for the button onto `image`, `ratio` device pixels a pixel.
    void drawOn(QImage& image, qreal ratio, const QStyleOptionButton& option);

    // Whether the picture copied onto an opaque ground is what the style draws there.
    bool copiesExactly(const QImage& picture, const QStyleOptionButton& option, qreal ratio);
    // Whether the text and icon fit the style's contents box and the picture is opaque all over it.
    bool labelOnOpaque(const QImage& picture, const QStyleOptionButton& option, qreal ratio) const;

    void forgetLooks();

    QList<Kept> m_kept;   // the most recently painted first
    QList<Look> m_seen;   // looks painted once, in place
    QList<Look> m_proven; // looks, but for their text, whose copy was exact
    QString m_sheet;      // its own style sheet at the last change of style
    QColor m_ground;
};

} // namespace qv::cardview
