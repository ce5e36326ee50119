/*
 * Shows the page's playlist as a searchable list in a dialog and passes taps, drags and deletions
 * back to the page, which holds the entries. The rows are a throwaway copy: rebuild() makes them
 * anew from the page's items, the search text and the busy flag. A drag or a confirmed deletion
 * sets the busy flag, waits for the page and rebuilds, so the rows match the page again whether or
 * not the change went through. The dialog or the page may go away during such a wait, so both
 * coroutines check before they carry on. The confirmation dialogs used for deletion are at the
 * end.
 */
#include "features/listening/screens/playlist_list_dialog.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/routing/page_guard.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/ui/await_dialog.h"
#include "core/ui/plain_text.h"
#include "core/ui/snack_bar.h"
#include "features/listening/screens/listening_page_bar.h"
#include "features/listening/screens/playlist_screen.h"
#include "core/ui/zoomed_length.h"

#include <QAction>
#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace qv {

namespace {

// The expected height of a row, in units.
constexpr int rowHeight = 72;
// The entry's index in the page's full list, which differs from the row number during a search: if
// entries 2 and 7 match, rows 0 and 1 carry 2 and 7.
constexpr int positionRole = Qt::UserRole;
constexpr int idRole = Qt::UserRole + 1;

// Lengths in units (logical pixels at 100 %) at the page zoom: the dialog is built before the
// style sheet has reached its fonts, and its rows are as tall as their zoomed text.
int units(const QWidget*, double n)
{
    // Rounds to a whole unit before zooming, so a fraction in `n` is lost at every zoom.
    return zoomed(int(std::lround(n)));
}

// For the texts and the handle of a row. Mouse events pass the label by, so a press on it can
// still tap or drag the row beneath. Names are shown as plain text, so markup in one appears
// literally.
QLabel* passiveLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

// The order matters: followZoom() at the end runs its callback at once, and rebuild() then uses
// the list, the "no match" label, the stack and the close button, so all of them must exist by
// then. A null `screen` is accepted and leaves the list empty.
PlaylistListDialog::PlaylistListDialog(PlaylistScreen* screen, QWidget* parent)
    : QDialog(parent)
    , m_screen(screen)
{
    setObjectName(QStringLiteral("playlistListDialog"));
    const QString title = screen && screen->smart() ? QStringLiteral("AI生成列表") : QStringLiteral("播放列表");
    setWindowTitle(title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(units(this, 24), units(this, 20), units(this, 24), units(this, 16));
    column->setSpacing(units(this, 12));

    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    setTextStyle(heading, TextStyle::title);
    column->addWidget(heading);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setPlaceholderText(QStringLiteral("搜索音频"));
    m_search->addAction(AppIcons::icon(AppIcon::search, QColor(AppColors::onSurfaceVariant)), QLineEdit::LeadingPosition);
    column->addWidget(m_search);
    // rebuild() puts the old scroll offset back, so the jump to the top has to come after it;
    // otherwise a new search could open in the middle of its results.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_query = text;
        rebuild();
        m_list->verticalScrollBar()->setValue(0);
    });

    m_body = new QStackedWidget(this);
    m_list = new QListWidget(m_body);
    m_list->setObjectName(QStringLiteral("playlistRows"));
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setDefaultDropAction(Qt::MoveAction);
    m_list->setDropIndicatorShown(true);
    m_body->addWidget(m_list);
    m_noMatch = new QLabel(QStringLiteral("没有匹配的音频"), m_body);
    m_noMatch->setObjectName(QStringLiteral("noMatch"));
    m_noMatch->setAlignment(Qt::AlignCenter);
    m_body->addWidget(m_noMatch);
    column->addWidget(m_body);

    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (m_busy || !item)
            return;
        // The position and the page are copied out before the dialog closes, so nothing after
        // done() touches the dialog or its items. The page may itself be gone by then, hence the
        // check.
        const int position = item->data(positionRole).toInt();
        const QPointer<PlaylistScreen> screen = m_screen;
        done(QDialog::Accepted);
        if (screen)
            fireAndForget(screen->select(position), "playlist select");
    });
    // Turns the model's drop row into the final position. Dropping row 1 below row 3 is reported
    // as 4 and passed on as 3; dropping row 3 above row 1 is reported as 1 and stays 1. Moves
    // signalled during a rebuild are not the user's and are ignored.
    connect(m_list->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int, const QModelIndex&, int row) {
                // The drop position counts the moved row itself when it moves down.
                if (!m_rebuilding)
                    rowsMoved(start, row > start ? row - 1 : row);
            });

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_close = new QPushButton(QStringLiteral("关闭"), this);
    m_close->setObjectName(QStringLiteral("closeButton"));
    setButtonStyle(m_close, ButtonStyle::text);
    actions->addWidget(m_close);
    column->addLayout(actions);
    connect(m_close, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            done(QDialog::Rejected);
    });

    // Built now, and again when the zoom changes while the dialog is open.
    followZoom(this, [this] {
        m_body->setFixedSize(units(this, 520), units(this, 460));
        rebuild();
    });
    // The current row starts out near the top.
    if (m_screen)
        m_list->verticalScrollBar()->setValue(std::max(0, units(this, (m_screen->index() - 2) * rowHeight)));
}

