/*
 * Shows a chosen picture as it would look in a round avatar, with buttons to cancel or upload. The
 * bytes are decoded once in the constructor, and the result decides between the circle and a
 * notice of the same size. The dialog does not upload anything and keeps no bytes; its caller
 * learns the choice from the dialog's result.
 */
#include "features/profile/screens/avatar_preview_dialog.h"
#include "core/raster_image.h"

#include "core/theme/app_theme.h"
#include "features/profile/screens/circle_avatar.h"
#include "core/ui/zoomed_length.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace qv {

namespace {

// The picture in a circle of 180 × 180.
class PreviewCircle : public QWidget {
public:
    PreviewCircle(QImage image, QWidget* parent)
        : QWidget(parent)
        , m_image(std::move(image))
    {
        setObjectName(QStringLiteral("avatarPreview"));
        followZoom(this, [this] { setFixedSize(zoomed(QSize(180, 180))); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The circle fills the whole widget, so it follows the fixed size set above and needs no
        // measure of its own.
        paintCirclePicture(painter, QRectF(rect()), m_image);
    }

private:
    QImage m_image;
};

} // namespace

AvatarPreviewDialog::AvatarPreviewDialog(const QByteArray& bytes, QWidget* parent)
    : ProfileDialog(QStringLiteral("预览头像"), parent)
{
    const QImage image = decodeRasterImage(bytes);
    if (image.isNull()) {
        auto* none = new QLabel(QStringLiteral("无法预览图片"), this);
        none->setObjectName(QStringLiteral("avatarPreviewMissing"));
        none->setAlignment(Qt::AlignCenter);
        // The notice takes the same 180 × 180 as the circle, so the layout is alike in both cases.
        followZoom(none, [none] { none->setFixedSize(zoomed(QSize(180, 180))); });
        content()->addWidget(none, 0, Qt::AlignHCenter);
    } else {
        content()->addWidget(new PreviewCircle(image, this), 0, Qt::AlignHCenter);
    }
    auto* caption = new QLabel(QStringLiteral("头像将裁剪为正方形"), this);
    caption->setAlignment(Qt::AlignCenter);
    setTextStyle(caption, TextStyle::caption);
    content()->addWidget(caption);
    addButton(QStringLiteral("取消"), QStringLiteral("cancelButton"), false);
    addButton(QStringLiteral("上传"), QStringLiteral("uploadButton"), true);
}

} // namespace qv
