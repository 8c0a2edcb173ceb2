// Input strings in command-line form, through the player's option layer and the engine:
// split, grouped, stored, routed, opened; "@1" to "@5" name the generated clips.

#include "FuzzMediaKit.h"
#include "MpPlayer.h"
#include "options/FnOptions.h"

#include <cstdint>
#include <string>

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

namespace {

// Options whose job is writing files where the string says: a fuzzer must not aim them
// at the machine it runs on.
bool writesFiles(const std::string& text) {
    for (const char* word :
         {"dump_attachment", "report", "logdir", "progress", "vstats", "passlogfile", "attach"})
        if (text.find(word) != std::string::npos)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzkit::quietLogOnce();
    if (size < 1 || size > 4096)
        return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    if (writesFiles(text))
        return 0;
    const int level = av_log_get_level();
    MpPlayer player;
    avMediainputfile* file =
        player.parseFnInput(QString::fromUtf8(("prog " + fuzzkit::expandAliases(text)).c_str()));
    if (file)
        fuzzkit::exercise(file, 1, 1000000);
    fnopt_ReleaseAll(0); // the first input was ours and is closed already
    // What a string may change for the whole process is put back for the next one.
    av_log_set_level(level);
    av_force_cpu_flags(-1);
    av_max_alloc(INT32_MAX);
    return 0;
}