// False as well once the page is gone, so callers need no null check of their own.
bool PlaylistListDialog::editable() const
{
    return m_screen && !m_screen->smart() && !m_screen->offline();
}

// A drop is reported in row numbers, which moveEntry() uses as positions in the page's list. The
// two agree only while the whole list is shown, so a search rules out dragging. A query of spaces
// counts as no search.
bool PlaylistListDialog::dragAllowed() const
{
    return editable() && !m_busy && m_query.trimmed().isEmpty();
}

QList<int> PlaylistListDialog::shownEntries() const
{
    QList<int> positions;
    for (int row = 0; row < m_list->count(); ++row)
        positions.append(m_list->item(row)->data(positionRole).toInt());
    return positions;
}

// Makes all rows again from the page's state; call it after anything the rows depend on has
// changed. Without a page it leaves the old rows alone.
void PlaylistListDialog::rebuild()
{
    if (!m_screen)
        return;
    m_rebuilding = true;
    // Clearing the list loses the scroll position, so it is noted here and set again once the new
    // rows are in. The scroll bar limits it to its range if the list has become shorter.
    const int offset = m_list->verticalScrollBar()->value();
    m_list->clear();
    const QList<PlaylistItem>& items = m_screen->items();
    // Leaves m_busy out on purpose of layout: during a change the handles stay in place but are
    // disabled, and the drag mode set below is what stops dragging.
    const bool withHandles = editable() && m_query.trimmed().isEmpty();
    for (const int position : matchingEntries(items, m_query)) {
        const PlaylistItem& entry = items.at(position);
        const bool current = position == m_screen->index();
        auto* item = new QListWidgetItem(m_list);
        item->setData(positionRole, position);
        item->setData(idRole, playlistText(entry, "_id"));
        item->setSizeHint(QSize(0, units(this, rowHeight)));
        // Rows are not drop targets themselves (no ItemIsDropEnabled), so a dragged row can land
        // between others but not on top of one.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | (withHandles ? Qt::ItemIsDragEnabled : Qt::NoItemFlags));

        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("playlistRow"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(units(this, 12), units(this, 6), units(this, 6), units(this, 6));
        layout->setSpacing(units(this, 4));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(units(this, 2));
        auto* name = passiveLabel(playlistText(entry, "name"), row);
        name->setObjectName(QStringLiteral("rowTitle"));
        setTextStyle(name, current ? TextStyle::label : TextStyle::body);
        texts->addWidget(name);
        if (current) {
            auto* subtitle = passiveLabel(QStringLiteral("当前音频"), row);
            subtitle->setObjectName(QStringLiteral("rowCurrent"));
            setTextStyle(subtitle, TextStyle::caption);
            texts->addWidget(subtitle);
        }
        layout->addLayout(texts, 1);

        const QColor iconColor(AppColors::onSurfaceVariant);
        QToolButton* original = listeningIconButton(row, AppIcon::article, QStringLiteral("显示原文"), iconColor, 20);
        original->setObjectName(QStringLiteral("rowOriginal"));
        original->setEnabled(!m_busy);
        layout->addWidget(original);
        {
            // A copy, because `entry` refers into the page's list, which can change while this row
            // is still on screen.
            const PlaylistItem target = entry;
            // The text page goes over the player: the list closes first.
            connect(original, &QToolButton::clicked, this, [this, target] {
                if (!m_screen || m_busy || m_screen->busy())
                    return;
                // Copied first so that the call after reject() does not go through the dialog.
                const QPointer<PlaylistScreen> screen = m_screen;
                reject();
                fireAndForget(screen->openTextPage(target), "playlist text page");
            });
        }
        if (editable()) {
            QToolButton* remove = listeningIconButton(row, AppIcon::deleteForever, QStringLiteral("删除"), iconColor, 20);
            remove->setObjectName(QStringLiteral("rowDelete"));
            remove->setEnabled(!m_busy);
            const PlaylistItem target = entry;
            connect(remove, &QToolButton::clicked, this,
                    [this, target] { fireAndForget(removeEntry(target), "playlist remove"); });
            layout->addWidget(remove);
            if (withHandles) {
                auto* handle = passiveLabel(QString(), row);
                handle->setObjectName(QStringLiteral("rowHandle"));
                setPlainToolTip(handle, QStringLiteral("拖动排序"));
                setZoomedIcon(handle, AppIcon::dragHandle, iconColor, 20);
                handle->setEnabled(!m_busy);
                layout->addWidget(handle);
            }
        }
        m_list->setItemWidget(item, row);
        if (current)
            item->setSelected(true);
    }
    // Evaluated at each rebuild, so starting a search or a change turns dragging off and ending it
    // turns dragging on again.
    m_list->setDragDropMode(dragAllowed() ? QAbstractItemView::InternalMove : QAbstractItemView::NoDragDrop);
    m_list->setEnabled(true);
    m_body->setCurrentWidget(m_list->count() == 0 ? static_cast<QWidget*>(m_noMatch) : m_list);
    m_list->verticalScrollBar()->setValue(offset);
    m_close->setEnabled(!m_busy);
    // While the dialog is hidden the heights stay at the expected value; showEvent() measures the
    // rows then.
    if (isVisible())
        fitRows();
    m_rebuilding = false;
}

void PlaylistListDialog::fitRows()
{
    // Fonts round up at some zooms: a row never gets less than its texts need, with the style
    // sheet's padding of the item above and below. Measured once the fonts are the page's.
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        // The larger of the expected height and the measured one plus 20 units. At 100 % a row
        // needing 48 keeps 72, since 48 + 20 is only 68, while a row needing 60 gets 80.
        if (const QWidget* row = m_list->itemWidget(item))
            item->setSizeHint(QSize(0, std::max(units(this, rowHeight), row->sizeHint().height() + units(this, 20))));
    }
}

