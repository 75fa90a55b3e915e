// Draws the program's images with QPainter and writes them as PNG files:
//   <assets>/icons/pod-16.png ... pod-256.png   the application icon (16 to 256 pixels)
//   <assets>/icons/restore.png close.png get.png view.png search.png about.png   16 x 16 images
//   <assets>/about/about.png                     the About picture, 700 x 402
//   <assets>/about/about_chs.png                 the same in Chinese
// Usage: draw_artwork <assets folder>

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>

namespace {

// The QImage constructor leaves pixel data uninitialised, so the fill is needed. Premultiplied
// ARGB cleared to transparent keeps every pixel that no shape covers see-through in the PNG.
QImage blank(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

bool save(const QImage& image, const QString& path)
{
    // A failed write is reported and returns false rather than stopping, so main still tries every
    // remaining image and only the exit code shows the failure.
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("wrote %s\n", qPrintable(path));
    return true;
}

// A small landscape (sky, sun, two hills) filling the rectangle; used by the icon and the
// View image.
void drawLandscape(QPainter& p, const QRectF& r)
{
    // Every coordinate below is a fraction of r, so the same scene fits the 10 x 6 rectangle of
    // the 16-pixel icon and the 176 x 108 photo alike.
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0, QColor(0x3b, 0x7d, 0xd8));
    sky.setColorAt(1, QColor(0xa8, 0xd8, 0xff));
    p.fillRect(r, sky);
    // The pen stays NoPen and the brush stays on the last hill colour after return; callers that
    // draw more either reset them or wrap the call in save and restore.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xc8, 0x2e));
    // The radius is taken from the height. In the 16-pixel icon's QRectF(3, 7, 10, 6) it is 1.32,
    // centred at (10.2, 8.92).
    const qreal sun = r.height() * 0.22;
    p.drawEllipse(QPointF(r.left() + r.width() * 0.72, r.top() + r.height() * 0.32), sun, sun);
    // The far range is a closed polygon that runs up the left edge, over two peaks and down the
    // right edge, so it is filled all the way to the bottom.
    QPainterPath far;
    far.moveTo(r.left(), r.bottom());
    far.lineTo(r.left(), r.top() + r.height() * 0.62);
    far.lineTo(r.left() + r.width() * 0.35, r.top() + r.height() * 0.38);
    far.lineTo(r.left() + r.width() * 0.70, r.top() + r.height() * 0.70);
    far.lineTo(r.right(), r.top() + r.height() * 0.55);
    far.lineTo(r.right(), r.bottom());
    far.closeSubpath();
    p.setBrush(QColor(0x3f, 0x8f, 0x4a));
    p.drawPath(far);
    QPainterPath near;
    near.moveTo(r.left(), r.bottom());
    // The control point sits 55% down and halfway across, so the curve's top is at 0.25 * bottom +
    // 0.5 * control + 0.25 * bottom, which is 77.5% down. It is drawn after the far range and
    // covers its foot.
    near.quadTo(r.left() + r.width() * 0.5, r.top() + r.height() * 0.55, r.right(), r.bottom());
    near.closeSubpath();
    p.setBrush(QColor(0x2a, 0x6e, 0x35));
    p.drawPath(near);
}

// The application icon: a calendar page whose body is a photograph.
QImage appIcon(int size)
{
    QImage image = blank(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Sizes up to 16 are drawn as whole-pixel rectangles with antialiasing off, and the function
    // returns before the scaled drawing.
    if (size <= 16) {
        // Hand-placed for the smallest size so that the edges stay sharp.
        p.setRenderHint(QPainter::Antialiasing, false);
        // A grey 14 x 13 block with white filled 1 pixel inside it leaves a 1-pixel border around
        // the page.
        p.fillRect(1, 2, 14, 13, QColor(0x55, 0x55, 0x55));
        p.fillRect(2, 3, 12, 11, Qt::white);
        p.fillRect(2, 3, 12, 3, QColor(0xd3, 0x2f, 0x2f));
        p.fillRect(4, 1, 1, 3, QColor(0x33, 0x33, 0x33));
        p.fillRect(11, 1, 1, 3, QColor(0x33, 0x33, 0x33));
        drawLandscape(p, QRectF(3, 7, 10, 6));
        return image;
    }
    // The larger icons share one 256-unit drawing. At size 48 the scale is 0.1875, so the 220-unit
    // page becomes 41.25 pixels wide.
    p.scale(size / 256.0, size / 256.0);
    // Shadow, page, header, rings.
    p.setPen(Qt::NoPen);
    // The shadow is the page's rectangle moved by (6, 8) and drawn first, so the white page covers
    // all of it except its lower and right edges.
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawRoundedRect(QRectF(22, 34, 220, 212), 26, 26);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(16, 26, 220, 212), 26, 26);
    QPainterPath header;
    // The rounded rectangle gives the header round top corners. The plain rectangle over its lower
    // 30 units squares off the bottom corners where the header meets the page.
    header.addRoundedRect(QRectF(16, 26, 220, 70), 26, 26);
    header.addRect(QRectF(16, 66, 220, 30));
    // Under the default odd-even rule the overlap of the two shapes would become a hole. The
    // winding rule and simplified() merge them into one outline that the gradient fills once.
    header.setFillRule(Qt::WindingFill);
    QLinearGradient red(0, 26, 0, 96);
    red.setColorAt(0, QColor(0xef, 0x53, 0x50));
    red.setColorAt(1, QColor(0xc6, 0x28, 0x28));
    p.fillPath(header.simplified(), red);
    p.setBrush(QColor(0x37, 0x37, 0x37));
    // The rings run from y 8 to 52, so they stick out above the page's top edge at 26.
    p.drawRoundedRect(QRectF(60, 8, 20, 44), 10, 10);
    p.drawRoundedRect(QRectF(172, 8, 20, 44), 10, 10);
    // The photograph, with a thin frame.
    const QRectF photo(38, 112, 176, 108);
    p.setBrush(QColor(0xdd, 0xdd, 0xdd));
    p.drawRoundedRect(photo.adjusted(-5, -5, 5, 5), 8, 8);
    // The rounded clip trims the landscape's square corners to the 5-unit radius. restore drops
    // the clip again.
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(photo, 5, 5);
    p.setClipPath(clip);
    drawLandscape(p, photo);
    p.restore();
    return image;
}

// The six images of the tray menu and the tabs, all 16 x 16.
QImage restoreImage()
{
    // The window shape is drawn with antialiasing off so its edges land on whole pixels;
    // antialiasing is turned on only for the arrow.
    QImage image = blank(16, 16);
    QPainter p(&image);
    p.fillRect(1, 3, 14, 12, QColor(0x2b, 0x4f, 0x8a));
    p.fillRect(2, 6, 12, 8, Qt::white);
    p.fillRect(2, 4, 12, 2, QColor(0x4f, 0x8c, 0xe0));
    p.fillRect(11, 4, 2, 1, Qt::white);
    // An arrow pointing up and out: the window comes back.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2e, 0x9d, 0x3e));
    QPolygonF arrow;
    // The arrowhead's tip is at (8, 6.5) and its barbs at x 3.5 and 12.5. The shaft runs from x
    // 6.2 to 9.8 down to the window's bottom.
    arrow << QPointF(8, 6.5) << QPointF(12.5, 10.5) << QPointF(9.8, 10.5) << QPointF(9.8, 13.5)
          << QPointF(6.2, 13.5) << QPointF(6.2, 10.5) << QPointF(3.5, 10.5);
    p.drawPolygon(arrow);
    return image;
}

QImage closeImage()
{
    QImage image = blank(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient's centre sits up and left of the disc's centre (8, 8), giving it a highlight.
    QRadialGradient fill(QPointF(6, 5), 9);
    fill.setColorAt(0, QColor(0xf2, 0x6b, 0x5b));
    fill.setColorAt(1, QColor(0xc0, 0x27, 0x1c));
    p.setPen(QPen(QColor(0x8e, 0x1b, 0x12), 1));
    p.setBrush(fill);
    // Half-pixel offsets put the 1-pixel outline over whole pixel columns and rows, and the disc
    // stays within the 16 x 16 image.
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5, 5), QPointF(11, 11));
    p.drawLine(QPointF(11, 5), QPointF(5, 11));
    return image;
}

