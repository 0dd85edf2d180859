#!/usr/bin/env bash
# Makes the sample course's media with ffmpeg: a short video lesson (H.264 with a soft tone, in a .mov)
# and the commentary audio of the sample listening lesson (Vorbis in Ogg, a tone at each move).
# Usage: tools/server/make_sample_media.sh [OUTDIR]   (default: assets/sample)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$root/assets/sample}
mkdir -p "$out"

ffmpeg -hide_banner -loglevel error -y \
  -f lavfi -i "testsrc2=size=320x240:rate=15:duration=8" \
  -f lavfi -i "sine=frequency=440:sample_rate=22050:duration=8,volume=0.2" \
  -c:v libx264 -preset veryslow -crf 36 -pix_fmt yuv420p -c:a aac -b:a 24k -ac 1 \
  -movflags +faststart "$out/lesson.mov"

# Seven moves two seconds apart: a short rising tone at each.
tones=""
for k in 0 1 2 3 4 5 6; do
  tones+="sin(2*PI*(330+40*$k)*t)*between(t,$((2*k)),$((2*k)).4)+"
done
ffmpeg -hide_banner -loglevel error -y \
  -f lavfi -i "aevalsrc='0.3*(${tones}0)':s=22050:d=14" \
  -c:a libvorbis -q:a 0 -ac 1 "$out/lesson.ogg"
ls -l "$out"