// The flag affects the buttons of every row, the drag mode and the close button, so the whole list
// is rebuilt rather than each control switched.
void PlaylistListDialog::setBusy(bool busy)
{
    m_busy = busy;
    rebuild();
}

bool PlaylistListDialog::stillShown() const
{
    return isVisible();
}

void PlaylistListDialog::rowsMoved(int from, int to)
{
    // The list widget is inside its drop handling: act after it.
    const QPointer<PlaylistListDialog> self(this);
    // moveEntry() may rebuild at once, which would delete the items the drop is still working
    // with.
    QTimer::singleShot(0, this, [self, from, to] {
        if (self)
            fireAndForget(self->moveEntry(from, to), "playlist reorder");
    });
}

// By now the list widget has already moved the row on screen. When the move cannot be carried out,
// the rebuild puts the row back where the page has it.
QCoro::Task<void> PlaylistListDialog::moveEntry(int from, int to)
{
    const QPointer<PlaylistScreen> screen = m_screen;
    if (!screen || screen->smart() || m_busy || !m_query.trimmed().isEmpty()) {
        rebuild();
        co_return;
    }
    const PageGuard guard(this);
    setBusy(true);
    // The rows stay disabled during this wait. The page decides the outcome: its items hold the
    // new order on success, and the final rebuild reads them either way.
    const bool ordered = co_await screen->tryOrder(movedEntry(screen->items(), from, to));
    if (!guard)
        co_return;
    if (!ordered)
        showSnackBar(this, PlaylistScreen::orderFailedText());
    // Shows the new order, or the old one again after a failure.
    setBusy(false);
}

