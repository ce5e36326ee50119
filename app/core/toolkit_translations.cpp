/*
 * Loads the toolkit's own Chinese texts and gives them to the application object. A call before
 * that object exists, or after a success, does nothing; a failed load records nothing, so a later
 * call tries again.
 */
#include "core/toolkit_translations.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace qv {

void installToolkitTranslations()
{
    // Becomes null when the application deletes its translator, so a new application object would
    // get one too.
    static QPointer<QTranslator> installed;
    QCoreApplication* app = QCoreApplication::instance();
    if (installed || !app)
        return;
    auto* translator = new QTranslator(app);
    const QString directory = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                          directory)) {
        qDebug().noquote() << "qv: Qt's Chinese translations were not found in" << directory;
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
}

} // namespace qv
