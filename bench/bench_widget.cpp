// Uploads and draws 1920x1080 BGR24 pictures through the video widget's modern canvas, and
// the same picture through a bare QOpenGLWidget that refills one texture with
// glTexSubImage2D and draws one quad. Both finish each picture with glFinish. Without a
// display the program runs itself again under xvfb-run. The last line is the figure.
#include "MpVideoWidget.h"
#include "video/TPixelFormat.h"
#include "video/TPlanarBuffer.h"

#include <GL/gl.h>

#include <QApplication>
#include <QOpenGLWidget>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// Both widgets take pictures of this size but are shown at half of it, 960x540, so each draw also
// scales the picture down.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kPictures = 500;
constexpr int kTrials = 3;

using Clock = std::chrono::steady_clock;

// The bare reference: one texture, one quad.
class BareWidget : public QOpenGLWidget {
public:
    // Runs outside paintGL, so it makes the context current itself. The texture must already have
    // its storage from initializeGL, which is why referenceFps waits for the window to be exposed
    // first.
    void upload(const uint8_t* data) {
        makeCurrent();
        glBindTexture(GL_TEXTURE_2D, texture_);
        // Rows are packed with no padding, so the row start must not be rounded up, whatever the
        // width.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_BGR, GL_UNSIGNED_BYTE, data);
        doneCurrent();
    }

protected:
    void initializeGL() override {
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // The null pointer only reserves storage; glTexSubImage2D can refill a texture but not
        // create one.
        glTexImage2D(GL_TEXTURE_2D, 0, 3, kWidth, kHeight, 0, GL_BGR, GL_UNSIGNED_BYTE, nullptr);
    }
    void paintGL() override {
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Puts y = 0 at the top, so the picture's first row, at texture coordinate 0, is drawn
        // uppermost.
        glOrtho(0, 1, 1, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glColor4f(1, 1, 1, 1);
        glBegin(GL_QUADS);
        glTexCoord2d(0, 0);
        glVertex2d(0, 0);
        glTexCoord2d(1, 0);
        glVertex2d(1, 0);
        glTexCoord2d(1, 1);
        glVertex2d(1, 1);
        glTexCoord2d(0, 1);
        glVertex2d(0, 1);
        glEnd();
        glDisable(GL_TEXTURE_2D);
    }

private:
    GLuint texture_ = 0;
};

// Blocks until the GL commands issued so far are complete, so that the clock counts the drawing
// and not just its queueing.
void finish(QOpenGLWidget& w) {
    w.makeCurrent();
    glFinish();
    w.doneCurrent();
}

// Pictures per second through the player's widget, or 0 when its window is never exposed. Setup
// stays outside the timed part.
double projectFps(TPlanarBuffer& picture) {
    MpVideoWidget w;
    w.resize(kWidth / 2, kHeight / 2);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return 0;
    w.initializePrivateBackend();
    const auto t0 = Clock::now();
    for (int i = 0; i < kPictures; ++i) {
        // Makes each picture differ from the one before; the value wraps, so picture 256 writes 0
        // again.
        picture.planeData(0)[0] = static_cast<uint8_t>(i);
        w.render(&picture, TPIX_FMT_BGR24, kWidth, kHeight, 0, 1);
        QCoreApplication::processEvents(); // the queued upload
        // Paints at once, where update() could merge several pictures into one draw.
        w.repaint();
        finish(w);
    }
    return kPictures / std::chrono::duration<double>(Clock::now() - t0).count();
}

double referenceFps(TPlanarBuffer& picture) {
    BareWidget w;
    w.resize(kWidth / 2, kHeight / 2);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return 0;
    const auto t0 = Clock::now();
    for (int i = 0; i < kPictures; ++i) {
        picture.planeData(0)[0] = static_cast<uint8_t>(i);
        w.upload(picture.planeData(0));
        QCoreApplication::processEvents();
        w.repaint();
        finish(w);
    }
    return kPictures / std::chrono::duration<double>(Clock::now() - t0).count();
}

// Sorts its own copy; v must not be empty. With three trials it takes index 1, so a single failed
// trial, as in 0, 90, 100, still gives 90.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    // The second variable marks the rerun, so a child that still has no display does not start
    // itself again without end.
    if (!std::getenv("DISPLAY") && !std::getenv("MP_BENCH_UNDER_XVFB")) {
        setenv("MP_BENCH_UNDER_XVFB", "1", 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                                   const_cast<char*>("-s"),
                                   const_cast<char*>("-screen 0 1920x1200x24"), argv[0]};
        for (int i = 1; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("xvfb-run", args.data());
        // Reached only when execvp fails, since on success it does not return.
        std::perror("xvfb-run");
        return 1;
    }
    QApplication app(argc, argv);
    TPlanarBuffer picture(1);
    picture.setPlane(0, kWidth * 3, kHeight, 32);
    // A diagonal ramp of bytes: x = 300, y = 10 gives 310 & 255 = 54. The index assumes rows of
    // exactly 5760 bytes, as the upload does.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth * 3; ++x)
            picture.planeData(0)[y * kWidth * 3 + x] = static_cast<uint8_t>((x + y) & 0xff);

    std::vector<double> project;
    std::vector<double> reference;
    // The sides alternate, so a slow spell of the machine is less likely to hit only one.
    for (int t = 0; t < kTrials; ++t) {
        project.push_back(projectFps(picture));
        reference.push_back(referenceFps(picture));
    }
    const double p = median(project);
    const double r = median(reference);
    // A reference of 0 prints the ratio as 0 instead of dividing by it.
    std::printf("widget: project %.1f fps, reference %.1f fps, ratio %.3f (higher is better)\n", p,
                r, r > 0 ? p / r : 0.0);
    return 0;
}
