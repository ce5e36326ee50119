/*
 * Scales lengths to a widget's text size, tests whether a text is a web address, and turns a
 * caught exception into text for logs. The functions keep no state.
 */
#include "features/listening/screens/playlist_screen_common.h"

#include "core/theme/app_theme.h"

#include <QUrl>
#include <QWidget>

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <typeinfo>

namespace qv::playlist_common {

double unitOf(const QWidget* widget)
{
    return double(AppTheme::em(widget, 1.0)) / AppTheme::baseFontPixels;
}

int units(const QWidget* widget, double n)
{
    return int(std::lround(n * unitOf(widget)));
}

bool isWebAddress(const QString& text)
{
    const QUrl url(text);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QString errorTypeName(const std::exception_ptr& error)
{
    // Throwing the stored exception again is the way to get at its type. The pointer must hold an
    // exception, since rethrowing a null one is undefined.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        int status = 0;
        char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
        const QString text = QString::fromLatin1(status == 0 && name ? name : typeid(e).name());
        // The demangled name is allocated with malloc, so it is freed here, after the text was
        // copied. A failed call leaves null, which free() accepts.
        std::free(name);
        return text + QStringLiteral(" (") + QString::fromUtf8(e.what()) + QLatin1Char(')');
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

} // namespace qv::playlist_common
