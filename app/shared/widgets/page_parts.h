#pragma once

#include <QString>

#include <memory>

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace qv {
class AudioPlayer;
}

namespace qv::pageParts {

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

// Stops `player` (made on first use) and plays the pronunciation at `url` on it; a failure shows
// "无法播放发音" on the page of `anchor`.
void playPronunciation(std::unique_ptr<AudioPlayer>& player, QWidget* anchor, const QString& url);

} // namespace qv::pageParts
