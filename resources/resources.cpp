#include "resources.h"

#include <QIcon>

QPixmap ToolBarBitmap(qreal devicePixelRatio)
{
    if (devicePixelRatio > 1.0)
    {
        QPixmap pixmap(QStringLiteral(":/images/toolbar@2x.png"));
        pixmap.setDevicePixelRatio(2.0);
        return pixmap;
    }
    return QPixmap(QStringLiteral(":/images/toolbar.png"));
}

namespace
{
QIcon IconOfSizes(const QString& base)
{
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128})
        icon.addFile(QStringLiteral(":/images/%1_%2.png").arg(base).arg(size), QSize(size, size));
    return icon;
}
} // namespace

QIcon MainIcon()
{
    return IconOfSizes(QStringLiteral("scrivel"));
}

QIcon DocumentIcon()
{
    return IconOfSizes(QStringLiteral("document"));
}
