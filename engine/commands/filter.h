// The filter command: keeps (with) or removes (without) the lines of a container that match a
// wildcard pattern.
#pragma once

#include "statement.h"

#include <cstddef>

class KXChunk;
class KXExpression;

// filter <container> [with | without] <pattern>
class KXFilter : public KXStatement
{
  public:
    KXFilter() = default;
    ~KXFilter() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXChunk *container = nullptr;    // owned
    KXExpression *pattern = nullptr; // owned
    bool without = false;            // keep the lines that do not match
};

// Whether a line of n bytes matches a wildcard pattern (NUL-terminated): "*" any run, "?" any
// byte, "[set]" and "[!set]" one byte in or not in the set (members and ranges "a-b" compared as
// exact bytes), every other byte itself, through the lower-casing table unless casesensitive.
bool KXfiltermatch(const char *pattern, const char *line, size_t n, bool casesensitive);
