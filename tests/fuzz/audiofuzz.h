// The sound-file readers as the fuzz targets drive them: the input, behind the magic bytes of
// one format, is imported as a sound; a clip that imports is converted for playing every way
// and written as a WAV file, so that every length and width the header claims is used.
#pragma once

#include "audioclip.h"
#include "audioout.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace kxfuzz
{

inline void importsound(std::string bytes)
{
    KXAudioClip clip;
    if (!clip.importbytes("fuzz", std::move(bytes)))
        return;
    KXAudioClip wide(clip);
    wide.convert_mulawtolin16();
    KXAudioClip eight(clip);
    eight.convert_mulawtoulin8();
    KXAudioClip sixteen(clip);
    sixteen.convert_slin8toslin16();
    clip.convert_ulintoslin();
    clip.convert_slintoulin();
    (void)KXAO_wavbytes(reinterpret_cast<const uint8_t *>(clip.data.data()), clip.data.size(), clip.channels,
                        clip.samplerate, clip.samplebytes);
}

} // namespace kxfuzz
