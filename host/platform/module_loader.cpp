/*
 * Finds modules beside the program and resolves their entries, remembering each one found so that
 * later calls skip the load.
 */
#include "platform/module_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QLibrary>

#include <stdexcept>
#include <string>

namespace qv {

QString moduleBesideProgram(const QString& fileName)
{
    QDir dir(QCoreApplication::applicationDirPath());
#if defined(Q_OS_MACOS)
    dir.cd(QStringLiteral("../Frameworks"));
#endif
    return dir.absoluteFilePath(fileName);
}

void* moduleEntry(const QString& file, const char* symbol, const char* what)
{
    // Only the GUI thread makes platform facilities.
    static QHash<QString, void*> entries;
    // The file is part of the key, since two modules may export the same symbol.
    const QString key = file + QLatin1Char('\n') + QLatin1String(symbol);
    // Null means "not looked up yet": failures throw before the insert, so a later call tries
    // again.
    if (void* entry = entries.value(key))
        return entry;
    // Destroying a QLibrary does not unload the module, so the entry stays valid after this local
    // ends.
    QLibrary module(file);
    if (!module.load())
        throw std::runtime_error(std::string("cannot load the ") + what + ": " + module.errorString().toStdString());
    void* entry = reinterpret_cast<void*>(module.resolve(symbol));
    if (!entry)
        throw std::runtime_error(std::string("the ") + what + " module has no entry");
    entries.insert(key, entry);
    return entry;
}

} // namespace qv
