// The RTF reader's converter into a field's paragraph builder, which the reader calls directly:
// the builder's own converter, except that a block whose attributes the reader numbered before
// takes the builder's number of them at once.
#pragma once

#include "fieldconvert.h"
#include "rtfreader.h"

#include <cstdint>
#include <vector>

struct KXRtfConverter {
    explicit KXRtfConverter(KXField *field) : builder(field) {}

    KXParagraphBuilder builder;

    // A run of text (never empty).
    void text(const KXTextBlock *block)
    {
        const uint32_t n = block->attsnumber;
        if (n < count && known[n] != UINT32_MAX) {
            // The usual block: text in attributes met before.
            builder.setattsindex(known[n]);
            if (block->is8bit)
                builder.append(static_cast<const char *>(block->text), block->length, false);
            else
                builder.appendunicode(static_cast<const uint16_t *>(block->text), block->length,
                                      block->unicodefont != 0);
            return;
        }
        first(block);
    }
    void paragraph() { KXParagraphBuilder::converter(&builder, nullptr); }

  private:
    // Text in attributes not met before.
    __attribute__((noinline)) void first(const KXTextBlock *block)
    {
        KXParagraphBuilder::converter(&builder, block);
        const uint32_t n = block->attsnumber;
        if (n != 0) {
            if (n >= known.size())
                known.resize(size_t(n) + 1, UINT32_MAX);
            known[n] = builder.getattsindex();
            count = uint32_t(known.size());
        }
    }
    std::vector<uint32_t> known; // the builder's number of each reader's number (UINT32_MAX: none)
    uint32_t count = 0;          // known's size
};
