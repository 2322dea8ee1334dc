// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/resources.h"

#include <QIcon>

QPixmap ToolBarBitmap(qreal devicePixelRatio)
{
    // Any ratio above 1, such as 1.5, takes the 2x strip. Marking the pixmap with ratio 2 makes Qt
    // lay each image out as 16 logical units.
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
    // For "document" this adds ":/images/document_16.png" through "_128", which are the names
    // make_images writes; QIcon then picks among these sizes.
    for (int size : {16, 32, 48, 64, 128})
        icon.addFile(QStringLiteral(":/images/%1_%2.png").arg(base).arg(size), QSize(size, size));
    return icon;
}
} // namespace

QIcon MainIcon()
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
    {
        icon.addFile(QStringLiteral(":/icons/%1x%1/apps/io.github.scrivel.Scrivel.png").arg(size),
                     QSize(size, size));
    }
    return icon;
}

QIcon DocumentIcon()
{
    return IconOfSizes(QStringLiteral("document"));
}
