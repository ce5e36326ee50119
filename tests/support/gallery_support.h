#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QPalette>
#include <QSize>
#include <QtTest>

namespace qv::test {

// The build tree: the nearest directory above the test program that holds CMakeCache.txt. The
// screen galleries write their pictures under <build>/gallery.
inline QDir buildDirectory()
{
    QDir dir(QCoreApplication::applicationDirPath());
    do {
        if (dir.exists(QStringLiteral("CMakeCache.txt")))
            return dir;
    } while (dir.cdUp());
    return QDir(QCoreApplication::applicationDirPath());
}

// A dark system palette, as a desktop in dark mode hands the app: the galleries start pages on it
// to show that they keep their own colours.
inline QPalette darkSystemPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x1E));
    p.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    p.setColor(QPalette::Base, QColor(0x2A, 0x2A, 0x2A));
    p.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
    p.setColor(QPalette::Button, QColor(0x33, 0x33, 0x33));
    p.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
    return p;
}

// Makes <build>/gallery and points `dir` at it. An error text when that fails or when no font
// for Chinese text is installed (the pictures would show boxes); empty otherwise.
inline QString prepareGallery(QDir& dir)
{
    if (QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty())
        return QStringLiteral("no font for Chinese text: install fonts-noto-cjk (scripts/setup does)");
    dir = buildDirectory();
    if (!dir.mkpath(QStringLiteral("gallery")) || !dir.cd(QStringLiteral("gallery")))
        return QStringLiteral("cannot make ") + dir.filePath(QStringLiteral("gallery"));
    return {};
}

// The four looks of a gallery page as data rows ("dark", "size"): light and dark, wide and narrow.
inline void addLookRows(QSize wide, QSize narrow)
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QSize>("size");
    QTest::newRow("light-wide") << false << wide;
    QTest::newRow("light-narrow") << false << narrow;
    QTest::newRow("dark-wide") << true << wide;
    QTest::newRow("dark-narrow") << true << narrow;
}

} // namespace qv::test