QImage getImage()
{
    QImage image = blank(16, 16);
    QPainter p(&image);
    // A tray with an arrow coming down into it.
    p.fillRect(1, 11, 14, 4, QColor(0x5d, 0x6d, 0x7e));
    p.fillRect(2, 12, 12, 2, QColor(0xb0, 0xbe, 0xc5));
    p.setRenderHint(QPainter::Antialiasing);
    // The arrow's vertices lie on half-pixel positions, so its 1-pixel outline is crisp. Its tip
    // at (8, 11) reaches the tray's top row.
    p.setPen(QPen(QColor(0x1b, 0x5e, 0x20), 1));
    p.setBrush(QColor(0x43, 0xa0, 0x47));
    QPolygonF arrow;
    arrow << QPointF(5.5, 0.5) << QPointF(10.5, 0.5) << QPointF(10.5, 5.5) << QPointF(13.5, 5.5)
          << QPointF(8, 11) << QPointF(2.5, 5.5) << QPointF(5.5, 5.5);
    p.drawPolygon(arrow);
    return image;
}

QImage viewImage()
{
    QImage image = blank(16, 16);
    QPainter p(&image);
    // Each layer is inset by 1 pixel: a 16 x 12 frame, a 14 x 10 mat, then the 12 x 8 landscape.
    p.fillRect(0, 2, 16, 12, QColor(0x6d, 0x4c, 0x41));
    p.fillRect(1, 3, 14, 10, QColor(0xf5, 0xf0, 0xe6));
    p.setRenderHint(QPainter::Antialiasing);
    drawLandscape(p, QRectF(2, 4, 12, 8));
    return image;
}

