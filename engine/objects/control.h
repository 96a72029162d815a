// KXControl: the base of every control on a card (buttons, fields, groups ...). This is the part
// of the control the card and the stack rely on: the lookups by id, name and number, and the
// layer counting that a card's object pointers resolve through.
#pragma once

#include <cstdint>

#include "object.h"

struct KXCdata;

// Where attach places a new control: left alone, centred on its card when it has no position
// yet, or offset from the control it was copied from.
enum {
    KX_PLACE_KEEP = 0,
    KX_PLACE_CENTRED = 3,
    KX_PLACE_OFFSET = 11,
};

class KXControl : public KXObject
{
  protected:
    int16_t leftmargin; // the text margins, in pixels
    int16_t rightmargin;
    int16_t topmargin;
    int16_t bottommargin;

  public:
    // The margin every new control is given.
    static int16_t defaultmargin;

    KXControl();
    KXControl(const KXControl &source);
    ~KXControl() override;

    KXControl *next() const { return static_cast<KXControl *>(KXDLlist::next()); }
    KXControl *prev() const { return static_cast<KXControl *>(KXDLlist::prev()); }

    Chunk_term gettype() const override;
    const char *gettypestring() override;
    // A copy of this control of the same kind (a group copies its children likewise). The copy
    // has id 0 and the source's owner until its new owner takes it.
    virtual KXControl *clone() const;
    // Unlinks the control from its owner for deletion, after the delete message of its kind;
    // refused (error 347) without an owner, while a handler of it runs, or in a locked stack.
    // The caller frees the control later.
    bool del() override;
    // A control is drawn into its stack's window; without one there is nothing to redraw.
    void redrawme(const KXRectangle &r, bool wholecard) override;
    // The tooltip and the margins, then the object's properties (controlprops.cpp).
    const KXPropTable &proptable() const override;
    static const KXPropTable &controlproperties();
    // Back into the default stack's current card, in the editable top-level window only.
    void paste() override;
    // Undoes a move (kind 0), a resize (1), a deletion (2) or an undone deletion (3).
    void undo(_Ustruct *record) override;

    // Puts a new control (its parent already set) into its owner: placement, an id, the owner's
    // list and the card's top layer, then the new-object messages.
    void attach(int pos);
    // "new" and the kind's type word (newButton, newGroup ...); a group also gets "newBackground".
    void newmessage();
    // The control's per-card data for a card: the record itself, or a copy of it with clone;
    // null when the control keeps none for that card.
    virtual KXCdata *getdata(uint32_t cardid, bool clone);
    // Hands the control its record for the card out of a ring of per-card data.
    virtual void replacedata(KXCdata *&data, uint32_t cardid);
    // A control with its own font that came from another stack takes the same font's index in
    // its own stack's font table.
    virtual void resetfontindex(KXStack *oldstack);

    int16_t getleftmargin() const { return leftmargin; }
    int16_t getrightmargin() const { return rightmargin; }
    int16_t gettopmargin() const { return topmargin; }
    int16_t getbottommargin() const { return bottommargin; }
    // Sets the four margins (left, top, right, bottom).
    void setmargins(int16_t left, int16_t top, int16_t right, int16_t bottom);
    // Whether all four margins are the default margin.
    bool hasdefaultmargins() const;

    friend struct KXControlProps; // the functions of the properties' rows

    // Itself when the type matches (or is 48, any control) and the id matches, or with
    // alternate its altId; else null. Groups also search their children.
    virtual KXControl *findid(Chunk_term type, uint32_t id, bool alternate);
    // Itself when the type matches (or is 48) and the name matches as object names do.
    virtual KXControl *findname(Chunk_term type, const KXString &name);
    // Counts n down over the controls of that type (or any with 48), this one first: the
    // control at which n reaches 0 answers; else null with n lowered by the controls seen.
    virtual KXControl *findnum(Chunk_term type, uint16_t &n);
    // Whether the control is of that type (48: any control).
    bool matches(Chunk_term type) const { return type == CT_LAYER || type == gettype(); }
    // The card the control lies on (through its owners), or null.
    KXCard *getowningcard();
};
