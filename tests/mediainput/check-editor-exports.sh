#!/bin/sh
# Checks that libMpMediaInput.so exports every editor and picture helper function.
set -eu
lib=${1:?usage: check-editor-exports.sh libMpMediaInput.so}
syms=$(nm -D -C --defined-only "$lib")
fail=0
for name in avEditor_createEditor avEditor_createAudioEditor avEditor_closeEditor \
    avEditor_chooseInputID avEditor_pushFrames avEditor_hasOutput avEditor_getOutput \
    avEditor_discardAll avEditor_changeStreamProp avEditor_getStreamProp \
    avEditor_getStreamPadding avUtil_parseCropAndZoom avUtil_renderSubRect
do
    if ! printf '%s\n' "$syms" | grep -q -- " T $name("; then
        echo "not exported: $name"
        fail=1
    fi
done
for internal in 'StreamEditor::' 'Stereo3DConverter::' 'cropZoomGeometry' 'blendSubRect' \
    'editConfFromAV'
do
    if printf '%s\n' "$syms" | grep -qF -- "$internal"; then
        echo "exported but internal: $internal"
        fail=1
    fi
done
[ "$fail" -eq 0 ] && echo "editor exports ok"
exit "$fail"
