// Reading and writing RIFF/WAVE files: PCM with 16 or 24 bits and IEEE float
// with 32 bits, mono or stereo. 32-bit floats hold every sample of these
// formats exactly, so reading and writing again gives the same file data.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/hostkit/audio.h"

namespace tarvi::host {

// Decodes a whole file held in memory. Unknown chunks are skipped; the
// WAVE_FORMAT_EXTENSIBLE header is read like the plain one. On failure it
// answers false with the reason in `error` and leaves `audio` unchanged.
bool decodeWav(std::span<const std::uint8_t> bytes, Audio& audio,
               std::string& error);

// Encodes `audio` in its `format`. PCM samples are scaled by 2^(bits-1),
// rounded and limited to the format's range; a non-finite sample becomes 0.
std::vector<std::uint8_t> encodeWav(const Audio& audio);

bool readWavFile(const std::string& path, Audio& audio, std::string& error);
bool writeWavFile(const std::string& path, const Audio& audio,
                  std::string& error);

}  // namespace tarvi::host
