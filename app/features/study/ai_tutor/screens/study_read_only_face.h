#pragma once

#include "core/json.h"

#include <QColor>
#include <QWidget>

namespace qv {

// One labelled row: the label (when given) centred in a box 100 wide, then the field.
class StudyAnswerRow : public QWidget {
    Q_OBJECT
public:
    StudyAnswerRow(const QString& label, QWidget* field, std::optional<int> fontSize, QWidget* parent = nullptr);
};

// One side of a card as the AI tutor remembered it (its card faces), drawn like the card but
// without any input: from "display" when it holds the layout, else from the "front" or "back" HTML.
class StudyReadOnlyFace : public QWidget {
    Q_OBJECT
public:
    StudyReadOnlyFace(const Json& faces, bool dark, bool back, const QColor& ink, QWidget* parent = nullptr);

    // Whether the face was drawn from the layout (else from the HTML).
    bool fromDisplay() const { return m_fromDisplay; }

private:
    void buildHtml(const Json& faces, bool back, const QColor& ink, bool dark);
    void buildDisplay(const Json& display, bool dark, bool back, const QColor& ink);

    bool m_fromDisplay = false;
};

} // namespace qv
