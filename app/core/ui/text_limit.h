#pragma once

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QString;

namespace qv {

// Keeps the field at most `maxLength` characters (the rest of a longer text is cut off) and, with a
// counter, shows "length/maxLength" in it.
void limitPlainText(QPlainTextEdit* field, int maxLength, QLabel* counter = nullptr);
void limitLine(QLineEdit* field, int maxLength, QLabel* counter = nullptr);

// What a wrapping label shows of a text from a reply: at most a few thousand characters, then
// "…". A label lays its whole text out again on every size question, so a text of a megabyte
// would hold the window for seconds.
QString labelText(const QString& text);

} // namespace qv
