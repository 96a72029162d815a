// KXCdata: the per-card data record in memory.
#include "carddata.h"

#include <cstring>

// Keeps a record's hilite and its plain string, which the record owns: copying duplicates the
// string, and replacing or destroying frees it.
KXCdata::KXCdata(uint32_t cardid) : id(cardid), text(nullptr), hilite(0) {}

KXCdata::KXCdata(const KXCdata &source) : KXDLlist(), id(source.id), text(nullptr), hilite(source.hilite)
{
    if (source.text != nullptr) {
        size_t n = strlen(source.text);
        text = new char[n + 1];
        memcpy(text, source.text, n + 1);
    }
}

KXCdata::~KXCdata()
{
    delete[] text;
}

void KXCdata::setplaintext(char *string)
{
    delete[] text;
    text = string;
    // Set even when the string is null.
    id |= CD_PLAIN_TEXT;
}
