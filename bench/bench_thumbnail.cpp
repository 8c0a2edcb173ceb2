// Times a thumbnail of the generated 1080p clip, one cold process per run: the player's
// getFileInfoAndThumbnailEx with a thumbnail slot (this program run again with --once),
// which reads from 3 s on and makes its 160x120 RGB24 picture of the first key frame that
// comes, the one at or before 3 s; against the same picture of the same frame made by a
// bare libavformat + libavcodec + libswscale process (this program with --bare) and by the
// ffmpeg tool. The reference is the faster; figures are medians, the player's and the bare
// process's of runs taken in turn. An untimed run of each side first checks that both made
// the same picture.
#include "BareVideo.h"
#include "BenchProcess.h"
#include "MpPlayer.h"

#include <Rezorez.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

extern char** environ;

namespace {

constexpr int kRuns = 15;
// Where the player's thumbnail window starts, in microseconds.
constexpr int64_t kWindowStart = 3000000;

// A digest of the picture's pixels (its rows without their padding), printed so that the
// caller can tell whether two runs made the same picture.
void printDigest(const uint8_t* data, int linesize, int width, int height) {
    uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 3; ++x)
            h = (h ^ data[static_cast<size_t>(y) * linesize + x]) * 1099511628211ull;
    std::printf("%dx%d %016llx\n", width, height, static_cast<unsigned long long>(h));
}

// One thumbnail through the player; 0 when a valid one was made.
int once(const char* clip) {
    SetLogLevel(3); // the engine's lines would only cost time here
    avMediainputfile* info = nullptr;
    AVFileThumbnail* thumb = nullptr;
    const QStringList words{"player", "-i",
                            QString::fromUtf8("normal=raw:ffmpeg,fn:") + QString::fromUtf8(clip)};
    const bool ok = MpPlayer::getFileInfoAndThumbnailEx(words, &info, &thumb);
    const bool valid = ok && thumb && thumb->valid;
    if (valid)
        printDigest(thumb->data, thumb->linesize, thumb->width, thumb->height);
    MpPlayer::freeFileInfo(&info);
    MpPlayer::freeThumbnail(&thumb);
    return valid ? 0 : 1;
}

// The same thumbnail bare: open, seek to the key frame at or before the window's start,
// decode its picture, scale it; 0 when one was made.
int bare(const char* clip) {
    bench::BareVideo video(clip, 1);
    int64_t t = 0;
    const AVFrame* f = video.ok() ? video.keyFrameAtOrBefore(kWindowStart, &t) : nullptr;
    if (!f)
        return 1;
    SwsContext* scaler =
        sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format), 160, 120,
                       AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr);
    uint8_t* planes[4] = {};
    int lines[4] = {};
    const bool ok = scaler && av_image_alloc(planes, lines, 160, 120, AV_PIX_FMT_RGB24, 16) >= 0;
    if (ok) {
        sws_scale(scaler, f->data, f->linesize, 0, f->height, planes, lines);
        printDigest(planes[0], lines[0], 160, 120);
    }
    av_freep(&planes[0]);
    sws_freeContext(scaler);
    return ok ? 0 : 1;
}

// Wall time of one run of the command in ms; negative when it failed.
double timed(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Median wall times of the commands, run in rounds that take each command in turn, the
// first one moving along from round to round, so that a busy spell of the machine falls on
// all of them alike; negative entries for a command that failed.
std::vector<double> mediansOf(const std::vector<std::vector<std::string>>& commands) {
    std::vector<std::vector<double>> times(commands.size());
    for (int round = 0; round < kRuns; ++round)
        for (size_t k = 0; k < commands.size(); ++k) {
            const size_t which = (k + static_cast<size_t>(round)) % commands.size();
            times[which].push_back(timed(commands[which]));
        }
    std::vector<double> medians;
    for (const std::vector<double>& t : times)
        medians.push_back(*std::min_element(t.begin(), t.end()) < 0 ? -1 : bench::median(t));
    return medians;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--once") == 0)
        return once(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--bare") == 0)
        return bare(argv[2]);
    const char* dir = std::getenv("MP_TEST_MEDIA_DIR");
    const std::string clip = std::string(dir ? dir : "media") + "/bench_1080p.mp4";
    if (access(clip.c_str(), R_OK) != 0) {
        std::fprintf(stderr, "thumbnail: %s is missing\n", clip.c_str());
        return 1;
    }
    char tmpl[] = "/tmp/bench_thumbnail.XXXXXX";
    const char* tmp = mkdtemp(tmpl);
    if (!tmp)
        return 1;
    const std::string self = "/proc/self/exe";
    char exe[4096] = {};
    const ssize_t n = readlink(self.c_str(), exe, sizeof(exe) - 1);
    if (n <= 0)
        return 1;

    // The engine's own lines on standard error are of no use here.
    const int savedErr = dup(2);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 2);
    const bench::ChildRun projectPicture = bench::runChild({exe, "--once", clip});
    const bench::ChildRun barePicture = bench::runChild({exe, "--bare", clip});
    dup2(savedErr, 2);
    close(savedErr);
    close(devNull);
    if (!projectPicture.ok || !barePicture.ok || projectPicture.out != barePicture.out) {
        std::fprintf(stderr, "thumbnail: the two sides made different pictures: %s against %s\n",
                     projectPicture.out.c_str(), barePicture.out.c_str());
        rmdir(tmp);
        return 1;
    }

    const std::vector<double> sides = mediansOf({{exe, "--once", clip}, {exe, "--bare", clip}});
    const double project = sides[0], viaBare = sides[1];
    // Input seeking without the accurate part: the first picture from the key frame there.
    // Timed apart: a run of the tool leaves the caches colder for whatever runs next.
    const double viaFfmpeg =
        mediansOf({{"ffmpeg", "-v", "error", "-y", "-noaccurate_seek", "-ss", "3", "-i", clip,
                    "-frames:v", "1", "-s", "160x120", "-pix_fmt", "rgb24", "-f", "image2",
                    std::string(tmp) + "/thumb.ppm"}})[0];
    std::fprintf(stderr, "thumbnail: bare %.1f ms, ffmpeg tool %.1f ms\n", viaBare, viaFfmpeg);
    double reference = viaBare;
    if (viaFfmpeg > 0 && (reference < 0 || viaFfmpeg < reference))
        reference = viaFfmpeg;
    std::remove((std::string(tmp) + "/thumb.ppm").c_str());
    rmdir(tmp);
    if (project < 0 || reference < 0) {
        std::fprintf(stderr, "thumbnail: a run failed\n");
        return 1;
    }
    bench::printLine("thumbnail", project, reference, "ms", false);
    return 0;
}
