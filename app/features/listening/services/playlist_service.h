#pragma once

#include "features/listening/models/playlist.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace qv {

class OfflineStore;

// The playlist requests of the service and the lists kept on the device for offline use.
class PlaylistService {
public:
    // The normal list, or the AI-made ("smart") one when `smart` is set. Failures of the request,
    // a reply without "success" true and a reply of the wrong shape reach the caller.
    static QCoro::Task<Playlist> load(bool smart);
    // Stores the order of the whole normal list (the "_id" of every entry).
    static QCoro::Task<void> order(QString course, QList<PlaylistItem> items);
    // Takes one entry out of the normal list.
    static QCoro::Task<void> remove(QString course, PlaylistItem item);

    // The original text of a teaching unit ("moduleElement" of an entry): the reply object.
    static QCoro::Task<Json> original(QString moduleElement);

    // The list saved for `smart`, else the list saved last, narrowed to the downloaded entries;
    // nothing when neither was saved. The store's owner check fails through.
    static std::optional<Playlist> cachedPlaylist(const OfflineStore& store, bool smart);
    // Only the entries whose material is complete in the store.
    static QList<PlaylistItem> downloadedOnly(const OfflineStore& store, const QString& course,
                                              const QList<PlaylistItem>& items);
};

} // namespace qv
