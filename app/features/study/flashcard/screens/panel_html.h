#pragma once

#include "core/theme/app_icons.h"

#include <QColor>
#include <QString>

namespace qv {

class SafeTextView;

// Pieces of the rich text of the card's panels, where buttons sit inline in selectable text: a
// button is an anchor whose fragment names its action ("#play-2"), and an unavailable one is the
// same label faded, with no anchor.
namespace panelHtml {

// An <img> of the app icon, tinted, registered with the view's document under a qrc: name.
QString icon(SafeTextView* view, AppIcon icon, const QColor& color, int size);
// The colour of a button's icon: faded when the button is not enabled.
QColor iconColour(const QColor& color, bool enabled);
// `label` (HTML) as a button that reports `action`, or faded text when it is not enabled.
QString button(const QString& action, const QString& label, const QColor& color, bool enabled);
// The action of a clicked anchor ("play-2" for "#play-2"), and its number (-1 when none).
QString actionName(const QString& fragment);
int actionIndex(const QString& fragment);

} // namespace panelHtml
} // namespace qv
