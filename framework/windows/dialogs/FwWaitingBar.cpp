#include "FwWaitingBar.h"

#include <QMovie>
#include <QResizeEvent>

namespace FwWaitingMovie {

void drop(QLabel* label, QMovie*& movie) {
    if (!movie)
        return;
    movie->stop();
    label->setMovie(nullptr);
    delete movie;
    movie = nullptr;
}

void replace(QLabel* label, QMovie*& movie, const QString& path, const QSize& size) {
    drop(label, movie);
    // The format comes from the file's contents; a file that cannot be read shows nothing.
    movie = new QMovie(path, QByteArray());
    movie->setScaledSize(size);
    label->setMovie(movie);
    movie->start();
}

void rescale(QLabel* label, QMovie* movie, const QSize& size) {
    if (!movie)
        return;
    movie->stop();
    label->setMovie(nullptr);
    movie->setScaledSize(size);
    label->setMovie(movie);
    movie->start();
}

} // namespace FwWaitingMovie

FwWaitingBar::FwWaitingBar(QWidget* parent) : QLabel(parent) {}

FwWaitingBar::~FwWaitingBar() {
    FwWaitingMovie::drop(this, m_movie);
}

void FwWaitingBar::setMovieImage(const QString& path) {
    m_movieImage = path;
    FwWaitingMovie::replace(this, m_movie, path, size());
}

void FwWaitingBar::resizeEvent(QResizeEvent* event) {
    FwWaitingMovie::rescale(this, m_movie, event->size());
    QLabel::resizeEvent(event);
}
