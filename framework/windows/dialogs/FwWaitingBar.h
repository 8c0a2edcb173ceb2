#pragma once

#include "FwExport.h"

#include <QLabel>
#include <QString>

class QMovie;

// A label that plays an animation scaled to its own size.
class FW_API FwWaitingBar : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString movieImage READ movieImage WRITE setMovieImage)
public:
    explicit FwWaitingBar(QWidget* parent = nullptr);
    ~FwWaitingBar() override;

    QString movieImage() const { return m_movieImage; }
    void setMovieImage(const QString& path);
    QMovie* movie() const { return m_movie; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_movieImage;
    QMovie* m_movie = nullptr;
};

// The animation steps the waiting bar and the waiting dialog share.
namespace FwWaitingMovie {
// Stops, detaches and deletes the animation; movie becomes null.
void drop(QLabel* label, QMovie*& movie);
// Replaces the animation with one of the file, scaled to size, playing on label.
void replace(QLabel* label, QMovie*& movie, const QString& path, const QSize& size);
// Scales a playing animation to a new size; nothing without one.
void rescale(QLabel* label, QMovie* movie, const QSize& size);
} // namespace FwWaitingMovie
