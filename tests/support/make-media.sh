#!/bin/sh
# Generates the media files that the suites and benchmarks share into the folder given.
# Each file is written under a temporary name and moved into place, so a run that was
# cut off never leaves a half file behind; files already there are kept.
set -eu
out=${1:?usage: make-media.sh DIR}
mkdir -p "$out"
cd "$out"

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

gen() {
    name=$1; shift
    [ -s "$name" ] && return 0
    tmp="tmp.$$.$name"
    ff "$@" "$tmp"
    mv -f "$tmp" "$name"
}

gen h264_aac.mp4 \
    -f lavfi -i testsrc2=size=320x240:rate=25:duration=3 \
    -f lavfi -i sine=frequency=440:sample_rate=44100:duration=3 \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25 \
    -c:a aac -b:a 96k -ac 2 -shortest -f mp4

if [ ! -s subs.srt ]; then
    cat > subs.srt.tmp <<'SRT'
1
00:00:00,500 --> 00:00:01,500
First line

2
00:00:01,800 --> 00:00:02,600
Second line
SRT
    mv -f subs.srt.tmp subs.srt
fi

gen two_audio_srt.mkv \
    -f lavfi -i testsrc2=size=320x240:rate=25:duration=3 \
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=3 \
    -f lavfi -i sine=frequency=880:sample_rate=44100:duration=3 \
    -i subs.srt \
    -map 0:v -map 1:a -map 2:a -map 3:s \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25 \
    -c:a aac -b:a 96k -ac:a:0 2 -ac:a:1 1 -c:s srt \
    -metadata:s:a:0 language=eng -metadata:s:a:1 language=deu -metadata:s:s:0 language=eng \
    -f matroska

gen audio.wav \
    -f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 \
    -ac 2 -c:a pcm_s16le -f wav

gen rgba.png \
    -f lavfi -i "color=c=0xFF000080:size=64x48,format=rgba" -frames:v 1 -f image2 -c:v png

# Clips of the composite-input cases: another size, rate and layout; audio that outlasts
# the video; a file with video, audio and a text subtitle track.
gen b640_mono.mp4 \
    -f lavfi -i testsrc2=size=640x360:rate=30:duration=2 \
    -f lavfi -i sine=frequency=660:sample_rate=48000:duration=2 \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 30 \
    -c:a aac -b:a 64k -ac 1 -shortest -f mp4

gen video2s_audio4s.mp4 \
    -f lavfi -i testsrc2=size=320x240:rate=25:duration=2 \
    -f lavfi -i sine=frequency=440:sample_rate=44100:duration=4 \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25 \
    -c:a aac -b:a 96k -ac 2 -f mp4

gen video_srt.mkv \
    -f lavfi -i testsrc2=size=320x240:rate=25:duration=3 \
    -f lavfi -i sine=frequency=440:sample_rate=44100:duration=3 \
    -i subs.srt \
    -map 0:v -map 1:a -map 2:s \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25 \
    -c:a aac -b:a 96k -ac 2 -c:s srt -f matroska
gen opaque.png \
    -f lavfi -i "color=c=white:size=32x16,format=rgb24" -frames:v 1 -f image2 -c:v png

gen bench_1080p.mp4 \
    -f lavfi -i testsrc2=size=1920x1080:rate=25:duration=10 \
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=10 \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 50 \
    -c:a aac -b:a 128k -ac 2 -shortest -f mp4

# Key frames 4 s apart, for seeks that must decode far forward to their target.
gen long_gop.mp4 \
    -f lavfi -i testsrc2=size=320x240:rate=25:duration=8 \
    -f lavfi -i sine=frequency=440:sample_rate=44100:duration=8 \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 100 -keyint_min 100 -sc_threshold 0 \
    -c:a aac -b:a 96k -ac 2 -shortest -f mp4

# A 3840x2160 30 fps clip for the benchmark of previews of large pictures.
gen bench_4k.mp4 \
    -f lavfi -i testsrc2=size=3840x2160:rate=30:duration=5 \
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=5 \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 60 \
    -c:a aac -b:a 128k -ac 2 -shortest -f mp4

