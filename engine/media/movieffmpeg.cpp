// The FFmpeg movie engine (built when the FFmpeg libraries are found).
#include "movieengine.h"

#ifndef KX_HAVE_FFMPEG

std::unique_ptr<KXMovieEngine> KXME_ffmpeg()
{
    return nullptr;
}

#endif
