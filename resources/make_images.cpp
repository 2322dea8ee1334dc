// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the program's images at build time: the toolbar strip (16 images of 16 by 16, in the
// toolbar's button order) at 1x and 2x, and the document icon.
// Usage: make_images <output folder>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <cstdio>
#include <functional>

namespace
{
// The palette shared by every image; kOutline is the usual stroke, and kPaperShade fills the
// folded corner of a page.
const QColor kOutline(48, 48, 48);
const QColor kPaper(255, 255, 255);
const QColor kPaperShade(210, 214, 222);
const QColor kFolder(236, 190, 68);
const QColor kFolderDark(178, 128, 24);
const QColor kBlue(40, 96, 200);
const QColor kGold(214, 162, 28);
const QColor kGoldDark(128, 88, 8);
const QColor kRed(200, 40, 40);
const QColor kGreen(30, 150, 60);

// Every image is drawn on a 16 by 16 grid; pixel edges lie on whole numbers, so a 1-unit pen
// drawn through x.5 is one crisp pixel at 1x and two at 2x.
QPen Pen(const QColor& colour, qreal width = 1.0)
{
    // A square cap reaches half the pen width past each end, so a line from 10.5 to 13.5 covers
    // whole pixels 10 to 13 rather than stopping in the middle of the end pixels.
    return QPen(colour, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
}

// A page w by h with its top left at (x, y) and its top right corner cut by a 3-unit diagonal. It
// is filled with kPaper, so it covers whatever was drawn there before it.
void Page(QPainter& p, qreal x, qreal y, qreal w, qreal h, bool bLines = true)
{
    QPainterPath path;
    path.moveTo(x + 0.5, y + 0.5);
    path.lineTo(x + w - 3.5, y + 0.5);
    path.lineTo(x + w - 0.5, y + 3.5);
    path.lineTo(x + w - 0.5, y + h - 0.5);
    path.lineTo(x + 0.5, y + h - 0.5);
    path.closeSubpath();
    p.setPen(Pen(kOutline));
    p.setBrush(kPaper);
    p.drawPath(path);
    p.setBrush(kPaperShade);
    QPainterPath corner;
    corner.moveTo(x + w - 3.5, y + 0.5);
    corner.lineTo(x + w - 3.5, y + 3.5);
    corner.lineTo(x + w - 0.5, y + 3.5);
    p.drawPath(corner);
    if (bLines)
    {
        p.setPen(Pen(QColor(120, 140, 180)));
        // Rules are drawn every 2 units from y + 5.5 while they stay above y + h - 2. For Page(p,
        // 1, 1, 10, 14) that gives four rules, at 6.5, 8.5, 10.5 and 12.5, each running from x 3.5
        // to 7.5.
        for (qreal ly = y + 5.5; ly < y + h - 2; ly += 2)
            p.drawLine(QPointF(x + 2.5, ly), QPointF(x + w - 3.5, ly));
    }
}

void Folder(QPainter& p, bool bOpen)
{
    // The back panel and the tab are drawn first, a shade darker, so that the front drawn after
    // them covers their lower part.
    p.setPen(Pen(kFolderDark));
    p.setBrush(kFolder.darker(115));
    p.drawRect(QRectF(1.5, 4.5, 13, 9));
    p.drawRect(QRectF(1.5, 3.5, 5, 1));
    p.setBrush(kFolder);
    if (bOpen)
    {
        // The open front is a slanted quadrilateral whose upper edge runs out to x 15.5, past the
        // back panel.
        QPolygonF front;
        front << QPointF(1.5, 13.5) << QPointF(4.5, 7.5) << QPointF(15.5, 7.5)
              << QPointF(12.5, 13.5);
        p.drawPolygon(front);
    }
    else
    {
        p.drawRect(QRectF(1.5, 6.5, 13, 7));
    }
}

void Padlock(QPainter& p, qreal x, qreal y, bool bClosed)
{
    // Body 7 by 5 at (x, y + 4), shackle above it.
    p.setBrush(Qt::NoBrush);
    p.setPen(Pen(kGoldDark, 1.0));
    QPainterPath shackle;
    const qreal left = x + 1.5;
    const qreal right = x + 5.5;
    // Closed, both legs run from y + 4.5 up to y + 2.5 and meet in a half circle 4 wide whose top
    // is at y + 0.5. Open, the curve is raised 1.5 units, the left leg starts at y + 3.0, and the
    // right end stops where the curve ends.
    const qreal lift = bClosed ? 0.0 : -1.5;
    shackle.moveTo(left, y + 4.5 + (bClosed ? 0 : lift));
    shackle.lineTo(left, y + 2.5 + lift);
    shackle.arcTo(QRectF(left, y + 0.5 + lift, right - left, 4), 180, -180);
    shackle.lineTo(right, bClosed ? y + 4.5 : y + 2.5 + lift);
    // Only the shackle of an open lock is shifted 2 units right; the shift is undone before the
    // body is drawn, so the body stays at x.
    if (!bClosed)
        p.translate(2, 0);
    p.drawPath(shackle);
    if (!bClosed)
        p.translate(-2, 0);
    // Runs from the top of the body to its bottom, so the body is lighter above.
    QLinearGradient body(QPointF(x, y + 4), QPointF(x, y + 10));
    body.setColorAt(0, kGold.lighter(130));
    body.setColorAt(1, kGold);
    p.setBrush(body);
    p.drawRect(QRectF(x + 0.5, y + 4.5, 6, 5));
    p.setPen(Pen(kGoldDark));
    p.drawLine(QPointF(x + 3.5, y + 6.5), QPointF(x + 3.5, y + 7.5));
}

void BinaryDigits(QPainter& p, qreal x, qreal y)
{
    // "0" and "1" as shapes: no font is needed at build time.
    p.setPen(Pen(kBlue));
    p.setBrush(Qt::NoBrush);
    // The zero is a 2 by 4 outline and the one is a vertical stroke with a short diagonal at its
    // top left.
    p.drawRect(QRectF(x + 0.5, y + 0.5, 2, 4));
    p.drawLine(QPointF(x + 5.5, y + 0.5), QPointF(x + 5.5, y + 4.5));
    p.drawLine(QPointF(x + 4.5, y + 1.5), QPointF(x + 5.5, y + 0.5));
}

void DrawNew(QPainter& p)
{
    // No rules: the page is blank.
    Page(p, 2, 1, 12, 14, false);
}

void DrawOpen(QPainter& p)
{
    Folder(p, true);
    p.setPen(Pen(kGreen, 1.0));
    p.drawLine(QPointF(10.5, 1.5), QPointF(13.5, 1.5));
    p.drawLine(QPointF(13.5, 1.5), QPointF(13.5, 4.5));
    p.drawLine(QPointF(12.5, 0.5), QPointF(13.5, 1.5));
}

void DrawSave(QPainter& p)
{
    p.setPen(Pen(kOutline));
    p.setBrush(kBlue);
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(kPaper);
    p.drawRect(QRectF(3.5, 1.5, 9, 6));
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(4.5, 10.5, 7, 4));
    p.setPen(Pen(kBlue));
    p.drawLine(QPointF(9.5, 11.5), QPointF(9.5, 13.5));
}

void DrawCut(QPainter& p)
{
    p.setPen(Pen(kOutline));
    // The two blades are drawn before the rings, so the rings lie over their lower ends.
    p.drawLine(QPointF(5.5, 1.5), QPointF(9.5, 10.5));
    p.drawLine(QPointF(10.5, 1.5), QPointF(6.5, 10.5));
    p.setPen(Pen(kRed, 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(2.5, 10.5, 4, 4));
    p.drawEllipse(QRectF(9.5, 10.5, 4, 4));
}

void DrawCopy(QPainter& p)
{
    Page(p, 1, 1, 9, 10);
    // The second page is drawn last and covers the lower right of the first.
    Page(p, 6, 5, 9, 10);
}

void DrawPaste(QPainter& p)
{
    p.setPen(Pen(kFolderDark));
    p.setBrush(QColor(190, 140, 70));
    p.drawRect(QRectF(1.5, 2.5, 10, 12));
    p.setBrush(QColor(160, 160, 170));
    p.drawRect(QRectF(4.5, 1.5, 4, 2));
    // The page is drawn last and covers the right part of the board.
    Page(p, 6, 6, 9, 9);
}

void DrawPrint(QPainter& p)
{
    // The paper is drawn first; the printer body, which starts at y 6.5, covers its bottom edge.
    Page(p, 4, 1, 8, 6, false);
    p.setPen(Pen(kOutline));
    QLinearGradient body(QPointF(0, 6), QPointF(0, 12));
    body.setColorAt(0, QColor(230, 230, 230));
    body.setColorAt(1, QColor(150, 150, 150));
    p.setBrush(body);
    p.drawRect(QRectF(0.5, 6.5, 15, 6));
    p.setBrush(kPaper);
    p.drawRect(QRectF(3.5, 11.5, 9, 3));
    p.setPen(Pen(kGreen));
    p.drawPoint(QPointF(13.5, 8.5));
}

void DrawTextLock(QPainter& p, bool bClosed)
{
    Page(p, 1, 1, 10, 14);
    Padlock(p, 8, 5, bClosed);
}

void DrawGroupEncode(QPainter& p)
{
    // The pages are drawn back to front, so each covers the one behind it. Only the front page has
    // rules, and the padlock lies over it.
    Page(p, 4, 0, 9, 11, false);
    Page(p, 2, 2, 9, 11, false);
    Page(p, 0, 4, 9, 11);
    Padlock(p, 8, 5, true);
}

void DrawBinaryLock(QPainter& p, bool bClosed)
{
    Page(p, 1, 1, 10, 14, false);
    BinaryDigits(p, 2, 4);
    BinaryDigits(p, 2, 9);
    Padlock(p, 8, 5, bClosed);
}

void DrawFolderLock(QPainter& p, bool bClosed)
{
    Folder(p, false);
    Padlock(p, 8, 5, bClosed);
}

void DrawExplorer(QPainter& p)
{
    Folder(p, false);
    p.setPen(Pen(kOutline, 1.0));
    p.setBrush(QColor(200, 230, 255, 220));
    p.drawEllipse(QRectF(7.5, 5.5, 5, 5));
    p.setPen(Pen(kOutline, 2.0));
    p.drawLine(QPointF(12.5, 10.5), QPointF(14.5, 12.5));
}

void DrawHelp(QPainter& p)
{
    // The centre of the gradient is above and left of the ball's middle, so the ball is lightest
    // there.
    QRadialGradient ball(QPointF(6, 5), 9);
    ball.setColorAt(0, kBlue.lighter(160));
    ball.setColorAt(1, kBlue);
    p.setPen(Pen(kBlue.darker(150)));
    p.setBrush(ball);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    // The question mark as strokes.
    p.setPen(QPen(kPaper, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath mark;
    mark.moveTo(5.8, 6.2);
    mark.cubicTo(5.8, 3.6, 10.4, 3.6, 10.4, 6.0);
    mark.cubicTo(10.4, 7.6, 8.0, 7.8, 8.0, 9.6);
    p.drawPath(mark);
    p.setPen(Qt::NoPen);
    p.setBrush(kPaper);
    p.drawEllipse(QRectF(7.1, 10.8, 1.8, 1.8));
}

using DrawFunction = std::function<void(QPainter&)>;

// The index is the place of each image in the strip (image i starts at x 16 * i), so this order
// must follow the toolbar's buttons. Each lock pair gives the closed form first and then the open
// one.
const DrawFunction s_toolbar[16] = {
    DrawNew,
    DrawOpen,
    DrawSave,
    DrawCut,
    DrawCopy,
    DrawPaste,
    DrawPrint,
    [](QPainter& p) { DrawTextLock(p, true); },
    [](QPainter& p) { DrawTextLock(p, false); },
    DrawGroupEncode,
    [](QPainter& p) { DrawBinaryLock(p, true); },
    [](QPainter& p) { DrawBinaryLock(p, false); },
    [](QPainter& p) { DrawFolderLock(p, true); },
    [](QPainter& p) { DrawFolderLock(p, false); },
    DrawExplorer,
    DrawHelp,
};

QImage DrawStrip(int scale)
{
    // The strip is 256 by 16 pixels at 1x and 512 by 32 at 2x. It starts transparent, so whatever
    // no image covers shows through.
    QImage image(16 * 16 * scale, 16 * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // Antialiasing is used only at 2x, so the x.5 strokes at 1x stay single crisp pixels.
    p.setRenderHint(QPainter::Antialiasing, scale > 1);
    for (int i = 0; i < 16; ++i)
    {
        // save and restore keep the scale, the shift and the clip from piling up from one image to
        // the next. The clip is set in 16-unit space, so strokes that reach past an image's cell
        // are cut off instead of running into the next image.
        p.save();
        p.scale(scale, scale);
        p.translate(16 * i, 0);
        p.setClipRect(QRectF(0, 0, 16, 16));
        s_toolbar[i](p);
        p.restore();
    }
    return image;
}

// The document icon: a page with a small padlock in its corner. (The program's own icon is drawn
// as SVG in icons/.)
QImage DrawDocumentIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, size > 16);
    // Maps the 16-unit grid onto the icon's size; for 48 the factor is 3.
    p.scale(size / 16.0, size / 16.0);
    Page(p, 2, 0, 12, 16);
    // The padlock's body spans x 8.5 to 14.5 and y 10.5 to 15.5, in the lower right of the page.
    Padlock(p, 8, 6, true);
    return image;
}

bool Save(const QImage& image, const QString& path)
{
    if (image.save(path, "PNG"))
        return true;
    // A failed save is reported on stderr, and false is returned.
    std::fprintf(stderr, "make_images: cannot write %s\n", qPrintable(path));
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    // Exits with 2 when it is called wrongly and with 1 when it fails to write.
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: make_images <output folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // mkpath creates any missing parent folders and also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        return 1;
    // && stops at the first failure, so no later image is drawn or written once one save fails.
    bool bOk = Save(DrawStrip(1), folder + "/toolbar.png") &&
               Save(DrawStrip(2), folder + "/toolbar@2x.png");
    // These sizes match the ones IconOfSizes loads in resources.cpp.
    for (int size : {16, 32, 48, 64, 128})
    {
        bOk = bOk && Save(DrawDocumentIcon(size), folder + QString("/document_%1.png").arg(size));
    }
    return bOk ? 0 : 1;
}
