#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <string_view>

namespace qv {

// A playlist entry as the service sends it ("_id", "name", "audio", "img", "moduleElement" and
// whatever else it carries; every key travels with the entry).
using PlaylistItem = Json;

// The value under `key` as text: a string as it stands, any other value as its JSON text, empty
// when missing or null.
QString playlistText(const Json& item, std::string_view key);

// One list as the page shows it.
struct Playlist {
    QString course;
    QList<PlaylistItem> items;
    bool smart = false;
};

// A list reply {"success": true, "playlist": [items], "course": ...}. A StateError when "success"
// is not true, a FormatError when "playlist" is not a list or holds anything but objects.
Playlist playlistFromReply(const Json& reply, bool smart);

// True when the reply's "playlist" is a list without entries.
bool emptyPlaylistReply(const Json& reply);

// A list saved on the device ({"course", "playlist", "smart"}). It was written by an earlier run
// and may be damaged: a "playlist" that is not a list reads as empty and entries that are not
// objects are left out, so a bad file never stops the page.
Playlist playlistFromCache(const Json& cache);

// The "_id" of every entry, in order.
Json playlistIds(const QList<PlaylistItem>& items);

// The position of the entry whose "_id" is that of `item`, or -1.
int playlistIndexOf(const QList<PlaylistItem>& items, const PlaylistItem& item);

// The positions of the entries whose lower-case "name" contains the trimmed, lower-case query;
// every position for a query of blanks.
QList<int> matchingEntries(const QList<PlaylistItem>& items, const QString& query);

// `items` with the entry at `from` taken out and put back at `to` (a position in the list
// without it).
QList<PlaylistItem> movedEntry(QList<PlaylistItem> items, int from, int to);

} // namespace qv
