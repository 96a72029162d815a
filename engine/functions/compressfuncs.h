// compress and decompress (the gzip format), arrayEncode and arrayDecode (the binary array
// encoding), and keys and extents, which describe an array.
#pragma once

#include "function.h"

#include <cstdint>

// The ten header bytes that compress writes; decompress tests the first three.
extern const uint8_t gzip_header[10];

// One argument expression, shared by the functions of this family.
class KXOneArgFunction : public KXFunction
{
  public:
    ~KXOneArgFunction() override;

  protected:
    // get1param; on failure the function's own parse error.
    Parse_stat parsearg(KXScriptPoint &sp, bool the, uint16_t code);
    KXExpression *source = nullptr; // owned
};

// compress(data): data in the gzip format.
class KXCompress : public KXOneArgFunction
{
  public:
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;
};

// decompress(data): the bytes of gzip data.
class KXDecompress : public KXOneArgFunction
{
  public:
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;
};

// arrayEncode(array): the array's binary encoding.
class KXArrayEncode : public KXOneArgFunction
{
  public:
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;
};

// arrayDecode(data): the array an encoding holds.
class KXArrayDecode : public KXOneArgFunction
{
  public:
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;
};

// extents(array): "min,max" of the integer keys of each dimension, a line each.
class KXExtents : public KXOneArgFunction
{
  public:
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;
};

// keys(array): the keys, a line each; keys(the clipboardData) and keys(the dragData): the kinds
// of data the transfer offers.
class KXKeys : public KXOneArgFunction
{
  public:
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    int32_t which = 0; // the Properties number of clipboardData or dragData, else 0
};
