#include "EditorSource.h"

#include <atomic>

namespace {

// Constant-initialised, so a maker installed while another unit starts up is kept.
std::atomic<EditorSourceMaker> g_maker{nullptr};

} // namespace

void installEditorSourceMaker(EditorSourceMaker maker) {
    g_maker.store(maker);
}

std::unique_ptr<EditorSource> editorSourceOf(MediaStream* stream) {
    const EditorSourceMaker maker = g_maker.load();
    if (!stream || !maker)
        return nullptr;
    return maker(stream);
}
