// The scroll properties of a control that scrolls its contents (a field, a group).
#pragma once

#include "control.h"
#include "proptable.h"

// The setter of hScroll, vScroll, hScrollbar, vScrollbar and scrollbarWidth:
// KXControl::setsbprop over the kind's scroll offsets (X, Y), scrollbar width (W) and
// horizontal and vertical scrollbars (H, V). A scroll answers with the status of its
// "scrollbarDrag" message; only an error fails the set. The row's hook runs after every other
// set, told whether a scrollbar came, went or changed its width (PO_CHANGED: only then).
template <auto X, auto Y, auto W, auto H, auto V> Exec_stat KXP_setscrollprop(KXPropCall &call)
{
    using Kind = typename KXPropMemberOf<decltype(X)>::Kind;
    Kind &k = call.as<Kind>();
    bool dirty = false;
    if (k.setsbprop(call.which, call.ep, k.*X, k.*Y, k.*W, k.*H, k.*V, dirty) == ES_ERROR)
        return ES_ERROR;
    return KXP_done(call, dirty);
}
