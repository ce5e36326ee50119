#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace qv {

// A cover picture from the network (http or https only), without the session's token; a null image
// when it is too large or does not decode. Request failures and other addresses reach the caller.
QCoro::Task<QImage> fetchCoverImage(QString address);

// The page colour taken from a cover (`coverFrameColor`), cached per cover address for the life
// of its page. Every start raises a generation, so a cover still loading for an earlier item
// never colours the page; a failure gives the default colour and is not cached.
class CoverPalette : public QObject {
    Q_OBJECT
public:
    explicit CoverPalette(QObject* parent = nullptr);
    ~CoverPalette() override;

    QColor color() const { return m_color; }
    bool cached(const QString& address) const { return m_cache.contains(address); }

    // Starts the colour of the cover at `address` (the cache key): a cached colour at once;
    // `withoutCover` when the address is empty, or when there is no `file` and `network` is off;
    // otherwise the pixels of `file` when given, else of the image at `address`.
    void start(const QString& address, const std::optional<QString>& file, bool network, QColor withoutCover);
    // Drops the result of a start still running.
    void cancel() { ++m_generation; }

Q_SIGNALS:
    void colorChanged(QColor color);
    // A cover was decoded (whether or not its colour still applies), for pages that show it.
    void coverLoaded(QString address, QImage image);

private:
    QCoro::Task<void> sample(QString address, std::optional<QString> file, int generation);
    void apply(QColor color);

    QColor m_color;
    QHash<QString, QColor> m_cache;
    int m_generation = 0;
};

} // namespace qv
