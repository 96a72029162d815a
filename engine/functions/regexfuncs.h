// Regular expressions: the engine's wrapper over PCRE2's POSIX-style interface (KXR_), the
// process-wide cache of compiled patterns, and the functions matchText, matchChunk and
// replaceText.
#pragma once

#include "function.h"

#include <cstdint>

// A compiled pattern: PCRE's POSIX regex record followed by the match slots of its last
// execution (slot 0 the whole match, 1 to 49 the groups; start -1 for a group that did not take
// part). Opaque outside the wrapper.
struct KXRegex;

// The number of match slots of a compiled pattern.
constexpr int KXR_NSLOTS = 50;

// Compiles a NUL-terminated pattern with PCRE's syntax and no flags (case-sensitive). Null on
// failure, with PCRE's message in the error text.
KXRegex *KXR_compile(const char *pattern);
// Matches the pattern against exactly length bytes of subject (no terminator needed), filling
// the match slots. True on a match; false on no match, or on an execution error (its message
// then in the error text).
bool KXR_exec(KXRegex *re, const char *subject, uint32_t length);
// The byte offsets of match slot i (0 to 49) after the last execution; -1, -1 when the group
// did not take part.
void KXR_slot(const KXRegex *re, int i, int32_t &start, int32_t &end);
// Frees a compiled pattern; nothing for null.
void KXR_free(KXRegex *re);
// The last message of a failed compile or execution (empty until one fails; a success does
// not clear it).
const char *KXR_geterror();

// The compiled pattern for a text through the cache of the 20 most recently compiled texts:
// null when the text does not compile (the error text then holds PCRE's message). The text is
// used up to its first NUL byte. The cache owns what it returns.
KXRegex *KXR_lookup(const KXString &pattern);
// The cache entry (0 the newest) that holds the text, compiled or not; -1 when none does.
int KXR_cached(const KXString &pattern);

// matchText(text, pattern [, var ...]): true when the text matches; the variables receive the
// groups' texts.
class KXMatchText : public KXMatch
{
  public:
    KXMatchText() : KXMatch(false) {}
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;
};

// matchChunk(text, pattern [, startVar, endVar ...]): the same match; each pair of containers
// receives the positions of a group's first and last characters.
class KXMatchChunk : public KXMatch
{
  public:
    KXMatchChunk() : KXMatch(true) {}
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;
};

// replaceText(text, pattern, replacement): every match of the pattern replaced by the
// replacement, inserted literally.
class KXReplaceText : public KXFunction
{
  public:
    KXReplaceText() = default;
    ~KXReplaceText() override;
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    KXExpression *source = nullptr;      // owned: the text
    KXExpression *pattern = nullptr;     // owned
    KXExpression *replacement = nullptr; // owned
};
