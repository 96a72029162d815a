// KXField: copying and freeing the field's per-card records, and the find command's search.
#include "field.h"

#include "carddata.h"
#include "execpoint.h"
#include "paragraph.h"
#include "util.h"

#include <cctype>
#include <cstring>

KXField *KXfoundfield = nullptr;

KXField::KXField(const KXField &source) : KXControl(source)
{
    for (KXCdata *d : KXRing(source.carddata))
        (new KXCdata(*d))->appendto(carddata);
}

KXField::~KXField()
{
    if (KXfoundfield == this)
        KXfoundfield = nullptr;
    while (carddata != nullptr) {
        KXCdata *d = carddata;
        d->remove(carddata);
        delete d;
    }
}

void KXField::appenddata(KXCdata *record)
{
    record->appendto(carddata);
}

KXCdata *KXField::finddata(uint32_t cardid) const
{
    for (KXCdata *d : KXRing(carddata))
        if (d->getid() == cardid)
            return d;
    return nullptr;
}

namespace
{

// Find's word separators: white space and punctuation of the C library's classes.
bool isseparator(char c)
{
    unsigned char u = (unsigned char)c;
    return isspace(u) || ispunct(u);
}

} // namespace

void KXField::clearfound()
{
    if (KXfoundfield == this)
        KXfoundfield = nullptr;
    foundstart = 0;
    foundlen = 0;
}

bool KXField::find(KXExecPoint &ep, uint32_t cardid, Find_word mode, const KXString &text, bool record)
{
    if (carddata == nullptr || getflag(F_FIELD_DONT_SEARCH) || text.length == 0)
        return false;
    if (finddata(getflag(F_FIELD_SHARED_TEXT) ? 0 : cardid) == nullptr)
        return false;
    KXParagraph *ring = opentext(cardid);
    bool found = search(ep, ring, mode, text, record);
    closetext(cardid, ring, false);
    return found;
}

bool KXField::search(KXExecPoint &ep, KXParagraph *ring, Find_word mode, const KXString &text, bool record)
{
    uint32_t from = record && foundlen != 0 ? foundstart + foundlen : 0;
    bool casesensitive = ep.getcasesensitive();

    // Paragraph by paragraph from the one holding the start.
    uint32_t parastart = 0;
    for (KXParagraph *pgptr : KXRing(ring)) {
        uint32_t paralength = pgptr->gettextsize();
        uint32_t paraend = parastart + paralength;
        if (paraend >= from) {
            const char *para = pgptr->gettext();
            uint32_t p = from > parastart ? from - parastart : 0;
            uint32_t offset;
            while (p < paralength &&
                   KXU_offset(text, KXString(para + p, paralength - p), offset, casesensitive)) {
                p += offset;
                bool startsword = p == 0 || isseparator(para[p - 1]);
                uint32_t end = p + text.length;
                bool endsword = end >= paralength || isseparator(para[end]);
                uint32_t found = 0;
                bool accepted;
                switch (mode) {
                case FIND_NORMAL:
                    accepted = startsword;
                    if (accepted) {
                        uint32_t e = p + 1;
                        while (e < paralength && !isseparator(para[e]))
                            e++;
                        found = e - p;
                    }
                    break;
                case FIND_WHOLE:
                case FIND_WORD:
                    accepted = startsword && endsword;
                    found = text.length;
                    break;
                case FIND_CHARACTERS:
                case FIND_STRING:
                    accepted = true;
                    found = text.length;
                    break;
                default:
                    // Any other mode accepts the match without recording it.
                    return true;
                }
                if (accepted) {
                    if (record) {
                        if (KXfoundfield != nullptr && KXfoundfield != this)
                            KXfoundfield->clearfound();
                        foundstart = parastart + p;
                        foundlen = uint16_t(found > UINT16_MAX ? UINT16_MAX : found);
                        KXfoundfield = this;
                    }
                    return true;
                }
                p++;
            }
        }
        parastart = paraend + 1;
    }
    return false;
}
