// The card's lookup of its controls by ordinal, id, or name or number, in a scope (the card's own
// controls, its backgrounds', or all), with HyperCard addressing's default scopes.
#include "card.h"
#include "control.h"
#include "group.h"
#include "numconv.h"
#include "objptr.h"
#include "scriptcontext.h"
#include "stack.h"

// Finds one control of a card from a position word, an id, a name or a number. After hcscope
// settles the scope, getchild either finds the control directly by id or name, or reduces the
// request to a zero-based number and walks the ring with findnum. In these walks qualifies screens
// the card's direct entries by scope before they are asked for a match.
bool KXCard::qualifies(KXControl *control, Chunk_term kind, Chunk_term scope)
{
    if (scope == CT_UNDEFINED)
        return true;
    // With kind CT_FIELD and background scope, a field directly on the card fails here, while a
    // background group passes and is asked for its fields.
    if (control->gettype() != CT_GROUP)
        return scope != CT_BACKGROUND;
    // Background groups in background scope, card-only groups in card scope.
    return kind == CT_GROUP || static_cast<KXGroup *>(control)->isbackground() == (scope == CT_BACKGROUND);
}

Chunk_term KXCard::hcscope(Chunk_term kind, Chunk_term scope)
{
    if (scope != CT_UNDEFINED || kind == CT_LAYER || kind == CT_MENU)
        return scope;
    KXStack *stack = getstack();
    if (stack == nullptr || !stack->hcaddress())
        return scope;
    // An unscoped field is looked for in the backgrounds, an unscoped button on the card.
    return kind == CT_FIELD ? CT_BACKGROUND : CT_CARD;
}

KXControl *KXCard::findidin(KXObjptr *ring, Chunk_term kind, Chunk_term scope, uint32_t id)
{
    for (KXObjptr *p : KXRing(ring)) {
        KXControl *c = p->getref();
        KXControl *found;
        if (c != nullptr && qualifies(c, kind, scope) && (found = c->findid(kind, id, true)) != nullptr)
            return found;
    }
    return nullptr;
}

KXControl *KXCard::getchild(Chunk_term position, const KXString &expression, Chunk_term kind,
                            Chunk_term scope)
{
    if (kind <= CT_CARD || objptrs == nullptr)
        return nullptr;
    if (opened == 0)
        tidy();
    if (objptrs == nullptr)
        return nullptr;
    scope = hcscope(kind, scope);

    KXControl *found = nullptr;
    uint32_t number = 0;
    // Cleared when the control is sought directly or no valid position exists, which skips the
    // numbered walk below.
    bool numbered = true;
    switch (position) {
    case CT_LAST:
    case CT_MIDDLE:
    case CT_ANY: {
        uint32_t n = 0;
        count(kind, scope, nullptr, n, false);
        if (n == 0) {
            numbered = false;
            break;
        }
        // Of 5 matches last is 4 and middle 2; of 4 matches middle is also 2.
        number = position == CT_LAST ? n - 1u : position == CT_MIDDLE ? n / 2u : uint32_t(KXU_any(n));
        break;
    }
    case CT_ID: {
        numbered = false;
        uint32_t id;
        if (!KXU_stoui4(expression, id))
            break;
        found = findidin(objptrs, kind, scope, id);
        // While a background of this card is edited, its controls lie on the temporary card that
        // carries this card's id.
        KXStack *stack = getstack();
        KXCard *temp = stack != nullptr && stack->isediting() ? stack->getcurcard() : nullptr;
        if (found == nullptr && temp != nullptr && temp != this && temp->getid() == obj_id)
            found = findidin(temp->objptrs, kind, scope, id);
        break;
    }
    case CT_EXPRESSION: {
        uint32_t n;
        // A numeric expression is taken as a number, not a name: 3 becomes index 2. For 0 the
        // subtraction wraps, but numbered is already false.
        if (KXU_stoui4(expression, n)) {
            if (n == 0)
                numbered = false;
            number = n - 1;
            break;
        }
        numbered = false;
        for (KXObjptr *p : KXRing(objptrs)) {
            KXControl *c = p->getref();
            if (c != nullptr && qualifies(c, kind, scope) &&
                (found = c->findname(kind, expression)) != nullptr)
                break;
        }
        break;
    }
    default:
        if (position >= CT_FIRST && position <= CT_TENTH)
            number = uint32_t(position - CT_FIRST);
        else
            numbered = false;
        break;
    }

    // The limit is tested before narrowing, since 65536 would turn into 0 and pick the first
    // control.
    if (numbered && number <= UINT16_MAX) {
        uint16_t n = uint16_t(number);
        for (KXObjptr *p : KXRing(objptrs)) {
            KXControl *c = p->getref();
            if (c != nullptr && qualifies(c, kind, scope) && (found = c->findnum(kind, n)) != nullptr)
                break;
        }
    }
    // Pairs with the tidy above, so the cases break out of the switch rather than return.
    if (opened == 0)
        clear();
    return found;
}
