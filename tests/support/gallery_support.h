#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QPalette>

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

} // namespace qv::test
