#pragma once

#include <QString>

#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"

#include <optional>

#include <memory>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;
class QWidget;

namespace qv {
class AudioPlayer;
}

namespace qv::pageParts {

// The page of a screen on the app background: a widget filling `screen`, returned through `page`,
// and its column (no margins; the layout's default spacing, or `spacing` when given).
QVBoxLayout* backgroundPage(QWidget* screen, QWidget** page, std::optional<int> spacing = {});

// The app bar of a page on the background: the title and, when `refreshName` is given, a refresh
// button (tooltip "刷新") returned through `refresh`.
QWidget* appBar(QWidget* parent, const QString& title, const QString& refreshName = {}, QPushButton** refresh = nullptr);
// A checkable chip.
QPushButton* chip(QWidget* parent, const QString& label, const QString& name);
// A one-line search field with a search icon in front and the letter formatter.
QLineEdit* searchField(QWidget* parent, const QString& name);
// A card surface with a column of the given inner margin (in ems).
QVBoxLayout* card(QWidget* card, double margin);
// A row that scrolls sideways; its layout is returned through `row`.
QWidget* sideways(QWidget* parent, QHBoxLayout** row);

// A plain-text label that wraps.
QLabel* wrapped(QWidget* parent, const QString& text, TextStyle style, const QString& name = {});
// A text button, with an icon in the primary colour when given.
QPushButton* textButton(QWidget* parent, const QString& text, const QString& name, std::optional<AppIcon> icon = {});

// The page shown while a list loads or has failed with nothing to show: a centred spinner, or the
// error text with an outlined "重新请求" below it. Names start with `prefix`.
struct FullPageState {
    QWidget* page;
    QWidget* spinner;
    QLabel* error;
    QPushButton* retry;
    // Shows the spinner while loading, else the error and the retry button.
    void show(bool loading, const QString& errorText) const;
};
FullPageState fullPageState(QWidget* parent, const QString& prefix);

// A list page on the app background: the full-page state and, in its place once there is
// something to show, the content — the app bar with the title and a refresh button named
// `prefix` + "Refresh", and the body column with the page's side margins. The screen fills the
// body, then adds the scrolling list (named `prefix` + "List") below it with addList().
struct ListPage {
    QStackedLayout* stack = nullptr;
    FullPageState full{};
    QWidget* content = nullptr;
    QVBoxLayout* body = nullptr;
    QPushButton* refresh = nullptr;
    QWidget* list = nullptr;
    QVBoxLayout* listColumn = nullptr;

    void addList(const QString& prefix);
    // The full-page state while `fullPage`, else the content.
    void show(bool fullPage, bool loading, const QString& errorText) const;
};
ListPage listPage(QWidget* screen, const QString& prefix, const QString& title);

// Stops `player` (made on first use) and plays the pronunciation at `url` on it; a failure shows
// "无法播放发音" on the page of `anchor`.
void playPronunciation(std::unique_ptr<AudioPlayer>& player, QWidget* anchor, const QString& url);

} // namespace qv::pageParts
