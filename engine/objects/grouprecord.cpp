// The group's record: tag 5, the control's record, the label, margins and bounding rectangle
// when the flags say so, the property sets, the scrollbars, every child's own record bottom
// layer first, and the end tag 6.
#include <cstring>

#include "controlrecord.h"
#include "group.h"
#include "iofile.h"
#include "stream.h"

namespace
{

// Groups nest in groups; a file whose nesting never ends is refused before the machine stack is.
const uint16_t MAX_GROUP_DEPTH = 1000;
uint16_t groupdepth = 0;

struct Nesting {
    Nesting() { groupdepth++; }
    ~Nesting() { groupdepth--; }
    bool toodeep() const { return groupdepth > MAX_GROUP_DEPTH; }
};

// Moves every child by (dx, dy), as scrolling the content does.
void movechildren(KXControl *controls, int32_t dx, int32_t dy)
{
    if (dx == 0 && dy == 0)
        return;
    for (KXControl *c : KXRing(controls)) {
        KXRectangle r = c->getrect();
        r.x = (int16_t)(r.x + dx);
        r.y = (int16_t)(r.y + dy);
        c->setrect(r);
    }
}

} // namespace

IO_stat KXGroup::save(IO_header *stream, uint32_t partid, bool extended)
{
    IO_stat stat = IO_write_uint1(OT_GROUP, stream);
    if (stat != IO_NORMAL)
        return stat;
    if ((stat = KXControl::save(stream, partid, extended)) != IO_NORMAL)
        return stat;
    // The label is UTF-16 when the group's font is a Unicode font.
    if (getflag(F_LABEL) &&
        (stat = IO_write_string(label, labelsize, stream, KXR_unicodefont(this), 2)) != IO_NORMAL)
        return stat;
    if (getflag(F_MARGINS)) {
        if ((stat = IO_write_int2(leftmargin, stream)) != IO_NORMAL ||
            (stat = IO_write_int2(rightmargin, stream)) != IO_NORMAL ||
            (stat = IO_write_int2(topmargin, stream)) != IO_NORMAL ||
            (stat = IO_write_int2(bottommargin, stream)) != IO_NORMAL)
            return stat;
    }

    // The children are written at their unscrolled positions, with the group refusing messages.
    int32_t oldx = scrollx, oldy = scrolly;
    bool refused = getstate(CS_NO_MESSAGES);
    setstate(true, CS_NO_MESSAGES);
    movechildren(controls, oldx, oldy);
    scrollx = scrolly = 0;
    stat = IO_NORMAL;
    if (getflag(F_BOUNDING_RECT)) {
        if ((stat = IO_write_int2(minrect.x, stream)) == IO_NORMAL &&
            (stat = IO_write_int2(minrect.y, stream)) == IO_NORMAL &&
            (stat = IO_write_uint2(minrect.width, stream)) == IO_NORMAL)
            stat = IO_write_uint2(minrect.height, stream);
    }
    if (stat == IO_NORMAL)
        stat = savepsets(stream);
    if (stat == IO_NORMAL && vscrollbar != nullptr)
        stat = vscrollbar->save(stream, partid, extended);
    if (stat == IO_NORMAL && hscrollbar != nullptr)
        stat = hscrollbar->save(stream, partid, extended);
    if (stat == IO_NORMAL)
        for (KXControl *c : KXRing(controls)) {
            // A kind without a record would leave the reader out of step.
            if (KXR_controltag(c->gettype()) == 0)
                stat = IO_ERROR;
            else
                stat = c->save(stream, partid, extended);
            if (stat != IO_NORMAL)
                break;
        }
    movechildren(controls, -oldx, -oldy);
    scrollx = oldx;
    scrolly = oldy;
    setstate(refused, CS_NO_MESSAGES);
    if (stat != IO_NORMAL)
        return stat;
    return IO_write_uint1(OT_GROUP_END, stream);
}

