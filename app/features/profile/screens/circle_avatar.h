#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

namespace qv {

class SizedPicture;

// A round picture of an avatar address, filling the widget's square. The picture is fetched
// when the address changes; without one (or while it loads, or when it cannot be had) the circle
// shows a person outline or stays empty.
class CircleAvatar : public QWidget {
    Q_OBJECT
public:
    enum class Placeholder { person, none };
    explicit CircleAvatar(Placeholder placeholder, QWidget* parent = nullptr);

    // A non-empty address is shown; anything else shows the placeholder.
    void setUrl(const std::optional<QString>& url);
    const std::optional<QString>& url() const { return m_url; }
    bool hasPicture() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    // The picture of the current address arrived (or could not be had).
    void pictureSettled();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<void> fetchPicture(QString url, quint64 generation);

    Placeholder m_placeholder;
    std::optional<QString> m_url;
    SizedPicture* m_picture;
    quint64 m_generation = 0;
};

// Paints `image` scaled to cover `target` and clipped to the circle inside it.
void paintCirclePicture(QPainter& painter, const QRectF& target, const QImage& image);

} // namespace qv
