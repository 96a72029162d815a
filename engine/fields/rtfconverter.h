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
        if (!known(block->attsnumber, block->text, block->length, block->is8bit != 0,
                   block->unicodefont != 0))
            first(block);
    }
    // The usual run: text in the attributes the reader numbered n, met before (answers whether
    // they were).
    bool known(uint32_t n, const void *text, uint32_t length, bool is8bit, bool unicodefont = false)
    {
        if (n >= count || numbers[n] == UINT32_MAX)
            return false;
        builder.setattsindex(numbers[n]);
        if (is8bit)
            builder.append(static_cast<const char *>(text), length, false);
        else
            builder.appendunicode(static_cast<const uint16_t *>(text), length, unicodefont);
        return true;
    }
    void paragraph() { KXParagraphBuilder::converter(&builder, nullptr); }

  private:
    // Text in attributes not met before.
    __attribute__((noinline)) void first(const KXTextBlock *block)
    {
        KXParagraphBuilder::converter(&builder, block);
        const uint32_t n = block->attsnumber;
        if (n != 0) {
            if (n >= numbers.size())
                numbers.resize(size_t(n) + 1, UINT32_MAX);
            numbers[n] = builder.getattsindex();
            count = uint32_t(numbers.size());
        }
    }
    std::vector<uint32_t> numbers; // the builder's number of each reader's number (UINT32_MAX: none)
    uint32_t count = 0;            // numbers' size
};