QImage searchImage()
{
    QImage image = blank(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x4e, 0x34, 0x2e), 3, Qt::SolidLine, Qt::RoundCap));
    // The handle is drawn before the lens. The lens's radius 5 around (6.5, 6.5) reaches past (10,
    // 10) and covers the handle's inner end.
    p.drawLine(QPointF(10, 10), QPointF(14, 14));
    QRadialGradient glass(QPointF(5, 5), 6);
    glass.setColorAt(0, QColor(0xe3, 0xf2, 0xfd));
    glass.setColorAt(1, QColor(0x90, 0xca, 0xf9));
    p.setPen(QPen(QColor(0x1e, 0x3a, 0x6e), 1.6));
    p.setBrush(glass);
    p.drawEllipse(QPointF(6.5, 6.5), 5, 5);
    return image;
}

QImage aboutImage()
{
    QImage image = blank(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient fill(QPointF(6, 5), 9);
    fill.setColorAt(0, QColor(0x64, 0xb5, 0xf6));
    fill.setColorAt(1, QColor(0x15, 0x65, 0xc0));
    p.setPen(QPen(QColor(0x0d, 0x47, 0xa1), 1));
    p.setBrush(fill);
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    // Antialiasing is switched off after the disc, so the glyph's rectangles fill whole pixels: a
    // 2 x 2 dot, a 2 x 6 stem, a one-pixel serif and a 4-pixel base on row 11.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(7, 3, 2, 2, Qt::white);
    p.fillRect(7, 6, 2, 6, Qt::white);
    p.fillRect(6, 6, 1, 1, Qt::white);
    p.fillRect(6, 11, 4, 1, Qt::white);
    return image;
}

// The About picture: a dawn landscape over a lake, the program's calendar-and-photo mark and
// its name.
// The words on the About picture, one set for each language the program ships.
struct AboutWords
{
    // aboutPicture uses all five texts: title and both lines beside the mark, version at the
    // bottom left, today in the calendar header.
    QString title;
    QString line1;
    QString line2;
    QString version;
    QString today; // on the calendar page
    // Brace initialisation fills the fields in declaration order. englishWords gives five values
    // and keeps these two fonts; chineseWords gives all seven.
    QString titleFont = QStringLiteral("DejaVu Serif");
    QString textFont = QStringLiteral("DejaVu Sans");
};

AboutWords englishWords()
{
    return {QStringLiteral("Photo of the Day"),
            QStringLiteral("Collects a photo archive, day by day,"),
            QStringLiteral("and keeps it for reading offline."), QStringLiteral("Version 1.0"),
            QStringLiteral("TODAY")};
}

AboutWords chineseWords()
{
    return {QStringLiteral("每日一图"),
            QStringLiteral("逐日收集摄影图片存档，"),
            QStringLiteral("并保存下来供离线阅读。"),
            QStringLiteral("版本 1.0"),
            QStringLiteral("今日"),
            QStringLiteral("Noto Serif CJK SC"),
            QStringLiteral("Noto Sans CJK SC")};
}

QImage aboutPicture(const AboutWords& words)
{
    const int w = 700, h = 402;
    // No fill is needed: the sky covers rows 0 to 286 and the lake covers 286 to 402, so every
    // pixel is painted.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const qreal horizon = 286;
    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0.0, QColor(0x14, 0x2a, 0x52));
    sky.setColorAt(0.45, QColor(0x3c, 0x5f, 0x9c));
    sky.setColorAt(0.80, QColor(0xd9, 0x8c, 0x7a));
    sky.setColorAt(1.0, QColor(0xfb, 0xc9, 0x7e));
    p.fillRect(QRectF(0, 0, w, horizon), sky);

    // Sun glow and sun.
    const QPointF sunCentre(548, 226);
    // The glow fades to full transparency at radius 180. Filling the whole sky with it tints only
    // the area around the sun.
    QRadialGradient glow(sunCentre, 180);
    glow.setColorAt(0, QColor(255, 230, 170, 170));
    glow.setColorAt(1, QColor(255, 230, 170, 0));
    p.fillRect(QRectF(0, 0, w, horizon), glow);
    QRadialGradient sun(sunCentre, 40);
    sun.setColorAt(0, QColor(0xff, 0xf6, 0xd5));
    sun.setColorAt(1, QColor(0xff, 0xc4, 0x5a));
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawEllipse(sunCentre, 40, 40);

    // A few stars high up in the night side of the sky.
    p.setBrush(QColor(255, 255, 255, 170));
    const QPointF stars[] = {{36, 24},  {120, 58},  {212, 18}, {300, 44}, {388, 14},
                             {470, 40}, {640, 22},  {676, 70}, {90, 110}, {590, 96},
                             {250, 92}, {160, 150}, {430, 84}, {520, 10}};
    for (const QPointF& star : stars)
        p.drawEllipse(star, 1.1, 1.1);

    // Mountains: a hazy far range and a darker near one.
    QPainterPath far;
    // Both mountain paths start and end on the horizon and close along it. Their bases are then
    // hidden under the lake drawn afterwards.
    far.moveTo(0, horizon);
    const QPointF farPeaks[] = {{0, 214},   {70, 176},  {130, 206}, {205, 150},
                                {268, 196}, {330, 170}, {400, 214}, {470, 182},
                                {540, 226}, {610, 188}, {660, 204}, {700, 180}};
    for (const QPointF& peak : farPeaks)
        far.lineTo(peak);
    far.lineTo(w, horizon);
    far.closeSubpath();
    // Each range's gradient starts at its highest point, y 150 for the far range and y 214 for the
    // near range, so the colour runs from its peaks down to the horizon.
    QLinearGradient farFill(0, 150, 0, horizon);
    farFill.setColorAt(0, QColor(0x5d, 0x5f, 0x8e));
    farFill.setColorAt(1, QColor(0x8a, 0x76, 0x8e));
    p.fillPath(far, farFill);

    QPainterPath near;
    near.moveTo(0, horizon);
    const QPointF nearPeaks[] = {{0, 236},   {56, 214},  {118, 248}, {180, 222}, {250, 262},
                                 {420, 268}, {480, 240}, {548, 264}, {620, 230}, {700, 252}};
    for (const QPointF& peak : nearPeaks)
        near.lineTo(peak);
    near.lineTo(w, horizon);
    near.closeSubpath();
    QLinearGradient nearFill(0, 214, 0, horizon);
    nearFill.setColorAt(0, QColor(0x2c, 0x3a, 0x5c));
    nearFill.setColorAt(1, QColor(0x1c, 0x26, 0x3e));
    p.fillPath(near, nearFill);

    // The lake mirrors the sky, darker, with the sun's path on the water.
    QLinearGradient lake(0, horizon, 0, h);
    lake.setColorAt(0, QColor(0xc9, 0x8e, 0x7e));
    lake.setColorAt(0.25, QColor(0x4a, 0x5c, 0x8a));
    lake.setColorAt(1, QColor(0x10, 0x1e, 0x3a));
    p.fillRect(QRectF(0, horizon, w, h - horizon), lake);
    p.setBrush(QColor(255, 236, 190, 150));
    // Nine streaks step down 11 pixels each and narrow by 3.5 on every side, with odd rows widened
    // by 8. Row 0 is at y 292, 88 wide; row 1 is at 303, 97 wide; row 8 is at 380, 32 wide.
    for (int i = 0; i < 9; ++i) {
        const qreal y = horizon + 6 + i * 11;
        const qreal half = 44 - i * 3.5 + (i % 2) * 8;
        p.drawRoundedRect(QRectF(sunCentre.x() - half, y, half * 2, 2.4), 1.2, 1.2);
    }

    // The mark: a calendar page holding a photograph, slightly turned.
    p.save();
    // The translate comes before the rotate, so the mark turns about its own top-left corner at
    // (64, 62). All coordinates up to restore are in the mark's 150-unit frame.
    p.translate(64, 62);
    p.rotate(-6);
    p.setBrush(QColor(0, 0, 0, 80));
    p.drawRoundedRect(QRectF(8, 10, 150, 150), 16, 16);
    p.setBrush(QColor(0xfa, 0xfa, 0xf7));
    p.drawRoundedRect(QRectF(0, 0, 150, 150), 16, 16);
    QPainterPath header;
    header.addRoundedRect(QRectF(0, 0, 150, 44), 16, 16);
    header.addRect(QRectF(0, 24, 150, 20));
    header.setFillRule(Qt::WindingFill);
    QLinearGradient red(0, 0, 0, 44);
    red.setColorAt(0, QColor(0xef, 0x53, 0x50));
    red.setColorAt(1, QColor(0xc6, 0x28, 0x28));
    p.fillPath(header.simplified(), red);
    p.setBrush(QColor(0x37, 0x37, 0x37));
    p.drawRoundedRect(QRectF(30, -12, 13, 30), 6.5, 6.5);
    p.drawRoundedRect(QRectF(107, -12, 13, 30), 6.5, 6.5);
    QFont day(words.textFont);
    day.setPixelSize(20);
    day.setBold(true);
    p.setFont(day);
    p.setPen(Qt::white);
    // The word is centred in the band from 16 to 44, the lower part of the 44-unit header below
    // the rings.
    p.drawText(QRectF(0, 16, 150, 28), Qt::AlignCenter, words.today);
    const QRectF photo(14, 56, 122, 80);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xd0, 0xd0, 0xd0));
    p.drawRoundedRect(photo.adjusted(-3, -3, 3, 3), 5, 5);
    drawLandscape(p, photo);
    // restore undoes the rotation and the pen and brush that drawLandscape left, so the text below
    // is drawn upright.
    p.restore();

    // The program's name and what it does.
    QFont title(words.titleFont);
    title.setPixelSize(42);
    title.setBold(true);
    QFont line(words.textFont);
    line.setPixelSize(18);
    QFont small(words.textFont);
    small.setPixelSize(14);
    // Each text is drawn twice: a translucent black copy 2 pixels down and right, then the colour
    // on top. The point gives the text's baseline.
    const auto shadowed = [&p](const QFont& font, const QPointF& at, const QString& text,
                               const QColor& colour) {
        p.setFont(font);
        p.setPen(QColor(0, 0, 0, 120));
        p.drawText(at + QPointF(2, 2), text);
        p.setPen(colour);
        p.drawText(at, text);
    };
    shadowed(title, QPointF(262, 104), words.title, Qt::white);
    p.fillRect(QRectF(264, 118, 404, 2), QColor(0xff, 0xc4, 0x5a));
    shadowed(line, QPointF(264, 148), words.line1, QColor(0xe8, 0xee, 0xf8));
    shadowed(line, QPointF(264, 172), words.line2, QColor(0xe8, 0xee, 0xf8));
    // The version's baseline sits at 386, in the lake near the bottom edge.
    shadowed(small, QPointF(24, h - 16), words.version, QColor(0xd8, 0xe0, 0xf0));
    // Painting is ended before conversion so the copy holds every stroke. RGB32 drops the alpha
    // channel, which is opaque everywhere here.
    p.end();
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

