#pragma once

#include "shared/dialogs/profile_dialog.h"

#include <QByteArray>
#include <QImage>

namespace qv {

// "预览头像": the chosen picture covering a 180 × 180 circle ("无法预览图片" when the bytes are no
// picture), the caption "头像将裁剪为正方形", and "取消" / "上传" (accepts).
class AvatarPreviewDialog : public ProfileDialog {
    Q_OBJECT
public:
    explicit AvatarPreviewDialog(const QByteArray& bytes, QWidget* parent = nullptr);
};

} // namespace qv
