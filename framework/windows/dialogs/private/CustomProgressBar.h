#pragma once

#include "FwChromeRules.h"

#include <QImage>
#include <QPixmap>
#include <QProgressBar>

// A progress bar painted from two skin images, background and chunk, each cut into nine
// slices. Until the style sheet set both images and a non-zero left margin the toolkit
// paints it.
class CustomProgressBar : public QProgressBar {
    Q_OBJECT
    Q_PROPERTY(QString progressPixmap READ progressPixmap WRITE setProgressPixmap)
    Q_PROPERTY(QString progressMargin READ progressMargin WRITE setProgressMargin)
public:
    explicit CustomProgressBar(QWidget* parent = nullptr);
    ~CustomProgressBar() override;

    // "background,chunk"; any other number of parts keeps the images.
    QString progressPixmap() const { return m_progressPixmap; }
    void setProgressPixmap(const QString& text);
    // "top,right,bottom,left".
    QString progressMargin() const { return m_progressMargin; }
    void setProgressMargin(const QString& text);
    FwChrome::Margins margins() const { return m_margins; }
    bool paintsSkinned() const;

    // source cut to size: nine slices, or for a target at most twice the left margin wide
    // its two end halves side by side; null below 2 pixels of width.
    static QImage sliced(const QPixmap& source, const FwChrome::Margins& margins,
                         const QSize& size);
    // The chunk's width for a groove width; 0 for an empty range.
    static int chunkWidth(int value, int minimum, int maximum, int grooveWidth);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_background;
    QPixmap m_chunk;
    FwChrome::Margins m_margins{0, -1, -1, 0};
    QString m_progressPixmap;
    QString m_progressMargin;
};
