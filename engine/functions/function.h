// KXFunction: the base of every built-in function node, and the shared bases of the function
// families that differ only by a constant the function factory sets.
#pragma once

#include "expression.h"
#include "kxstring.h"
#include "literal.h" // KXtruemcstring, KXfalsemcstring, KXnullmcstring

class KXChunk;

class KXFunction : public KXExpression
{
  public:
    KXFunction() = default;

    // The parse of every function without arguments: "the F" (with the "the" flag) or "F()";
    // anything else is parse error 141.
    Parse_stat parse(KXScriptPoint &sp, bool the) override;

    // Parses the optional object operand of a function: "of" reference, "(reference)", and,
    // when the operand is not required, "()" or nothing after "the". A new reference is stored
    // in target (left empty without an operand or on failure). Errors 124, 125, 142.
    Parse_stat parsetarget(KXScriptPoint &sp, bool the, bool required, KXChunk *&target);
};

// offset, lineOffset, itemOffset, wordOffset: part, whole and optional skip, and the chunk kind.
class KXChunkOffset : public KXFunction
{
  public:
    explicit KXChunkOffset(int chunkkind) : delimiter(chunkkind) {}
    ~KXChunkOffset() override;
    // offset(part, whole [, skip]) and the same for the other kinds; defined with the offset
    // functions.
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  protected:
    KXExpression *part = nullptr;   // owned
    KXExpression *whole = nullptr;  // owned
    KXExpression *offset = nullptr; // owned: the number of bytes or chunks to skip
    const int delimiter;            // Chunk_term: 65 chars, 61 lines, 62 items, 63 words
};

// matchText (chunk flag false) and matchChunk (true): an argument list, freed with the node.
class KXMatch : public KXFunction
{
  public:
    explicit KXMatch(bool chunkform) : chunk(chunkform) {}
    ~KXMatch() override;

  protected:
    KXParameter *params = nullptr; // owned chain
    const bool chunk;
};
