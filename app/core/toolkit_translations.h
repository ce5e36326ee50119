#pragma once

namespace qv {

// Installs Qt's own Chinese texts (context menus of text fields, standard dialog buttons) into the
// application, once. Without the translation files the toolkit's texts stay in English.
void installToolkitTranslations();

} // namespace qv