// Takes the entry by value, so it stays valid across the waits even if the row or the page's list
// changes.
QCoro::Task<void> PlaylistListDialog::removeEntry(PlaylistItem entry)
{
    const QPointer<PlaylistScreen> screen = m_screen;
    if (m_busy || !screen)
        co_return;
    const PageGuard guard(this);
    const QPointer<QDialog> confirm = openDialogOver(this, std::make_unique<PlaylistDeleteDialog>(playlistText(entry, "name")));
    const int answer = co_await dialogFinished(confirm);
    // The question can stay open for long, so the dialog and the page are both checked again
    // before anything is changed.
    if (!guard || answer != QDialog::Accepted || !screen)
        co_return;
    setBusy(true);
    // The page is marked busy too, which keeps its own actions from running against the list
    // during the removal.
    screen->setBusy(true);
    bool failed = false;
    // A failure must not leave the coroutine here, or both busy flags would stay set and the
    // dialog could no longer be closed with its button or Escape.
    try {
        co_await screen->removeEntry(entry);
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Playlist remove: ") + describeError(std::current_exception());
        failed = true;
    }
    // Comes before the guard check: the page can outlive the dialog and would otherwise stay busy.
    if (screen)
        screen->setBusy(false);
    if (!guard)
        co_return;
    if (failed)
        showSnackBar(this, QStringLiteral("删除失败，请重试。"));
    setBusy(false);
}

void PlaylistListDialog::keyPressEvent(QKeyEvent* event)
{
    // Escape closes like "关闭", which waits for a running change.
    if (event->key() == Qt::Key_Escape && m_busy)
        return;
    QDialog::keyPressEvent(event);
}

// Rows are measured at every show, but the scroll to the current entry happens only at the first,
// so showing the dialog again keeps the user's place.
void PlaylistListDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    fitRows();
    if (m_scrolledOnce)
        return;
    m_scrolledOnce = true;
    const QPointer<PlaylistListDialog> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->scrollToCurrent();
    });
}

// Does nothing when a search has filtered the current entry out.
void PlaylistListDialog::scrollToCurrent()
{
    if (!m_screen)
        return;
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem* item = m_list->item(row);
        if (item->data(positionRole).toInt() != m_screen->index())
            continue;
        // The row a quarter of the way down the list.
        const QRect rect = m_list->visualItemRect(item);
        const int viewport = m_list->viewport()->height();
        QScrollBar* bar = m_list->verticalScrollBar();
        // `rect` is relative to the visible part, so the present scroll value is added. With a
        // viewport of 460, a row of 72 and its top at 720 from scroll value 0, the bar goes to 720
        // - 97 = 623, leaving the row 97 below the top edge. For the first rows the result is
        // negative and the bar stops at its minimum.
        bar->setValue(bar->value() + rect.top() - int(std::lround(0.25 * (viewport - rect.height()))));
        return;
    }
}

// The answer is the dialog's result code. Escape and closing the window count as "取消", since
// QDialog rejects for both.
ListeningConfirmDialog::ListeningConfirmDialog(const QString& title, const QString& question, const QString& confirm,
                                               QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("listeningConfirmDialog"));
    setWindowTitle(title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(units(this, 24), units(this, 20), units(this, 24), units(this, 16));
    column->setSpacing(units(this, 16));
    auto* heading = new QLabel(title, this);
    setTextStyle(heading, TextStyle::title);
    column->addWidget(heading);
    auto* text = new QLabel(question, this);
    text->setObjectName(QStringLiteral("confirmQuestion"));
    text->setWordWrap(true);
    // The question can contain an entry's name, which must not be read as markup.
    text->setTextFormat(Qt::PlainText);
    column->addWidget(text);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    setButtonStyle(cancel, ButtonStyle::text);
    auto* confirmButton = new QPushButton(confirm, this);
    confirmButton->setObjectName(QStringLiteral("confirmButton"));
    actions->addWidget(cancel);
    actions->addWidget(confirmButton);
    column->addLayout(actions);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirmButton, &QPushButton::clicked, this, &QDialog::accept);
}

PlaylistDeleteDialog::PlaylistDeleteDialog(const QString& name, QWidget* parent)
    : ListeningConfirmDialog(QStringLiteral("删除音频"), QStringLiteral("确定删除“") + name + QStringLiteral("”吗？"),
                             QStringLiteral("删除"), parent)
{
    // Replaces the object name set by the base constructor, so a lookup or style rule for the
    // general name does not match this dialog.
    setObjectName(QStringLiteral("playlistDeleteDialog"));
}

} // namespace qv