# A file with an attachment stream (the subtitle text) whose name tag tries to climb out.
gen attach.mkv \
    -f lavfi -i testsrc2=size=64x48:rate=5:duration=1 \
    -attach subs.srt -metadata:s:t mimetype=text/plain -metadata:s:t filename=../evil.srt \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -f matroska
# File information and thumbnails: chapters and several streams, programs, cover art,
# clips whose first ten frames have one colour and the rest another (an H.264 clip with
# only its first picture intra, a huffyuv clip whose frames carry no picture type), and
# that huffyuv clip cut off inside its first picture, and a clip that changes colour at 3 s.
if [ ! -s chapters.ffmeta ]; then
    printf ';FFMETADATA1\ntitle=Info sample\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=One\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=3000\ntitle=Two\n' > chapters.ffmeta.tmp
    mv -f chapters.ffmeta.tmp chapters.ffmeta
fi
gen info_rich.mkv \
    -f lavfi -i testsrc2=size=320x240:rate=25:duration=3 \
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=3 \
    -f lavfi -i sine=frequency=880:sample_rate=44100:duration=3 \
    -i subs.srt -i chapters.ffmeta \
    -map 0:v -map 1:a -map 2:a -map 3:s -map_metadata 4 -map_chapters 4 \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25 \
    -c:a aac -b:a 96k -ac:a:0 2 -ac:a:1 1 -c:s srt -f matroska
gen info_programs.ts \
    -f lavfi -i testsrc2=size=320x240:rate=25:duration=2 \
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=2 \
    -f lavfi -i testsrc2=size=160x120:rate=25:duration=2 \
    -map 0:v -map 1:a -map 2:v -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a mp2 \
    -program title=One:st=0:st=1 -program title=Two:st=2 -f mpegts
gen cover.png -f lavfi -i "color=c=0x20C040:size=32x32" -frames:v 1 -f image2 -c:v png
gen info_cover.m4a \
    -f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 -i cover.png \
    -map 0:a -map 1:v -c:a aac -b:a 64k -c:v copy -disposition:v:0 attached_pic -f mp4
two_colours="color=c=0x3366CC:size=200x100:rate=25:duration=0.4[a];color=c=0xCC6633:size=200x100:rate=25:duration=1.6[b];[a][b]concat=n=2:v=1:a=0"
gen thumb_intra.mp4 -f lavfi -i "$two_colours" \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 250 -f mp4
gen thumb_noi.avi -f lavfi -i "$two_colours" -c:v huffyuv -pix_fmt yuv422p -f avi
if [ ! -s thumb_cut.avi ]; then
    head -c 8000 thumb_noi.avi > "tmp.$$.thumb_cut.avi"
    mv -f "tmp.$$.thumb_cut.avi" thumb_cut.avi
fi
gen info_late.mp4 -f lavfi \
    -i "color=c=0x3366CC:size=200x100:rate=25:duration=3[a];color=c=0xCC6633:size=200x100:rate=25:duration=2[b];[a][b]concat=n=2:v=1:a=0" \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25 -f mp4

# Sound and pictures for twelve seconds, for a preview whose clocks are watched.
gen av_12s.mp4 \
    -f lavfi -i testsrc2=size=320x240:rate=25:duration=12 \
    -f lavfi -i sine=frequency=440:sample_rate=44100:duration=12 \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25 \
    -c:a aac -b:a 96k -ac 2 -shortest -f mp4

# A file with an attachment stream (the subtitle text) whose name tag tries to climb out.
gen attach.mkv \
    -f lavfi -i testsrc2=size=64x48:rate=5:duration=1 \
    -attach subs.srt -metadata:s:t mimetype=text/plain -metadata:s:t filename=../evil.srt \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -f matroska

# Previews whose seeks, pauses and clocks are checked against every picture: 8 fps with
# 5.1 sound, 25 and 30 fps with sound, 25 fps without; 8-bit sound stored in 1 s chunks;
# sound that ends long before the video (a program stream, as on a DVD); sound that starts
# a second after the video.
gen land_8fps_51.mkv \
    -f lavfi -i testsrc2=size=160x120:rate=8:duration=6 \
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=6 \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 16 \
    -c:a aac -b:a 128k -ac 6 -shortest -f matroska
