/*
 * Converts playlists between JSON and a list of items, and offers the list operations for finding,
 * filtering and moving entries. Items stay as raw JSON objects, so members not read here are
 * preserved. A service reply is checked strictly and throws, while a cached copy is read leniently
 * and yields whatever is usable. Entries are identified by their "_id" member.
 */
#include "features/listening/models/playlist.h"

#include "core/errors.h"

namespace qv {

QString playlistText(const Json& item, std::string_view key)
{
    const Json* value = jsonMember(item, key);
    if (!value || value->is_null())
        return {};
    if (value->is_string())
        return jsonString(*value);
    // Other values appear as their JSON text, so the number 7 becomes "7".
    return fromStd(value->dump());
}

Playlist playlistFromReply(const Json& reply, bool smart)
{
    const Json* success = jsonMember(reply, "success");
    if (!success || *success != true)
        throw StateError(QStringLiteral("playlist not successful"));
    const Json* list = jsonMember(reply, "playlist");
    if (!list || !list->is_array())
        throw FormatError(QStringLiteral("playlist is not a list"));
    Playlist playlist;
    playlist.course = playlistText(reply, "course");
    playlist.smart = smart;
    for (const Json& item : *list) {
        if (!item.is_object())
            throw FormatError(QStringLiteral("playlist entry is not an object"));
        playlist.items.append(item);
    }
    return playlist;
}

// True only for a list that is present and empty; a missing or malformed one gives false.
// "success" is not looked at.
bool emptyPlaylistReply(const Json& reply)
{
    const Json* list = jsonMember(reply, "playlist");
    return list && list->is_array() && list->empty();
}

Playlist playlistFromCache(const Json& cache)
{
    Playlist playlist;
    playlist.course = playlistText(cache, "course");
    const Json* smart = jsonMember(cache, "smart");
    playlist.smart = smart && *smart == true;
    const Json* list = jsonMember(cache, "playlist");
    // A cache without a usable list still returns its course and smart flag, with no items.
    if (!list || !list->is_array())
        return playlist;
    for (const Json& item : *list) {
        if (item.is_object())
            playlist.items.append(item);
    }
    return playlist;
}

Json playlistIds(const QList<PlaylistItem>& items)
{
    Json ids = Json::array();
    for (const PlaylistItem& item : items) {
        const Json* id = jsonMember(item, "_id");
        // An item without an id contributes null, so the array keeps one entry per item, in the
        // same order.
        ids.push_back(id ? *id : Json());
    }
    return ids;
}

int playlistIndexOf(const QList<PlaylistItem>& items, const PlaylistItem& item)
{
    const Json* id = jsonMember(item, "_id");
    if (!id)
        return -1;
    for (int i = 0; i < items.size(); ++i) {
        const Json* other = jsonMember(items.at(i), "_id");
        // Compares JSON values, so the number 1 does not match the string "1". The first match
        // wins.
        if (other && *other == *id)
            return i;
    }
    return -1;
}

QList<int> matchingEntries(const QList<PlaylistItem>& items, const QString& query)
{
    const QString needle = query.trimmed().toLower();
    QList<int> rows;
    for (int i = 0; i < items.size(); ++i) {
        // A blank query matches every row. The results are indexes into the unfiltered list, so
        // they stay valid for addressing its items.
        if (needle.isEmpty() || playlistText(items.at(i), "name").toLower().contains(needle))
            rows.append(i);
    }
    return rows;
}

QList<PlaylistItem> movedEntry(QList<PlaylistItem> items, int from, int to)
{
    if (from < 0 || from >= items.size())
        return items;
    PlaylistItem entry = items.takeAt(from);
    // The target counts in the list after removal: moving a from 0 to 2 in a, b, c gives b, c, a.
    // Targets outside the list are clamped to its ends.
    items.insert(std::clamp(to, 0, int(items.size())), std::move(entry));
    return items;
}

} // namespace qv
