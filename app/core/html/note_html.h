#pragma once

#include "core/json.h"

#include <QString>
#include <QStringList>

namespace qv::html {

// Notes and answers written by learners and teachers, made fit to show: line feeds become line
// breaks, the https pronunciations of <audio> elements are collected into `audioUrls` (first
// occurrence order, no repeats), and audio, images, video, frames, objects, scripts and styles are
// removed. When `highlight` is not blank, each case-insensitive literal occurrence of it in the text
// (never in markup) is wrapped in a red <b>.
QString prepareNoteHtml(const QString& text, QStringList& audioUrls, const QString& highlight = {});

// `text` escaped, with each case-insensitive literal occurrence of `highlight` (trimmed; nothing
// when blank) wrapped in a red <b>.
QString highlightText(const QString& text, const QString& highlight);

// The text of the body of `html` parsed as a whole document; empty when there is none.
QString documentText(const QString& html);

// A value of a note or saved item read as text: a string as it is, any other value in its JSON
// form, and the empty text for an absent or null value.
QString valueText(const Json& object, std::string_view key);

} // namespace qv::html
