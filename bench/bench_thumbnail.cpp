// Times a thumbnail of the generated 1080p clip, one cold process per run: the player's
// getFileInfoAndThumbnailEx with a thumbnail slot (this program run again with --once),
// against the ffmpeg tool and, when it is installed, ffmpegthumbnailer, both asked for a
// 160-wide picture from 3 s. The reference is the faster peer; figures are medians.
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

extern char** environ;

namespace {

constexpr int kRuns = 7;

// One thumbnail through the player; 0 when a valid one was made.
int once(const char* clip) {
    SetLogLevel(3); // the engine's lines would only cost time here
    avMediainputfile* info = nullptr;
    AVFileThumbnail* thumb = nullptr;
    const QStringList words{"player", "-i",
                            QString::fromUtf8("normal=raw:ffmpeg,fn:") + QString::fromUtf8(clip)};
    const bool ok = MpPlayer::getFileInfoAndThumbnailEx(words, &info, &thumb);
    const bool valid = ok && thumb && thumb->valid;
    MpPlayer::freeFileInfo(&info);
    MpPlayer::freeThumbnail(&thumb);
    return valid ? 0 : 1;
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

double medianOf(const std::vector<std::string>& argv) {
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        const double t = timed(argv);
        if (t < 0)
            return -1;
        times.push_back(t);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

bool onPath(const char* tool) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    size_t from = 0;
    while (from <= dirs.size()) {
        const size_t to = std::min(dirs.find(':', from), dirs.size());
        const std::string file = dirs.substr(from, to - from) + "/" + tool;
        if (access(file.c_str(), X_OK) == 0)
            return true;
        from = to + 1;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--once") == 0)
        return once(argv[2]);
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

    const double project = medianOf({exe, "--once", clip});
    const double viaFfmpeg =
        medianOf({"ffmpeg", "-v", "error", "-y", "-ss", "3", "-i", clip, "-frames:v", "1", "-s",
                  "160x120", "-f", "image2", std::string(tmp) + "/thumb.ppm"});
    double reference = viaFfmpeg;
    if (onPath("ffmpegthumbnailer")) {
        const double viaThumbnailer =
            medianOf({"ffmpegthumbnailer", "-i", clip, "-o", std::string(tmp) + "/thumb.png", "-s",
                      "160", "-t", "3"});
        std::printf("thumbnail: ffmpeg %.1f ms, ffmpegthumbnailer %.1f ms\n", viaFfmpeg,
                    viaThumbnailer);
        if (viaThumbnailer > 0 && (reference < 0 || viaThumbnailer < reference))
            reference = viaThumbnailer;
    } else {
        std::printf("thumbnail: ffmpeg %.1f ms, ffmpegthumbnailer not installed\n", viaFfmpeg);
    }
    std::remove((std::string(tmp) + "/thumb.ppm").c_str());
    std::remove((std::string(tmp) + "/thumb.png").c_str());
    rmdir(tmp);
    if (project < 0 || reference < 0) {
        std::fprintf(stderr, "thumbnail: a run failed\n");
        return 1;
    }
    std::printf("thumbnail: project %.1f ms, reference %.1f ms, ratio %.3f\n", project, reference,
                project / reference);
    return 0;
}
