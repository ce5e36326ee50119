#include "core/ui/dialog_look.h"

#include "core/theme/app_theme.h"
#include "core/theme/study_palette.h"

#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QScrollArea>

#include <algorithm>

namespace qv {

QColor dialogSurface(bool dark)
{
    return QColor(dark ? AppColors::darkSlate : AppColors::dialogSurface);
}

QColor dialogInk(bool dark)
{
    return QColor(dark ? AppColors::onDarkSlate : AppColors::onSurface);
}

void applyDialogLook(QDialog* dialog, bool dark)
{
    const StudyPalette& p = StudyPalette::of(dark);
    setDarkLook(dialog, dark);
    if (!dark)
        return;
    // Lengths stay with the app's style sheet; only colours change.
    dialog->setStyleSheet(
        QStringLiteral("QDialog{background:%1;}"
                       "QScrollArea, QScrollArea > QWidget > QWidget{background:transparent;}"
                       "QLabel, QCheckBox, QRadioButton{color:%2;}"
                       "QPlainTextEdit, QLineEdit, QTextBrowser{background:%3;color:%2;border:1px solid %4;}"
                       "QPushButton[buttonStyle=\"text\"], QToolButton{color:%5;background:transparent;}"
                       "QPushButton[buttonStyle=\"text\"]:disabled, QToolButton:disabled{color:%6;}")
            .arg(dialogSurface(true).name(), dialogInk(true).name(), p.fieldFill.name(), p.fieldBorder.name(), p.highlight.name(),
                 p.mutedText.name()));
}

void shrinkToContent(QDialog* dialog)
{
    // Hidden children leave the layouts now rather than at the next turn of the event loop.
    for (QLayout* layout : dialog->findChildren<QLayout*>())
        layout->invalidate();
    // A scroll area keeps the size hint of its first content: hold it to what its content needs now.
    for (QScrollArea* scroll : dialog->findChildren<QScrollArea*>()) {
        QWidget* content = scroll->widget();
        if (!content || !scroll->isVisibleTo(dialog))
            continue;
        if (QLayout* layout = content->layout())
            layout->activate();
        const int width = content->width() > 0 ? content->width() : scroll->viewport()->width();
        const int needed = content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
        scroll->setMaximumHeight(std::max(needed, 0) + 2 * scroll->frameWidth());
    }
    if (QLayout* layout = dialog->layout())
        layout->activate();
    const int height = std::max(dialog->minimumSizeHint().height(), dialog->sizeHint().height());
    if (height < dialog->height())
        dialog->resize(dialog->width(), height);
}

namespace {

class BackgroundPress : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            if (QWidget* focused = static_cast<QWidget*>(watched)->focusWidget())
                focused->clearFocus();
        }
        return false;
    }
};

} // namespace

void clearFocusOnBackgroundPress(QDialog* dialog)
{
    // Presses that no child takes reach the dialog itself.
    dialog->installEventFilter(new BackgroundPress(dialog));
}

} // namespace qv
