#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace qv {

// One live station of the radio page.
struct RadioStation {
    QString name;
    // The live stream (MP3 or HLS); empty for a paused station.
    QString path;
    // The Chinese name of its language; the list is grouped by it.
    QString language;
    // The logo's address; empty when there is none.
    QString img;
    // For a paused station: the text shown instead of playing it.
    std::optional<QString> unavailable;
    // "#rrggbb": the colour of the name box shown without a logo.
    std::optional<QString> coverColor;

    bool available() const { return !path.isEmpty() && !unavailable; }
    // What is played and shown: "path" and "img", or, in a build pointed at a stand-in stream
    // (the demo service, tests), that stream and no logo, so that nothing outside is reached.
    QString streamAddress() const;
    QString logoAddress() const;
    // The name box's colour: "coverColor", else #526575.
    QColor nameBoxColor() const;
};

// The built-in stations, in list order (decoded once).
const QList<RadioStation>& radioStations();

} // namespace qv
