#pragma once

#include "features/listening/models/playlist.h"

#include <QDialog>
#include <QPointer>

#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace qv {

class PlaylistScreen;

// The player's list: search by name, a tap plays the entry; for the normal list while online also
// removal (after a confirmation) and reordering by drag. Its own busy flag covers a running removal
// or reorder; the page's actions keep theirs.
class PlaylistListDialog : public QDialog {
    Q_OBJECT
public:
    explicit PlaylistListDialog(PlaylistScreen* screen, QWidget* parent = nullptr);

    bool dialogBusy() const { return m_busy; }
    QListWidget* list() const { return m_list; }
    // The positions in the page's list of the rows shown, in order.
    QList<int> shownEntries() const;

    // A drop of the entry at `from` onto `to` (its position once taken out of the list).
    QCoro::Task<void> moveEntry(int from, int to);
    // Asks for a confirmation and removes the entry from the service's list and the page's.
    QCoro::Task<void> removeEntry(PlaylistItem entry);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Entries can be edited: the normal list, online.
    bool editable() const;
    bool dragAllowed() const;
    void rebuild();
    void fitRows();
    void setBusy(bool busy);
    void rowsMoved(int from, int to);
    void scrollToCurrent();
    bool stillShown() const;

    QPointer<PlaylistScreen> m_screen;
    bool m_busy = false;
    bool m_scrolledOnce = false;
    bool m_rebuilding = false;
    QString m_query;
    QLineEdit* m_search = nullptr;
    QStackedWidget* m_body = nullptr;
    QListWidget* m_list = nullptr;
    QLabel* m_noMatch = nullptr;
    QPushButton* m_close = nullptr;
};

// A question of the listening pages with "取消" and one confirming button; accepted for that button.
class ListeningConfirmDialog : public QDialog {
    Q_OBJECT
public:
    ListeningConfirmDialog(const QString& title, const QString& question, const QString& confirm,
                           QWidget* parent = nullptr);
};

// "删除音频": asks whether an entry is to be removed; accepted for "删除".
class PlaylistDeleteDialog : public ListeningConfirmDialog {
    Q_OBJECT
public:
    explicit PlaylistDeleteDialog(const QString& name, QWidget* parent = nullptr);
};

} // namespace qv
