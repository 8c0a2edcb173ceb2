// Draws the demo skin's pictures at build time, so that no binary picture is kept in
// the sources: the title-bar glyphs, the window icon, the about picture and the two
// animations (the waiting dialog's and the update check's busy bar).
//
//   make_skin_images OUTPUT_FOLDER
//
// The animations are GIF files, the one animated format Qt reads without extra
// plugins; Qt writes no GIF, so a small writer of our own does.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// The colours the skin sheet uses beside these pictures.
const QColor kGlyph(0xff, 0xff, 0xff);
const QColor kAccent(0x20, 0x50, 0xa0);
const QColor kPanel(0xf4, 0xf4, 0xf4);

QImage blank(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Glyphs are 16 x 16, drawn on whole pixels so that they stay crisp at their own size.
QImage glyph(const char* kind) {
    QImage image = blank(16, 16);
    QPainter p(&image);
    const QByteArray name(kind);
    if (name == "close") {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kGlyph, 2, Qt::SolidLine, Qt::SquareCap));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
    } else if (name == "min") {
        p.fillRect(QRect(3, 11, 10, 2), kGlyph);
    } else if (name == "max") {
        p.fillRect(QRect(3, 3, 10, 2), kGlyph); // a thick top edge, as a caption
        p.fillRect(QRect(3, 5, 1, 8), kGlyph);
        p.fillRect(QRect(12, 5, 1, 8), kGlyph);
        p.fillRect(QRect(3, 12, 10, 1), kGlyph);
    } else if (name == "restore") {
        // Two windows, the back one peeking out above and to the right.
        p.fillRect(QRect(6, 2, 8, 2), kGlyph);
        p.fillRect(QRect(13, 4, 1, 6), kGlyph);
        p.fillRect(QRect(11, 9, 2, 1), kGlyph);
        p.fillRect(QRect(2, 6, 9, 2), kGlyph);
        p.fillRect(QRect(2, 8, 1, 6), kGlyph);
        p.fillRect(QRect(10, 8, 1, 6), kGlyph);
        p.fillRect(QRect(2, 13, 9, 1), kGlyph);
    }
    return image;
}

// A white tile with a play triangle (the libraries' main job): it stands out on the
// blue caption and on the about picture alike.
void drawLogo(QPainter& p, const QRectF& box) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(box, box.width() * 0.18, box.height() * 0.18);
    QPainterPath play;
    play.moveTo(box.left() + box.width() * 0.36, box.top() + box.height() * 0.24);
    play.lineTo(box.left() + box.width() * 0.78, box.center().y());
    play.lineTo(box.left() + box.width() * 0.36, box.top() + box.height() * 0.76);
    play.closeSubpath();
    p.setBrush(kAccent);
    p.drawPath(play);
}

QImage windowIcon() {
    QImage image = blank(48, 48);
    QPainter p(&image);
    drawLogo(p, QRectF(2, 2, 44, 44));
    return image;
}

