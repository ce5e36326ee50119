#pragma once

#include <QImage>
#include <QWidget>

namespace qv {

// The cover of the playlist's current item: its picture fitted inside a dark box with rounded
// corners, or the headphones when there is none.
class PlaylistCover : public QWidget {
public:
    explicit PlaylistCover(QWidget* parent);

    void setImage(QImage image);
    const QImage& image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
};

} // namespace qv
