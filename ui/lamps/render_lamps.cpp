// Renders the fourteen lamp images at 16 x 16 and 32 x 32 into the folder given as argument.
// Built on request only (target evalq74_render_lamps); the PNGs it writes are committed.
#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <QString>

#include <cstdio>

namespace {

// One image to draw: name becomes the base of the file name, and lit chooses the stronger gradient
// and gloss.
struct Lamp
{
    const char* name;
    QColor body;
    bool lit;
};

// Lit lamps glow from a pale core; unlit ones are the same hue, dimmed, with only a faint gloss.
void paintLamp(QPainter& p, const Lamp& lamp)
{
    // All coordinates are in a 16 x 16 space that the painter scales. Radius 7 around the middle
    // leaves one unit of transparent margin on each side.
    const QPointF centre(8.0, 8.0);
    const qreal radius = 7.0;

    // A factor of 230 divides the brightness by 2.3, so the rim stays in the body's hue.
    QColor rim = lamp.body.darker(lamp.lit ? 230 : 260);
    rim.setAlpha(255);
    p.setPen(Qt::NoPen);
    p.setBrush(rim);
    p.drawEllipse(centre, radius, radius);

    // The focal point lies up and left of the centre, so the light seems to fall from the top
    // left. It has to stay inside the gradient's radius of 7.35.
    QRadialGradient body(QPointF(7.0, 6.5), radius * 1.05, QPointF(6.0, 5.0));
    if (lamp.lit) {
        body.setColorAt(0.0, lamp.body.lighter(175));
        body.setColorAt(0.45, lamp.body);
        body.setColorAt(1.0, lamp.body.darker(160));
    } else {
        body.setColorAt(0.0, lamp.body.lighter(150));
        body.setColorAt(0.6, lamp.body);
        body.setColorAt(1.0, lamp.body.darker(170));
    }
    p.setBrush(body);
    // One unit smaller than the disc beneath, which leaves the dark rim showing as a ring.
    p.drawEllipse(centre, radius - 1.0, radius - 1.0);

    // Painted last, over the body, and centred on the body gradient's focal point so both
    // highlights coincide.
    QRadialGradient gloss(QPointF(6.0, 5.0), 3.2);
    gloss.setColorAt(0.0, QColor(255, 255, 255, lamp.lit ? 230 : 120));
    gloss.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setBrush(gloss);
    p.drawEllipse(QPointF(6.0, 5.0), 3.2, 2.6);
}

bool renderLamp(const Lamp& lamp, int scale, const QString& path)
{
    QImage image(16 * scale, 16 * scale, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the area around the lamp must be cleared first.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Scaling the painter draws the shapes afresh at 32 x 32, with smooth edges, instead of
    // enlarging the small image.
    p.scale(scale, scale);
    paintLamp(p, lamp);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG");
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    // The folder must already exist: saving does not create it, and with a missing folder all 28
    // images fail.
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const Lamp lamps[] = {
        {"TNL_BLACK_001", QColor(40, 40, 40), false},
        {"TNL_GRAY_001", QColor(128, 128, 128), false},
        {"TNL_RED_ON001", QColor(255, 32, 24), true},
        {"TNL_RED_OFF001", QColor(110, 12, 10), false},
        {"TNL_GREEN_ON001", QColor(40, 230, 40), true},
        {"TNL_GREEN_OFF001", QColor(14, 92, 14), false},
        {"TNL_YELLOW_ON001", QColor(255, 236, 24), true},
        {"TNL_YELLOW_OFF001", QColor(110, 100, 10), false},
        {"TNL_BLUE_ON001", QColor(40, 90, 255), true},
        {"TNL_BLUE_OFF001", QColor(14, 30, 110), false},
        {"TNL_PURPLE_ON001", QColor(210, 40, 255), true},
        {"TNL_PURPLE_OFF001", QColor(86, 14, 104), false},
        {"TNL_CYAN_ON001", QColor(24, 240, 255), true},
        {"TNL_CYAN_OFF001", QColor(10, 92, 100), false},
    };
    int failures = 0;
    for (const Lamp& lamp : lamps) {
        const QString base = QString::fromLatin1(lamp.name);
        if (!renderLamp(lamp, 1, out.filePath(base + QStringLiteral(".png"))))
            ++failures;
        // Tried even if the first size failed, so the final count covers each image. Qt picks
        // files with the @2x suffix on high-density screens.
        if (!renderLamp(lamp, 2, out.filePath(base + QStringLiteral("@2x.png"))))
            ++failures;
    }
    if (failures != 0)
        std::fprintf(stderr, "%d images could not be written\n", failures);
    return failures == 0 ? 0 : 1;
}
