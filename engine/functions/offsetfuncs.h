// The chunk offset functions: offset (characters), lineOffset, itemOffset and wordOffset. The
// shared work is KXChunkOffset's (function.h); each class fixes the chunk kind.
#pragma once

#include "function.h"

class KXOffset : public KXChunkOffset
{
  public:
    KXOffset() : KXChunkOffset(65) {}
};

class KXLineOffset : public KXChunkOffset
{
  public:
    KXLineOffset() : KXChunkOffset(61) {}
};

class KXItemOffset : public KXChunkOffset
{
  public:
    KXItemOffset() : KXChunkOffset(62) {}
};

class KXWordOffset : public KXChunkOffset
{
  public:
    KXWordOffset() : KXChunkOffset(63) {}
};
