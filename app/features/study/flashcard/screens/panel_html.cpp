/*
 * Writes inline icons and buttons as HTML and reads a clicked button's fragment back: button puts
 * the action after "#", and actionName and actionIndex split it at the last dash.
 */
#include "features/study/flashcard/screens/panel_html.h"

#include "core/ui/safe_text_view.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace qv::panelHtml {

QString icon(SafeTextView* view, AppIcon icon, const QColor& color, int size)
{
    // Icon, colour with alpha, and size are all in the name, so different looks do not replace
    // each other in the document. The colour's "#" is dropped, as it would begin a URL's fragment.
    const QString name = u"qrc:/panel-icons/%1-%2-%3"_s.arg(int(icon)).arg(color.name(QColor::HexArgb).mid(1)).arg(size);
    const qreal ratio = view->devicePixelRatioF();
    view->document()->addResource(QTextDocument::ImageResource, QUrl(name),
                                  AppIcons::pixmap(icon, color, size, ratio).toImage());
    return u"<img src=\"%1\" width=\"%2\" height=\"%2\" style=\"vertical-align:middle\">"_s.arg(name).arg(size);
}

QColor iconColour(const QColor& color, bool enabled)
{
    QColor shown = color;
    if (!enabled)
        shown.setAlphaF(0.4f);
    return shown;
}

QString button(const QString& action, const QString& label, const QColor& color, bool enabled)
{
    if (!enabled) {
        const QString faded = u"rgba(%1,%2,%3,40%)"_s.arg(color.red()).arg(color.green()).arg(color.blue());
        return u"<span style=\"color:%1\">%2</span>"_s.arg(faded, label);
    }
    return u"<a href=\"#%1\" style=\"color:%2; text-decoration:none\">%3</a>"_s.arg(action, color.name(), label);
}

QString actionName(const QString& fragment)
{
    const qsizetype dash = fragment.lastIndexOf(u'-');
    return dash < 0 ? fragment : fragment.left(dash);
}

int actionIndex(const QString& fragment)
{
    const qsizetype dash = fragment.lastIndexOf(u'-');
    bool ok = false;
    // "play-2" gives 2; "play" and "play-x" leave ok false and give -1.
    const int index = dash < 0 ? -1 : fragment.mid(dash + 1).toInt(&ok);
    return ok ? index : -1;
}

} // namespace qv::panelHtml