IO_stat KXGroup::load(IO_header *stream, const char *version)
{
    Nesting nesting;
    if (nesting.toodeep())
        return IO_ERROR;
    IO_stat stat = KXControl::load(stream, version);
    if (stat != IO_NORMAL)
        return stat;
    if (getflag(F_LABEL)) {
        char *bytes = nullptr;
        uint32_t count = 0;
        if ((stat = IO_read_string(bytes, count, stream, KXR_unicodefont(this), 2)) != IO_NORMAL)
            return stat;
        delete[] label;
        label = bytes;
        labelsize = (uint16_t)count;
    }
    if (getflag(F_MARGINS)) {
        if ((stat = IO_read_int2(&leftmargin, stream)) != IO_NORMAL ||
            (stat = IO_read_int2(&rightmargin, stream)) != IO_NORMAL ||
            (stat = IO_read_int2(&topmargin, stream)) != IO_NORMAL ||
            (stat = IO_read_int2(&bottommargin, stream)) != IO_NORMAL)
            return stat;
        if (hasdefaultmargins())
            setflag(false, F_MARGINS);
    }
    if (getflag(F_BOUNDING_RECT)) {
        if ((stat = IO_read_int2(&minrect.x, stream)) != IO_NORMAL ||
            (stat = IO_read_int2(&minrect.y, stream)) != IO_NORMAL ||
            (stat = IO_read_uint2(&minrect.width, stream)) != IO_NORMAL ||
            (stat = IO_read_uint2(&minrect.height, stream)) != IO_NORMAL)
            return stat;
    }
    if ((stat = loadpsets(stream)) != IO_NORMAL)
        return stat;
    for (;;) {
        uint8_t tag;
        if ((stat = IO_read_uint1(&tag, stream)) != IO_NORMAL)
            return stat;
        switch (tag) {
        case OT_GROUP_END:
            if (strncmp(version, "1.0", 3) == 0 && controls != nullptr) {
                // A group of the first format that merely surrounds its children shows no
                // border and is not opaque.
                KXRectangle content = {(int16_t)(rect.x + leftmargin), (int16_t)(rect.y + topmargin), 0, 0};
                for (KXControl *c : KXRing(controls))
                    if (c->getflag(F_VISIBLE))
                        content = content.width == 0 ? c->getrect() : KXU_union_rect(content, c->getrect());
                if (content.x == rect.x && content.y == rect.y && content.width == rect.width &&
                    content.height == rect.height)
                    flags &= ~(uint32_t)(F_SHOW_BORDER | F_OPAQUE);
            }
            return IO_NORMAL;
        case OT_SCROLLBAR: {
            KXControl *sb = KXR_newcontrol(OT_SCROLLBAR);
            sb->setparent(this);
            if ((stat = sb->load(stream, version)) != IO_NORMAL) {
                delete sb;
                return stat;
            }
            if (getflag(F_VSCROLLBAR) && vscrollbar == nullptr) {
                vscrollbar = sb;
                sb->allowmessages(false);
                scrollbarwidth = sb->getrect().width;
            } else if (getflag(F_HSCROLLBAR) && hscrollbar == nullptr) {
                hscrollbar = sb;
                sb->allowmessages(false);
            } else {
                sb->appendto(controls);
            }
            break;
        }
        default: {
            KXControl *c = tag == OT_SCROLLBAR ? nullptr : KXR_newcontrol(tag);
            if (c == nullptr) {
                return KXS_seek_cur(stream, -1); // the next record's tag
            }
            c->setparent(this);
            if ((stat = c->load(stream, version)) != IO_NORMAL) {
                delete c;
                return stat;
            }
            c->appendto(controls);
            break;
        }
        }
    }
}

// A group has no extended data of its own.
IO_stat KXGroup::extendedsave(KXObjectOutputStream &stream, uint32_t partid)
{
    return defaultextendedsave(stream, partid);
}

IO_stat KXGroup::extendedload(KXObjectInputStream &stream, const char *version, uint32_t remaining)
{
    return defaultextendedload(stream, version, remaining);
}