gen land_25fps.mp4 \
    -f lavfi -i testsrc2=size=160x120:rate=25:duration=8 \
    -f lavfi -i sine=frequency=440:sample_rate=44100:duration=8 \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 50 \
    -c:a aac -b:a 96k -ac 2 -shortest -f mp4
gen land_30fps.mp4 \
    -f lavfi -i testsrc2=size=160x120:rate=30:duration=4 \
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=4 \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 30 \
    -c:a aac -b:a 96k -ac 2 -shortest -f mp4
gen land_25fps_silent.mp4 \
    -f lavfi -i testsrc2=size=160x120:rate=25:duration=4 \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25 -f mp4
gen land_chunked.avi \
    -f lavfi -i testsrc2=size=160x120:rate=15:duration=5 \
    -f lavfi -i sine=sample_rate=11025:duration=5 \
    -c:v mjpeg -af asetnsamples=n=11025 -c:a pcm_u8 -ac 1 -f avi
gen land_short_sound.vob \
    -f lavfi -i testsrc2=size=160x120:rate=25:duration=3 \
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=0.3 \
    -c:v mpeg2video -g 12 -c:a mp2 -f vob
gen land_late_sound.mkv \
    -f lavfi -i testsrc2=size=160x120:rate=25:duration=4 \
    -itsoffset 1 -f lavfi -i sine=frequency=440:sample_rate=44100:duration=3 \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25 \
    -c:a aac -b:a 96k -ac 2 -f matroska

# Composite timelines: clips that differ where real files differ. Two seconds each unless
# said: 25 fps with 44.1 kHz stereo; MJPEG at 30 fps with 48 kHz mono PCM; 8 fps with
# Pictures labelled BT.709: the widget must read them with that matrix.
gen colours_bt709.mp4 \
    -f lavfi -i testsrc2=size=320x240:rate=25:duration=1 \
    -vf scale=out_color_matrix=bt709:out_range=tv -c:v libx264 -preset ultrafast \
    -pix_fmt yuv420p -colorspace bt709 -color_primaries bt709 -color_trc bt709 -f mp4
# B-frames and a key frame every 3.75 s, 48 kHz 5.1, for thirteen seconds (trims); open-GOP
# MPEG-2 at 29.97 fps with 11,025 Hz mono in a transport stream (its times start late);
# MPEG-2 with MPEG audio in a program stream.
gen tl_a25.mp4 \
    -f lavfi -i testsrc2=size=320x240:rate=25:duration=2 \
    -f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25 \
    -c:a aac -b:a 96k -ac 2 -shortest -f mp4
gen tl_b30.mkv \
    -f lavfi -i testsrc2=size=320x240:rate=30:duration=2 \
    -f lavfi -i sine=frequency=660:sample_rate=48000:duration=2 \
    -c:v mjpeg -pix_fmt yuvj420p -q:v 8 -c:a pcm_s16le -ac 1 -f matroska
gen tl_c8_51.mp4 \
    -f lavfi -i testsrc2=size=160x120:rate=8:duration=13 \
    -f lavfi -i sine=frequency=330:sample_rate=48000:duration=13 \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 30 -bf 2 \
    -c:a aac -b:a 128k -ac 6 -channel_layout 5.1 -shortest -f mp4
gen tl_late.ts \
    -f lavfi -i testsrc2=size=320x240:rate=30000/1001:duration=2 \
    -f lavfi -i sine=frequency=550:sample_rate=11025:duration=2 \
    -c:v mpeg2video -g 12 -bf 2 -q:v 4 -c:a aac -b:a 32k -ac 1 -f mpegts
gen tl_dvd.mpg \
    -f lavfi -i testsrc2=size=352x288:rate=25:duration=2 \
    -f lavfi -i sine=frequency=770:sample_rate=48000:duration=2 \
    -c:v mpeg2video -g 12 -bf 2 -q:v 4 -c:a mp2 -b:a 128k -ac 2 -f vob
# Matroska whose pictures start 0.4 s after its sound (AC-3): a seek to its start lands on
# the first video key frame.
gen tl_latev.mkv \
    -itsoffset 0.4 -f lavfi -i testsrc2=size=160x120:rate=25:duration=2 \
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=2.4 \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25 -c:a ac3 -ac 2 -f matroska
