// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/about_banner.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

// A padlock over a sheet of paper, left; the name and a line under it, right; on a deep blue
// ground that lightens towards the top.
static void DrawEmblem(QPainter& painter)
{
    // The sheet.
    QPainterPath sheet;
    // The outline runs clockwise from the top left and cuts the top right corner diagonally from
    // (48,12) to (58,22), leaving room for the folded corner.
    sheet.moveTo(16, 12);
    sheet.lineTo(48, 12);
    sheet.lineTo(58, 22);
    sheet.lineTo(58, 70);
    sheet.lineTo(16, 70);
    sheet.closeSubpath();
    painter.setPen(QPen(QColor(20, 34, 70), 1.5));
    painter.setBrush(QColor(250, 250, 245));
    painter.drawPath(sheet);
    // The fold keeps the sheet's outline pen and changes only the fill, so its triangle closes the
    // cut corner in a darker shade.
    painter.setBrush(QColor(205, 212, 226));
    QPainterPath fold;
    fold.moveTo(48, 12);
    fold.lineTo(48, 22);
    fold.lineTo(58, 22);
    fold.closeSubpath();
    painter.drawPath(fold);
    painter.setPen(QPen(QColor(140, 160, 200), 1.2));
    // Seven ruled lines, at y 28, 34 and so on to 64; those from 52 down are partly covered later
    // by the padlock body, which starts at x 39.
    for (int y = 28; y <= 64; y += 6)
        painter.drawLine(QPointF(22, y), QPointF(52, y));

    // The padlock, overlapping the sheet's lower right corner.
    painter.setPen(QPen(QColor(70, 70, 78), 4.0, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, so 0 to 180*16 is the upper half of the 22
    // by 26 ellipse, ending at y 47 at x 45 and 67; the two lines carry the shackle down into the
    // body, which starts at y 50.
    painter.drawArc(QRectF(45, 34, 22, 26), 0, 180 * 16);
    painter.drawLine(QPointF(45, 47), QPointF(45, 52));
    painter.drawLine(QPointF(67, 47), QPointF(67, 52));
    // The gradient runs diagonally across the body (39,50)-(73,74), light gold at the top left to
    // dark gold at the bottom right.
    QLinearGradient gold(QPointF(38, 50), QPointF(74, 74));
    gold.setColorAt(0.0, QColor(250, 214, 96));
    gold.setColorAt(1.0, QColor(190, 132, 20));
    painter.setPen(QPen(QColor(110, 74, 8), 1.5));
    painter.setBrush(gold);
    painter.drawRoundedRect(QRectF(39, 50, 34, 24), 4, 4);
    // Without a pen the keyhole is solid: a circle of radius 3.2 at (56,59) and a 2.4-wide slot
    // centred on x 56, from y 60 to 68.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(80, 52, 6));
    painter.drawEllipse(QPointF(56, 59), 3.2, 3.2);
    painter.drawRect(QRectF(54.8, 60, 2.4, 8));
}

QImage CAboutBanner::Draw()
{
    // Format_RGB888 has no alpha channel and its pixels start undefined; the opaque ground below
    // covers every one before anything else is drawn.
    QImage image(kWidth, kHeight, QImage::Format_RGB888);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient ground(QPointF(0, 0), QPointF(0, kHeight));
    ground.setColorAt(0.0, QColor(58, 96, 168));
    ground.setColorAt(1.0, QColor(16, 34, 82));
    painter.fillRect(image.rect(), ground);
    // A translucent white glow at (40,30), radius 70, lightens the top left behind the emblem and
    // fades to nothing at its rim.
    QRadialGradient glow(QPointF(40, 30), 70);
    glow.setColorAt(0.0, QColor(255, 255, 255, 70));
    glow.setColorAt(1.0, QColor(255, 255, 255, 0));
    painter.fillRect(image.rect(), glow);

    DrawEmblem(painter);

    QFont name(QStringLiteral("Serif"));
    name.setStyleHint(QFont::Serif);
    name.setPixelSize(34);
    name.setBold(true);
    painter.setFont(name);
    painter.setPen(QColor(8, 16, 40));
    // The name is drawn twice: a dark copy 2 pixels right and down, then the light copy over it,
    // giving a drop shadow.
    painter.drawText(QRectF(87, 9, 180, 42), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Scrivel"));
    painter.setPen(QColor(250, 244, 222));
    painter.drawText(QRectF(85, 7, 180, 42), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Scrivel"));

    painter.setPen(QPen(QColor(232, 186, 72), 1.5));
    painter.drawLine(QPointF(86, 50), QPointF(262, 50));

    QFont line(QStringLiteral("Sans Serif"));
    line.setStyleHint(QFont::SansSerif);
    line.setPixelSize(12);
    painter.setFont(line);
    painter.setPen(QColor(214, 224, 244));
    painter.drawText(QRectF(86, 54, 180, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Private text, kept private"));

    painter.setPen(QPen(QColor(8, 16, 40), 1.0));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel offset puts the 1-pixel pen on pixel centres, so the frame fills exactly the
    // outermost row and column on every side.
    painter.drawRect(QRectF(0.5, 0.5, kWidth - 1, kHeight - 1));
    return image;
}
