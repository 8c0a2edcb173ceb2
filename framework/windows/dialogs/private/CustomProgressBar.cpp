#include "CustomProgressBar.h"

#include <QPainter>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionProgressBar>

CustomProgressBar::CustomProgressBar(QWidget* parent) : QProgressBar(parent) {}

CustomProgressBar::~CustomProgressBar() = default;

void CustomProgressBar::setProgressPixmap(const QString& text) {
    m_progressPixmap = text;
    const QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (parts.size() != 2)
        return;
    m_background = QPixmap(parts.at(0));
    m_chunk = QPixmap(parts.at(1));
}

void CustomProgressBar::setProgressMargin(const QString& text) {
    m_progressMargin = text;
    FwChrome::parseMarginsText(text, m_margins, &m_margins);
}

bool CustomProgressBar::paintsSkinned() const {
    return !m_background.isNull() && !m_chunk.isNull() && m_margins.left != 0;
}

int CustomProgressBar::chunkWidth(int value, int minimum, int maximum, int grooveWidth) {
    if (maximum == minimum)
        return 0;
    return int(qint64(value - minimum) * grooveWidth / (qint64(maximum) - minimum));
}

QImage CustomProgressBar::sliced(const QPixmap& source, const FwChrome::Margins& m,
                                 const QSize& size) {
    const int w = size.width(), h = size.height();
    if (w < 2 || h <= 0)
        return QImage();
    QImage target(size, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (2 * m.left < w) {
        for (const FwChrome::Slice& s : FwChrome::nineSlices(source.size(), size, m))
            painter.drawPixmap(s.target, source, s.source);
    } else {
        // Too narrow for both fixed ends: half of each end.
        const int a = w / 2, b = w - a;
        const int mw = source.width(), mh = source.height();
        painter.drawPixmap(QRect(0, 0, a, h), source, QRect(0, 0, a, mh));
        painter.drawPixmap(QRect(a, 0, b, h), source, QRect(mw - b, 0, b, mh));
    }
    return target;
}

void CustomProgressBar::paintEvent(QPaintEvent* event) {
    if (!paintsSkinned()) {
        QProgressBar::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    const QRect groove = style()->subElementRect(QStyle::SE_ProgressBarGroove, &option, this);

    const QImage background = sliced(m_background, m_margins, groove.size());
    if (!background.isNull())
        painter.drawImage(groove.topLeft(), background);
    const int c = chunkWidth(value(), minimum(), maximum(), groove.width());
    if (c > 1) {
        const QImage chunk = sliced(m_chunk, m_margins, QSize(c, groove.height()));
        if (!chunk.isNull())
            painter.drawImage(groove.topLeft(), chunk);
    }
    if (option.textVisible) {
        painter.setPen(palette().color(QPalette::Active, QPalette::Text));
        painter.drawText(groove, Qt::AlignCenter, option.text);
    }
}
