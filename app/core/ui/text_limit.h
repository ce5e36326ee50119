#pragma once

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace qv {

// Keeps the field at most `maxLength` characters (the rest of a longer text is cut off) and, with a
// counter, shows "length/maxLength" in it.
void limitPlainText(QPlainTextEdit* field, int maxLength, QLabel* counter = nullptr);
void limitLine(QLineEdit* field, int maxLength, QLabel* counter = nullptr);

} // namespace qv
