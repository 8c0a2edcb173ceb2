#include "InputRegistry.h"

#include "FfHandles.h"
#include "Gen3DInput.h"
#include "LoopMediaInput.h"
#include "MergeMediaInput.h"
#include "MiLog.h"
#include "MiLogTags.h"
#include "NestedInputs.h"
#include "NormalInputFile.h"
#include "PaddedInput.h"
#include "ParallelInput.h"
#include "Split3DInput.h"
#include "Sub2VInput.h"
#include "WaterMarkInput.h"

#include <cstring>
#include <utility>

extern "C" {
#include <libavutil/dict.h>
}

namespace {

// Deeper descriptions are refused: each level costs stack in the nested parse.
constexpr int kMaxNesting = 32;

struct LentOptions {
    FnInputParams params;
    ff::Dictionary ownFormatOpts; // the engine's copy once it added options
    LentOptions() { std::memset(&params, 0, sizeof(params)); }
};

thread_local LentOptions t_lent;
thread_local int t_depth = 0;

// Adding a keyword is one row here.
const std::pair<const char*, InputCreator> kInputKinds[] = {
    // clang-format off
    {"normal", &createInput<NormalInputFile>},
    {"waterm", &createInput<WaterMarkInput>},
    {"loop", &createInput<LoopMediaInput>},
    {"merge", &createInput<MergeMediaInput>},
    {"mix", &createInput<ParallelInput>},
    {"pad", &createInput<PaddedInput>},
    {"3do", &createInput<Gen3DInput>},
    {"3di", &createInput<Split3DInput>},
    {"sub2v", &createInput<Sub2VInput>},
    // clang-format on
};

// The inputs open what their descriptions name through the table, which they cannot see.
// Nothing is built here: the table still comes on first use.
class RegistryOpener final : public NestedInputOpener {
public:
    MediaInputBase* openDescription(const std::string& text) override {
        return parseInputDescription(text);
    }
    FnInputParams* lentOptions() override { return MediaInputRegistry::instance().lentOptions(); }
    void setLentFormatOption(const char* key, const char* value) override {
        MediaInputRegistry::instance().setLentFormatOption(key, value);
    }
};

RegistryOpener g_registryOpener;

const struct OpenerInstaller {
    OpenerInstaller() { installNestedInputOpener(&g_registryOpener); }
} kOpenerInstaller;

} // namespace

MediaInputRegistry::MediaInputRegistry() {
    for (const auto& kind : kInputKinds)
        kinds_.emplace(kind.first, kind.second);
}

MediaInputRegistry& MediaInputRegistry::instance() {
    // Built on first use and kept: a parse on another thread may be reading it.
    static MediaInputRegistry* registry = new MediaInputRegistry();
    return *registry;
}

InputCreator MediaInputRegistry::creator(const std::string& keyword) const {
    auto it = kinds_.find(keyword);
    return it == kinds_.end() ? nullptr : it->second;
}

FnInputParams* MediaInputRegistry::lentOptions() {
    return &t_lent.params;
}

void MediaInputRegistry::lendOptions(const FnInputParams* options) {
    clearLentOptions();
    if (options)
        std::memcpy(&t_lent.params, options, sizeof(FnInputParams));
}

void MediaInputRegistry::clearLentOptions() {
    t_lent.ownFormatOpts.reset();
    std::memset(&t_lent.params, 0, sizeof(FnInputParams));
}

void MediaInputRegistry::setLentFormatOption(const char* key, const char* value) {
    if (!t_lent.ownFormatOpts.get() && t_lent.params.formatOpts)
        av_dict_copy(t_lent.ownFormatOpts.out(), t_lent.params.formatOpts, 0);
    av_dict_set(t_lent.ownFormatOpts.out(), key, value, 0);
    t_lent.params.formatOpts = t_lent.ownFormatOpts.get();
}

MediaInputBase* parseInputDescription(const std::string& text) {
    std::string keyword = "normal";
    std::string params;
    size_t eq = text.find('=');
    if (eq == std::string::npos) {
        params = "fn:" + text;
    } else {
        keyword = text.substr(0, eq);
        params = text.substr(eq + 1);
    }
    InputCreator create = MediaInputRegistry::instance().creator(keyword);
    if (!create)
        return nullptr;
    if (t_depth >= kMaxNesting) {
        miLog(mitag::kBase, MI_LOG_ERROR, "Input description nested deeper than %d levels",
              kMaxNesting);
        return nullptr;
    }
    struct DepthGuard {
        DepthGuard() { ++t_depth; }
        ~DepthGuard() { --t_depth; }
    } guard;
    return create(params);
}
