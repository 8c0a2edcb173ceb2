#!/bin/sh
# Checks the dynamic symbols of libMpMediaInput.so: every member of MediaInputBase that
# hosts use is exported, internal classes are not. With libRezorez.so given as well: the
# engine binds no logging function but Log, SetLogfile and SetLogLevel.
set -eu
lib=${1:?usage: check-exports.sh libMpMediaInput.so [libRezorez.so]}
logLib=${2:-}
syms=$(nm -D -C --defined-only "$lib")
fail=0

for want in \
    'MediaInputBase::MediaInputBase()' \
    'MediaInputBase::MediaInputBase(MediaInputBase const&)' \
    'MediaInputBase::operator=(MediaInputBase const&)' \
    'MediaInputBase::~MediaInputBase()' \
    'MediaInputBase::eof()' \
    'MediaInputBase::flushStreams()' \
    'MediaInputBase::programCount()' \
    'MediaInputBase::streamCount()' \
    'MediaInputBase::streamCountInProgram(int)' \
    'MediaInputBase::streamAt(int)' \
    'MediaInputBase::streamInProgramAt(int, int)' \
    'MediaInputBase::checkStreamSpecifier(MediaStream*, char const*)' \
    'MediaInputBase::seekable()' \
    'MediaInputBase::duration()' \
    'MediaInputBase::getConvertedDuration()' \
    'MediaInputBase::setEditConf(EditConf*)' \
    'MediaInputBase::seekPoint() const' \
    'MediaInputBase::seekTo(long, int)' \
    'MediaInputBase::checkOutputStream(int)' \
    'MediaInputBase::setAppType(AVAppType)' \
    'MediaInputBase::appType()' \
    'MediaInputBase::pushPacket()' \
    'MediaInputBase::clearCurPacket()' \
    'vtable for MediaInputBase' \
    'typeinfo for MediaInputBase'
do
    if ! printf '%s\n' "$syms" | grep -qF -- " $want"; then
        echo "not exported: $want"
        fail=1
    fi
done

for internal in 'MediaStream::' 'InputParamParser::' 'miLog' 'allocInputStreamRecord'; do
    if printf '%s\n' "$syms" | grep -qF -- "$internal"; then
        echo "exported but internal: $internal"
        printf '%s\n' "$syms" | grep -F -- "$internal" | head -5
        fail=1
    fi
done

if [ -n "$logLib" ]; then
    logSyms=$(nm -D --defined-only "$logLib" | awk '{print $NF}')
    for name in $(nm -D --undefined-only "$lib" | awk '{print $NF}' | sed 's/@.*//'); do
        case "$name" in Log | SetLogfile | SetLogLevel) continue ;; esac
        if printf '%s\n' "$logSyms" | grep -qxF -- "$name"; then
            echo "binds a logging function beyond the three: $name"
            fail=1
        fi
    done
fi

[ "$fail" -eq 0 ] && echo "exports ok"
exit "$fail"