int main(int argc, char** argv)
{
    // The QGuiApplication has to exist before any QFont or text drawing. It is created before the
    // argument check.
    QGuiApplication app(argc, argv);
    // A wrong argument count exits with 2; a folder or write failure exits with 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_artwork <assets folder>\n");
        return 2;
    }
    const QDir assets(QString::fromLocal8Bit(argv[1]));
    // mkpath also succeeds when the folder is already there, so the program can be run again over
    // the same assets.
    if (!assets.mkpath(QStringLiteral("icons")) || !assets.mkpath(QStringLiteral("about"))) {
        std::fprintf(stderr, "cannot make the image folders\n");
        return 1;
    }
    // Each result is combined with &=, so every image is still attempted after a failure.
    bool ok = true;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        ok &= save(appIcon(size), assets.filePath(QStringLiteral("icons/pod-%1.png").arg(size)));
    ok &= save(restoreImage(), assets.filePath(QStringLiteral("icons/restore.png")));
    ok &= save(closeImage(), assets.filePath(QStringLiteral("icons/close.png")));
    ok &= save(getImage(), assets.filePath(QStringLiteral("icons/get.png")));
    ok &= save(viewImage(), assets.filePath(QStringLiteral("icons/view.png")));
    ok &= save(searchImage(), assets.filePath(QStringLiteral("icons/search.png")));
    ok &= save(aboutImage(), assets.filePath(QStringLiteral("icons/about.png")));
    ok &= save(aboutPicture(englishWords()), assets.filePath(QStringLiteral("about/about.png")));
    ok &=
        save(aboutPicture(chineseWords()), assets.filePath(QStringLiteral("about/about_chs.png")));
    return ok ? 0 : 1;
}
