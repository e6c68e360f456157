/*
 * Paints the program's pictures in code, each on a vertical two-colour gradient. gradientPicture
 * makes the base, and the splash and About pictures then draw text and lines over it with a second
 * painter. Nothing is cached: each call paints a new pixmap, so a caller that repaints often
 * should keep the result.
 */
#include "app/PicturesUi.h"

#include "common/WindowUi.h"
#include "db/MainDatabase.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tvn::app {

namespace {
QFont pictureFont(double points, bool bold)
{
    QFont f = ScreenFont(points);
    f.setBold(bold);
    return f;
}

QPixmap gradientPicture(QSize size, QColor top, QColor bottom)
{
    // A new pixmap has undefined content, so the fill below must cover its whole rectangle.
    QPixmap pm(size);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(pm.rect(), g);
    return pm;
}
}

QPixmap builtInSplashPicture()
{
    QPixmap pm = gradientPicture(QSize(480, 300), QColor(0x2e, 0x7d, 0x8c), QColor(0x0d, 0x3b, 0x4f));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(255, 255, 255, 40));
    p.setBrush(Qt::NoBrush);
    // Radii run 60, 105 and so on to 555, giving twelve rings around a point near the top right;
    // whatever passes the 480x300 edge is clipped.
    for (int r = 60; r < 600; r += 45)
        p.drawEllipse(QPoint(400, 40), r, r);
    p.setPen(Qt::white);
    p.setFont(pictureFont(34, true));
    p.drawText(QRect(30, 70, 420, 70), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tavenna"));
    p.setFont(pictureFont(12, false));
    p.drawText(QRect(34, 140, 420, 30), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("訪問看護ステーション業務システム"));
    return pm;
}

QPixmap aboutPicture(bool pressed)
{
    const QSize size(150, 96);
    QPixmap pm = gradientPicture(size, pressed ? QColor(0x1f, 0x5f, 0x6b) : QColor(0x3a, 0x9c, 0xad),
        pressed ? QColor(0x0a, 0x2e, 0x3d) : QColor(0x14, 0x4e, 0x66));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Moves the texts one pixel right and down when pressed, so the picture seems to sink; the
    // frame stays put.
    const int shift = pressed ? 1 : 0;
    p.setPen(Qt::white);
    p.setFont(pictureFont(17, true));
    p.drawText(QRect(shift, 14 + shift, size.width(), 36), Qt::AlignCenter, QStringLiteral("Tavenna"));
    p.setFont(pictureFont(8, false));
    p.drawText(QRect(shift, 52 + shift, size.width(), 18), Qt::AlignCenter,
        QStringLiteral("Ver.") + db::GetAppVersion());
    p.drawText(QRect(shift, 70 + shift, size.width(), 18), Qt::AlignCenter, QStringLiteral("バージョン情報"));
    p.setPen(QPen(QColor(255, 255, 255, pressed ? 60 : 120), 2));
    // A pen 2 wide is centred on the outline. The 148x94 rectangle at (1,1) therefore covers 0 to
    // 150 across and 0 to 96 down, flush with the picture's edges.
    p.drawRect(QRect(QPoint(1, 1), size - QSize(2, 2)));
    return pm;
}

QPixmap secondAboutPicture()
{
    const QSize size(150, 96);
    QPixmap pm = gradientPicture(size, QColor(0xf6, 0xd3, 0x65), QColor(0xfd, 0xa0, 0x85));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x40, 0x30, 0x20));
    p.setFont(pictureFont(10, true));
    p.drawText(pm.rect().adjusted(6, 6, -6, -6), Qt::AlignCenter | Qt::TextWordWrap,
        QStringLiteral("いつもご利用\nありがとうございます"));
    return pm;
}

QPixmap aboutBoxPicture(const QString& name, QSize size)
{
    QColor top(0xe8, 0xf4, 0xf6);
    QColor bottom(0xb9, 0xdd, 0xe4);
    // Any other name, "forward" included, keeps the default colours.
    if (name == u"down") {
        top = QColor(0xd4, 0xe6, 0xea);
        bottom = QColor(0x9c, 0xc8, 0xd1);
    } else if (name == u"laught") {
        top = QColor(0xfb, 0xef, 0xd5);
        bottom = QColor(0xf5, 0xd0, 0x9a);
    }
    // Width and height grow independently: 500x100 gives 500x230. The default QSize is -1x-1 and
    // leaves 420x230.
    return gradientPicture(QSize(420, 230).expandedTo(size), top, bottom);
}

} // namespace tvn::app
