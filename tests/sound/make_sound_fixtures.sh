#!/usr/bin/env bash
# Writes the sound fixtures of the engine's tests into a folder, with sox (Debian package
# sox). Usage: make_sound_fixtures.sh OUTPUT_DIR
#
#   tone8_mono.wav tone16_mono.wav tone8_stereo.wav tone16_stereo.wav
#       0.1 s of a 500 Hz sine at half scale, 22050 Hz, canonical 44-byte headers
#   list_chunk.wav      tone16_mono.wav with a LIST chunk between "fmt " and "data"
#   tone_mono.ogg tone_stereo.ogg tone_3ch.ogg    0.2 s of the sine, Ogg Vorbis, 44100 Hz
#   noise_below.ogg / noise_at.ogg    Ogg Vorbis noise padded with zero bytes to 71679 and
#       71680 bytes, one byte either side of the size from which Ogg sounds are streamed
#   wave_below.wav / wave_at.wav      a short 16-bit mono silence padded with zero bytes to
#       133119 and 133120 bytes, either side of the size from which WAV sounds are streamed
#   gain_tone.wav       1.0 s of the sine, 22050 Hz 16-bit mono (decoded into one buffer)
#   loop_tone.wav       1.6 s of the sine, 44100 Hz 16-bit mono: 800 whole periods, 141164
#       bytes, so it is streamed and its end joins its start without a jump
#   music_tone.ogg      3 s of the sine, 22050 Hz mono
#   music_silence.ogg   3 s of silence, 22050 Hz mono
#   music_short.ogg     0.25 s of the sine, shorter than one streaming buffer
set -euo pipefail
out=${1:?usage: make_sound_fixtures.sh OUTPUT_DIR}
mkdir -p "$out"
cd "$out"

sine() {  # sine FILE RATE CHANNELS BITS SECONDS [extra sox output options]
  local file=$1 rate=$2 channels=$3 bits=$4 seconds=$5
  shift 5
  local encoding=signed-integer
  [[ $bits == 8 ]] && encoding=unsigned-integer
  sox -R -n -r "$rate" -c "$channels" -b "$bits" -e "$encoding" "$@" "$file" \
    synth "$seconds" sine 500 vol 0.5
}

for bits in 8 16; do
  sine "tone${bits}_mono.wav" 22050 1 "$bits" 0.1
  sine "tone${bits}_stereo.wav" 22050 2 "$bits" 0.1
done

# A LIST chunk spliced in after the 36 bytes of RIFF header and format chunk.
{
  head -c 36 tone16_mono.wav
  printf 'LIST\x04\x00\x00\x00INFO'
  tail -c +37 tone16_mono.wav
} > list_chunk.wav

sox -R -n -r 44100 -c 1 tone_mono.ogg synth 0.2 sine 500 vol 0.5
sox -R -n -r 44100 -c 2 tone_stereo.ogg synth 0.2 sine 500 vol 0.5
sox -R -n -r 44100 -c 3 tone_3ch.ogg synth 0.2 sine 500 vol 0.5

sox -R -n -r 44100 -c 2 noise.ogg synth 6 whitenoise vol 0.5
size=$(stat -c %s noise.ogg)
if (( size >= 71679 )); then
  echo "make_sound_fixtures: noise.ogg is $size bytes, too long to pad" >&2
  exit 1
fi
cp noise.ogg noise_below.ogg
cp noise.ogg noise_at.ogg
rm noise.ogg
truncate -s 71679 noise_below.ogg
truncate -s 71680 noise_at.ogg

sox -R -n -r 22050 -c 1 -b 16 -e signed-integer silence.wav trim 0 1
cp silence.wav wave_below.wav
cp silence.wav wave_at.wav
rm silence.wav
truncate -s 133119 wave_below.wav
truncate -s 133120 wave_at.wav

sine gain_tone.wav 22050 1 16 1.0
sine loop_tone.wav 44100 1 16 1.6
sox -R -n -r 22050 -c 1 music_tone.ogg synth 3 sine 500 vol 0.5
sox -R -n -r 22050 -c 1 music_silence.ogg trim 0 3
sox -R -n -r 22050 -c 1 music_short.ogg synth 0.25 sine 500 vol 0.5
