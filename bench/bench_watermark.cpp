// The "waterm" input over the 1080p clip with the RGBA PNG watermark, read to the end,
// beside the ffmpeg tool laying the same picture over the same clip.
#include "../tests/mediainput/test_3d_kit.h"
#include "avMediaInput.h"

#include <Rezorez.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Frames of the marked video read to the end; -1 when the input does not open.
int projectFrames(const std::string& description) {
    avMediainputfile* file = avMedia_ParseInputFileSimple(description.c_str());
    if (!file)
        return -1;
    int video = -1;
    for (int i = 0; i < file->streamCount; ++i) {
        const bool first = video < 0 && file->streams[i]->mediaType == AVMEDIA_TYPE_VIDEO;
        if (first)
            video = i;
        avMedia_SetDiscardFlag(file->streams[i], first);
    }
    if (video < 0 || avMedia_StartInputFileEx(file, AV_APP_TYPE_INFO) != 0) {
        avMedia_CloseInputFile(file);
        return -1;
    }
    // Far more frames than the clip holds: read to the end.
    AVFrame* last = nullptr;
    const int frames =
        mp::test::readFrames(file->input, file->streams[video]->stream, 1 << 20, &last);
    av_frame_free(&last);
    avMedia_CloseInputFile(file);
    return frames;
}

// Runs the ffmpeg tool with these arguments (no shell between); true when it exits with 0.
bool runTool(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main() {
    const char* dir = std::getenv("MP_TEST_MEDIA_DIR");
    const std::string media = dir ? dir : "build/release/media";
    const std::string clip = media + "/bench_1080p.mp4", png = media + "/rgba.png";
    av_log_set_level(AV_LOG_ERROR);
    SetLogLevel(3); // the plug-in input is tried first for the picture and logs its absence
    const std::string description = "waterm=wf:" + png + ",wopt:10:10:0:0:0,fn:" + clip;

    // Best of alternating runs, so that a busy machine hurts both sides alike. The engine
    // decodes with one thread unless told otherwise: the tool is held to the same.
    double project = 0, reference = 0;
    int frames = 0;
    for (int run = 0; run < 3; ++run) {
        auto t0 = Clock::now();
        frames = projectFrames(description);
        const double p = secondsSince(t0);
        if (frames <= 0) {
            std::fprintf(stderr, "cannot read %s\n", description.c_str());
            return 1;
        }
        project = std::max(project, frames / p);
        t0 = Clock::now();
        if (!runTool({"ffmpeg",
                      "-v",
                      "error",
                      "-threads",
                      "1",
                      "-i",
                      clip,
                      "-threads",
                      "1",
                      "-i",
                      png,
                      "-filter_complex",
                      "overlay=10:10",
                      "-filter_threads",
                      "1",
                      "-filter_complex_threads",
                      "1",
                      "-an",
                      "-f",
                      "null",
                      "-"})) {
            std::fprintf(stderr, "the ffmpeg tool failed\n");
            return 1;
        }
        reference = std::max(reference, frames / secondsSince(t0));
    }
    std::printf("watermark: project %.1f fps, reference %.1f fps, ratio %.3f\n", project, reference,
                project / reference);
    return 0;
}
