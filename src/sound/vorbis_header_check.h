// The reference check of an Ogg Vorbis file's three header packets, made before the stream's
// decoder (stb_vorbis) sets itself up from them. That decoder takes lengths and counts from
// the headers as they stand (a comment length of four gigabytes is allocated and filled) and
// leaves memory behind when a setup fails half-way; libvorbis checks each of them against
// the packet that holds it.
#pragma once

#include "sound/sound_file_reader.h"

namespace quib {

// True when the pages from the reader's position are whole pages of one logical stream that
// start with identification, comment and setup headers which libvorbis accepts. The reader
// is put back where it was.
bool VorbisHeadersValid(SoundFileReader& file);

}  // namespace quib
