// The lookups of the table of object kinds (kinds.h) over the rows the wiring hands down.
#include "kinds.h"

#include "control.h"
#include "kindhooks.h"
#include "kindtemplate.h"
#include "proptable.h"

// Answers questions about object kinds by scanning one shared table of rows, first match first.
// Until the wiring sets the table its count is 0, so each search finds nothing. The record helpers
// and the template maker build on these searches and turn a missing row into null or 0.
KXKindTable KXkindtable = {nullptr, 0};
// The kinds' hooks, which the wiring fills beside the rows.
KXKindHooks KXkindhooks;

namespace
{

template <class Match> const KXKind *findkind(Match match)
{
    for (const KXKind &kind : KXkindtable)
        if (match(kind))
            return &kind;
    return nullptr;
}

} // namespace

void *KXK_newtemplate(Chunk_term type)
{
    const KXKind *kind = KXK_kind(type);
    // A late kind gets null before TEMPLATES_ALL; KXTemplate::get then stores null and asks again
    // at its next use.
    if (kind == nullptr || kind->newtemplate == nullptr ||
        (kind->latetemplate && KXtemplatesondemand != TEMPLATES_ALL))
        return nullptr;
    return kind->newtemplate();
}

const KXKind *KXK_kind(Chunk_term type)
{
    return findkind([type](const KXKind &k) { return k.type == type; });
}

const KXKind *KXK_kindoftag(uint8_t tag)
{
    // Tag 0 marks rows without a record, so searching for it would return an unrelated kind.
    return tag == 0 ? nullptr : findkind([tag](const KXKind &k) { return k.tag == tag; });
}

const KXKind *KXK_kindoftool(Tool tool)
{
    return tool == T_UNDEFINED ? nullptr : findkind([tool](const KXKind &k) { return k.tool == tool; });
}

const KXKind *KXK_kindoftemplateref(uint16_t descriptor)
{
    return descriptor == 0 ? nullptr
                           : findkind([descriptor](const KXKind &k) { return k.templateref == descriptor; });
}

const KXKind *KXK_kindofreset(uint16_t word)
{
    return word == 0 ? nullptr : findkind([word](const KXKind &k) { return k.templatereset == word; });
}

uint8_t KXR_controltag(Chunk_term type)
{
    const KXKind *kind = KXK_kind(type);
    // Requires a maker too, so that KXR_newcontrol can rebuild whatever is saved under this tag.
    return kind != nullptr && kind->control && kind->make != nullptr ? kind->tag : 0;
}

KXControl *KXR_newcontrol(uint8_t tag)
{
    const KXKind *kind = KXK_kindoftag(tag);
    if (kind == nullptr || !kind->control || kind->make == nullptr)
        return nullptr;
    // The cast relies on rows flagged as control making KXControl objects.
    return static_cast<KXControl *>(kind->make());
}

const char *const *KXP_propertynames(Chunk_term kind, size_t &count)
{
    const KXKind *row = KXK_kind(kind);
    count = row != nullptr ? row->npropertynames : 0;
    return row != nullptr ? row->propertynames : nullptr;
}