QImage aboutPicture() {
    QImage image(476, 138, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient band(0, 0, 476, 0);
    band.setColorAt(0, QColor(0x16, 0x3a, 0x78));
    band.setColorAt(1, kAccent);
    p.fillRect(image.rect(), band);
    drawLogo(p, QRectF(28, 29, 80, 80));
    p.setPen(Qt::white);
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(30);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(128, 34, 340, 40), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Framework Demo"));
    QFont line(QStringLiteral("DejaVu Sans"));
    line.setPixelSize(15);
    p.setFont(line);
    p.drawText(QRect(128, 76, 340, 28), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("A skinned application shell"));
    return image;
}

// --- animations

// Frames are drawn as blends of two colours only; each pixel is stored as the nearest
// of 64 steps between them, which keeps the edges smooth within a GIF palette.
struct TwoColourFrames {
    QColor from, to;
    int width = 0, height = 0;
    std::vector<QImage> frames;
};

int stepOf(const QColor& from, const QColor& to, QRgb pixel) {
    // The channel that differs most between the two colours tells the blend best.
    const int df[3] = {to.red() - from.red(), to.green() - from.green(), to.blue() - from.blue()};
    const int pv[3] = {qRed(pixel) - from.red(), qGreen(pixel) - from.green(),
                       qBlue(pixel) - from.blue()};
    int c = 0;
    for (int i = 1; i < 3; ++i)
        if (std::abs(df[i]) > std::abs(df[c]))
            c = i;
    if (df[c] == 0)
        return 0;
    const double t = double(pv[c]) / df[c];
    return std::clamp(int(std::lround(t * 63)), 0, 63);
}

class BitWriter {
public:
    void put(int code, int width) {
        m_bits |= quint32(code) << m_count;
        m_count += width;
        while (m_count >= 8) {
            m_bytes.append(char(m_bits & 0xff));
            m_bits >>= 8;
            m_count -= 8;
        }
    }
    QByteArray finish() {
        if (m_count > 0)
            m_bytes.append(char(m_bits & 0xff));
        return m_bytes;
    }

private:
    QByteArray m_bytes;
    quint32 m_bits = 0;
    int m_count = 0;
};

void put16(QByteArray& out, int value) {
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

// The picture's indices as LZW codes that never build on each other: a clear code
// before the table would grow past 9-bit codes. Larger than compressed data, but
// these pictures are small and the decoder's work is the same.
QByteArray imageData(const std::vector<uchar>& indices) {
    constexpr int kClear = 256, kEnd = 257, kRun = 250;
    BitWriter bits;
    int sinceClear = kRun;
    for (uchar index : indices) {
        if (sinceClear == kRun) {
            bits.put(kClear, 9);
            sinceClear = 0;
        }
        bits.put(index, 9);
        ++sinceClear;
    }
    bits.put(kEnd, 9);
    const QByteArray packed = bits.finish();
    QByteArray out;
    out.append(char(8)); // minimum code size
    for (int at = 0; at < packed.size(); at += 255) {
        const int n = std::min(255, int(packed.size()) - at);
        out.append(char(n));
        out.append(packed.mid(at, n));
    }
    out.append(char(0));
    return out;
}

bool writeGif(const QString& file, const TwoColourFrames& anim, int delayCentiseconds) {
    QByteArray out("GIF89a");
    put16(out, anim.width);
    put16(out, anim.height);
    out.append(char(0xf7)); // a global table of 256 colours
    out.append(char(0));
    out.append(char(0));
    for (int i = 0; i < 256; ++i) {
        const double t = std::min(i, 63) / 63.0;
        out.append(char(std::lround(anim.from.red() + t * (anim.to.red() - anim.from.red()))));
        out.append(
            char(std::lround(anim.from.green() + t * (anim.to.green() - anim.from.green()))));
        out.append(char(std::lround(anim.from.blue() + t * (anim.to.blue() - anim.from.blue()))));
    }
    // Loop for ever.
    out.append("\x21\xff\x0bNETSCAPE2.0\x03\x01", 16);
    put16(out, 0);
    out.append(char(0));
    for (const QImage& frame : anim.frames) {
        out.append("\x21\xf9\x04\x04", 4); // each frame replaces the one before
        put16(out, delayCentiseconds);
        out.append(char(0));
        out.append(char(0));
        out.append(char(0x2c));
        put16(out, 0);
        put16(out, 0);
        put16(out, anim.width);
        put16(out, anim.height);
        out.append(char(0));
        std::vector<uchar> indices;
        indices.reserve(size_t(anim.width) * size_t(anim.height));
        for (int y = 0; y < anim.height; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
            for (int x = 0; x < anim.width; ++x)
                indices.push_back(uchar(stepOf(anim.from, anim.to, line[x])));
        }
        out.append(imageData(indices));
    }
    out.append(char(0x3b));
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(out) == out.size();
}

// Twelve dots around a ring, the brightest one moving on by one each frame.
TwoColourFrames waitingAnimation() {
    TwoColourFrames anim{kPanel, kAccent, 100, 100, {}};
    constexpr int kDots = 12;
    for (int frame = 0; frame < kDots; ++frame) {
        QImage image(anim.width, anim.height, QImage::Format_RGB32);
        image.fill(anim.from);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (int dot = 0; dot < kDots; ++dot) {
            const int age = (frame - dot + kDots) % kDots;
            QColor c = anim.to;
            c.setAlphaF(1.0 - age / double(kDots));
            p.setBrush(c);
            const double angle = dot * 2 * M_PI / kDots;
            p.drawEllipse(QPointF(50 + 30 * std::sin(angle), 50 - 30 * std::cos(angle)), 6, 6);
        }
        anim.frames.push_back(image);
    }
    return anim;
}

// A block sliding along a track: work under way of unknown length.
TwoColourFrames busyBar() {
    TwoColourFrames anim{kPanel, kAccent, 400, 20, {}};
    constexpr int kFrames = 20;
    for (int frame = 0; frame < kFrames; ++frame) {
        QImage image(anim.width, anim.height, QImage::Format_RGB32);
        image.fill(anim.from);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QColor track = anim.to;
        track.setAlphaF(0.25);
        p.setPen(Qt::NoPen);
        p.setBrush(track);
        p.drawRoundedRect(QRectF(1, 7, 398, 6), 3, 3);
        p.setBrush(anim.to);
        const double x = -80 + (400 + 80) * frame / double(kFrames);
        p.drawRoundedRect(QRectF(x, 5, 80, 10), 5, 5);
        anim.frames.push_back(image);
    }
    return anim;
}

bool save(const QImage& image, const QString& file) {
    if (image.save(file, "PNG"))
        return true;
    std::fprintf(stderr, "make_skin_images: cannot write %s\n", qUtf8Printable(file));
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_skin_images OUTPUT_FOLDER\n");
        return 2;
    }
    // Fonts are needed, a display is not.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(out + QStringLiteral("/skin/Framework"))) {
        std::fprintf(stderr, "make_skin_images: cannot make %s\n", argv[1]);
        return 1;
    }
    bool ok = true;
    for (const char* kind : {"min", "max", "restore", "close"})
        ok = save(glyph(kind),
                  out + QStringLiteral("/skin/") + QLatin1String(kind) + QStringLiteral(".png")) &&
             ok;
    ok = save(windowIcon(), out + QStringLiteral("/app.png")) && ok;
    ok = save(aboutPicture(), out + QStringLiteral("/skin/Framework/about.png")) && ok;
    ok = writeGif(out + QStringLiteral("/skin/waiting.gif"), waitingAnimation(), 8) && ok;
    ok = writeGif(out + QStringLiteral("/skin/busy.gif"), busyBar(), 5) && ok;
    return ok ? 0 : 1;
}
