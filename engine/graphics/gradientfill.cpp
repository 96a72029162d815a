// The gradient of a graphic as scripts see it (its nine properties, singly by key or as one
// array) and as stack files store it (15 bytes, then 6 per stop, big-endian).
#include "gradientfill.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "array.h"
#include "bytestream.h"
#include "error.h"
#include "execpoint.h"
#include "numconv.h"
#include "variable.h"

namespace
{

// The position in this table is the KXGradientFillProperty value: lookup casts the index to the
// enum, and the array setter indexes with it. A change in order or number must be made in the enum
// and in the loops up to 9 as well.
const char *const gradientprops[] = {"type",    "ramp",   "from",   "to",  "via",
                                     "quality", "mirror", "repeat", "wrap"};
// The position is the number held in kind and written to stack files, so reordering the names
// would change the meaning of stored gradients.
const char *const kindnames[] = {"none",    "horizontal", "vertical", "linear", "radial",
                                 "conical", "diamond",    "spiral",   "xy",     "sqrtxy"};

// Finds a property by name, ignoring case; which is left unset when the result is false.
bool lookup(const KXString &key, KXGradientFillProperty &which)
{
    for (uint32_t i = 0; i < 9; i++)
        if (key.equalnocase(KXString(gradientprops[i]))) {
            which = KXGradientFillProperty(i);
            return true;
        }
    return false;
}

// Returns false in every case, so that a caller can report an error and leave in one statement.
bool fail(uint16_t code, const KXString &token)
{
    KXE_execerror(code, 0, 0, token);
    return false;
}

// Precomputes, for each stop, 0xFF000000 divided by the distance to the next one. Multiplying by a
// position between the two then gives a value whose top byte runs from 0 to 255 without a
// division: a gap of 256 gives 0xFF0000, and 128 steps into it give 0x7F800000, top byte 127.
// Stops at the same offset are skipped to avoid dividing by zero, and the last stop has no
// successor. It must run again after offsets change.
void setdifferences(KXGradientFillStop *ramp, uint32_t count)
{
    for (uint32_t i = 0; i + 1 < count; i++)
        if (ramp[i + 1].offset != ramp[i].offset)
            ramp[i].difference = 0xFF000000u / (ramp[i + 1].offset - ramp[i].offset);
}

// Writes the same marker into old_origin as the gradient edit tool does after it moves a point;
// old_primary and old_secondary keep their values.
void notcaptured(KXGradientFill *fill)
{
    fill->old_origin = {INT16_MIN, INT16_MIN};
}

// Applies one property to an existing gradient.
bool apply(KXGradientFill *fill, KXGradientFillProperty which, const KXString &v, uint8_t &dirty)
{
    // dirty is set to 1 on a change but never cleared, so one flag can collect the outcome of
    // several calls. Type, quality, mirror, wrap and repeat set it only when the value differs;
    // the ramp and the points set it without comparing.
    switch (which) {
    case kKXGradientFillPropertyType: {
        // 10 is one past the last kind and means "not found yet"; it also ends the search loop at
        // the first match. The text "0" is accepted as another way to write "none".
        uint32_t kind = 10;
        if (v.equalexact(KXString("0")))
            kind = 0;
        for (uint32_t i = 0; i < 10 && kind == 10; i++)
            if (v.equalnocase(KXString(kindnames[i])))
                kind = i;
        if (kind == 10)
            return fail(EE_GRADIENT_BADTYPE, v);
        if (fill->kind != kind)
            dirty = 1;
        fill->kind = kind;
        return true;
    }
    case kKXGradientFillPropertyRamp: {
        // The count goes through a local variable and is stored back before the result is looked
        // at, so that ramp and ramp_length stay a pair even when the parser refuses the text. For
        // the same reason dirty is set on failure too.
        uint8_t count = fill->ramp_length;
        bool ok = KXGradientFillRampParse(fill->ramp, count, v);
        fill->ramp_length = count;
        dirty = 1;
        if (!ok)
            return fail(EE_GRADIENT_BADRAMP, v);
        return true;
    }
    case kKXGradientFillPropertyFrom:
    case kKXGradientFillPropertyTo:
    case kKXGradientFillPropertyVia: {
        // Parsed into a local point first, so that bad text leaves the gradient's point as it was.
        KXPoint p;
        if (!KXU_parsepoint(p, v))
            return fail(EE_GRADIENT_BADPOINT, v);
        (which == kKXGradientFillPropertyFrom ? fill->origin
         : which == kKXGradientFillPropertyTo ? fill->primary
                                              : fill->secondary) = p;
        notcaptured(fill);
        dirty = 1;
        return true;
    }
    case kKXGradientFillPropertyQuality: {
        uint32_t q;
        if (v.equalnocase(KXString("normal")))
            q = 0;
        else if (v.equalnocase(KXString("good")))
            q = 1;
        else
            return fail(EE_GRADIENT_BADQUALITY, v);
        if (fill->quality != q)
            dirty = 1;
        fill->quality = q;
        return true;
    }
    case kKXGradientFillPropertyMirror:
    case kKXGradientFillPropertyWrap: {
        bool b;
        if (!KXU_stob(v, b))
            return fail(EE_GRADIENT_BADFLAG, v);
        uint32_t bit = b ? 1 : 0;
        if (which == kKXGradientFillPropertyMirror) {
            if (fill->mirror != bit)
                dirty = 1;
            fill->mirror = bit;
        } else {
            if (fill->wrap != bit)
                dirty = 1;
            fill->wrap = bit;
        }
        return true;
    }
    case kKXGradientFillPropertyRepeat: {
        uint32_t n;
        if (!KXU_stoui4(v, n))
            return fail(EE_SETTING_DASHES, v);
        // Clamped to 1 to 255 to fit the single byte that stack files hold: 0 becomes 1 and 300
        // becomes 255. The comparison uses the clamped value, so setting 300 over 255 is no
        // change.
        uint8_t r = uint8_t(n == 0 ? 1 : n > 255 ? 255 : n);
        if (fill->repeat != r)
            dirty = 1;
        fill->repeat = r;
        return true;
    }
    }
    return false;
}

void putpoint(KXExecPoint &ep, const KXPoint &p)
{
    char b[KX_POINT_TEXT_SIZE];
    int n = KXU_point_to_text(b, p);
    ep.copysvalue(b, uint32_t(n));
}

} // namespace

bool KXGradientFillGetProperty(KXGradientFill *fill, KXGradientFillProperty which, KXExecPoint &ep,
                               const KXString &)
{
    // No gradient reads as empty for every property, and is not an error.
    if (fill == nullptr) {
        ep.setempty();
        return true;
    }
    switch (which) {
    case kKXGradientFillPropertyType:
        // kind is stored in four bits, so a value read from a file can lie past the ten names; ep
        // is then left as it came in. The test on quality below does the same for its two bits.
        if (fill->kind <= 9)
            ep.copysvalue(kindnames[fill->kind]);
        break;
    case kKXGradientFillPropertyRamp:
        KXGradientFillRampUnparse(fill->ramp, fill->ramp_length, ep);
        break;
    case kKXGradientFillPropertyFrom:
        putpoint(ep, fill->origin);
        break;
    case kKXGradientFillPropertyTo:
        putpoint(ep, fill->primary);
        break;
    case kKXGradientFillPropertyVia:
        putpoint(ep, fill->secondary);
        break;
    case kKXGradientFillPropertyQuality:
        if (fill->quality <= 1)
            ep.copysvalue(fill->quality == 0 ? "normal" : "good");
        break;
    case kKXGradientFillPropertyMirror:
        ep.copysvalue(fill->mirror ? "true" : "false");
        break;
    case kKXGradientFillPropertyWrap:
        ep.copysvalue(fill->wrap ? "true" : "false");
        break;
    case kKXGradientFillPropertyRepeat:
        ep.setnvalue(fill->repeat);
        break;
    }
    return true;
}

// With a key, gets that one property; with an empty key, builds an array of all nine. An unknown
// key is an error even when there is no gradient, because the name is checked first.
bool KXGradientFillGetProperty(KXGradientFill *fill, KXExecPoint &ep, const KXString &key)
{
    if (!key.empty()) {
        KXGradientFillProperty which;
        if (!lookup(key, which))
            return fail(EE_GRADIENT_BADPROPERTY, key);
        return KXGradientFillGetProperty(fill, which, ep, key);
    }
    if (fill == nullptr) {
        ep.setempty();
        return true;
    }
    KXVariableValue result;
    result.assign_new_array(16);
    bool cs = ep.getcasesensitive();
    bool ok = true;
    // The lock is a counter, so it nests, and each increment needs its decrement. That is why the
    // loop leaves by break and ok, never by return.
    KXerrorlock++;
    for (uint32_t i = 0; ok && i < 9; i++) {
        KXHashentry *e = result.array.lookuphash(KXString(gradientprops[i]), cs, true);
        if (e == nullptr) {
            ok = false;
            break;
        }
        // Each property is read into an exec point of its own, so that ep is not overwritten while
        // the array is being built.
        KXExecPoint value(ep);
        value.clear();
        KXGradientFillGetProperty(fill, KXGradientFillProperty(i), value, key);
        ok = e->value.assign(value);
    }
    KXerrorlock--;
    if (!ok)
        return false;
    // result is local, so handing it over to ep has to be finished before the return destroys it.
    result.fetch(ep);
    ep.grab();
    return true;
}

bool KXGradientFillSetProperty(KXGradientFill *&fill, KXGradientFillProperty which, KXExecPoint &ep,
                               const KXString &, uint8_t &dirty, KXRectangle rect)
{
    KXString v = ep.textvalue();
    if (fill != nullptr)
        return apply(fill, which, v, dirty);
    KXGradientFill *made = nullptr;
    // Setting a property where there is no gradient makes one, but it is kept only if the value
    // was valid and differs from what KXGradientFillInit set up. Otherwise it is freed, fill stays
    // null and dirty is untouched; a valid value equal to the initial one still returns true.
    KXGradientFillInit(made, rect);
    if (made == nullptr)
        return false;
    uint8_t changed = 0;
    bool ok = apply(made, which, v, changed);
    if (ok && changed) {
        fill = made;
        dirty = 1;
    } else {
        KXGradientFillFree(made);
    }
    return ok;
}

bool KXGradientFillSetProperty(KXGradientFill *&fill, KXExecPoint &ep, const KXString &key, uint8_t &dirty,
                               KXRectangle rect)
{
    if (!key.empty()) {
        KXGradientFillProperty which;
        if (!lookup(key, which))
            return fail(EE_GRADIENT_BADPROPERTY, key);
        return KXGradientFillSetProperty(fill, which, ep, key, dirty, rect);
    }
    // Anything but an array removes the gradient, whatever the text is, and marks dirty even when
    // there was none.
    if (ep.getformat() != VF_ARRAY || ep.getarray() == nullptr || !ep.getarray()->isarray()) {
        KXGradientFillFree(fill);
        fill = nullptr;
        dirty = 1;
        return true;
    }
    // The work goes on target, so that the caller's pointer is not set to a new gradient until the
    // entries have been applied.
    KXGradientFill *target = fill;
    bool made = false;
    if (target == nullptr) {
        KXGradientFillInit(target, rect);
        if (target == nullptr)
            return false;
        made = true;
    }
    KXVariableArray &array = ep.getarray()->getarray();
    bool cs = ep.getcasesensitive();
    // The ramp step sets this flag even when its text is refused, so setting from an array marks
    // the gradient as dirty.
    uint8_t changed = 0;
    static const KXGradientFillProperty order[] = {
        kKXGradientFillPropertyWrap,    kKXGradientFillPropertyRepeat, kKXGradientFillPropertyMirror,
        kKXGradientFillPropertyQuality, kKXGradientFillPropertyVia,    kKXGradientFillPropertyTo,
        kKXGradientFillPropertyFrom,    kKXGradientFillPropertyRamp,   kKXGradientFillPropertyType};
    // Bad entries do not stop the rest: the result of apply is ignored while the lock is up, and
    // the return value is true regardless.
    KXerrorlock++;
    for (KXGradientFillProperty p : order) {
        KXHashentry *e = array.lookuphash(KXString(gradientprops[p]), cs, false);
        KXExecPoint value(ep);
        value.clear();
        // A missing key is applied as empty text, not skipped, and a nested array counts as empty
        // too. For the type, empty text matches no kind name, so the gradient keeps the kind it
        // had.
        if (e != nullptr) {
            e->value.fetch(value);
            if (value.getformat() == VF_ARRAY)
                value.setempty();
        } else {
            value.setempty();
        }
        apply(target, p, value.textvalue(), changed);
    }
    KXerrorlock--;
    if (made) {
        if (changed)
            fill = target;
        else
            KXGradientFillFree(target);
    }
    if (changed)
        dirty = 1;
    return true;
}

// ---- the stream ----

uint32_t KXGradientFillMeasure(const KXGradientFill *fill)
{
    // Flags, repeat and ramp length take 3 bytes and three points of two 16-bit numbers take 12; a
    // stop is a 16-bit offset and a 32-bit colour. Two stops make 27 bytes. This must agree with
    // both serializers, since one of them allocates exactly this much.
    return 15 + 6 * uint32_t(fill->ramp_length);
}

IO_stat KXGradientFillSerialize(const KXGradientFill *fill, KXObjectOutputStream &stream)
{
    // Kind takes the top four bits, quality bits 2 and 3, mirror bit 1 and wrap bit 0. A radial
    // gradient (4) of good quality with mirror on and wrap off gives 64 + 4 + 2 = 70.
    uint8_t flagsbyte = uint8_t(fill->kind << 4 | fill->quality << 2 | fill->mirror << 1 | fill->wrap);
    IO_stat stat = stream.WriteU8(flagsbyte);
    if (stat == IO_NORMAL)
        stat = stream.WriteU8(fill->repeat);
    if (stat == IO_NORMAL)
        stat = stream.WriteU8(fill->ramp_length);
    // Each write depends on stat, so the first failure stops all later output and is the status
    // returned.
    for (const KXPoint *p : {&fill->origin, &fill->primary, &fill->secondary}) {
        if (stat == IO_NORMAL)
            stat = stream.WriteU16(uint16_t(p->x));
        if (stat == IO_NORMAL)
            stat = stream.WriteU16(uint16_t(p->y));
    }
    // The stops' difference is not stored, as the readers work it out again from the offsets.
    for (uint32_t i = 0; stat == IO_NORMAL && i < fill->ramp_length; i++) {
        stat = stream.WriteU16(uint16_t(fill->ramp[i].offset));
        if (stat == IO_NORMAL)
            stat = stream.WriteU32(fill->ramp[i].color);
    }
    return stat;
}

// fill must already be initialised, because its present ramp is deleted here. The fields packed in
// the flags byte are stored only after the whole record has been read.
IO_stat KXGradientFillUnserialize(KXGradientFill *fill, KXObjectInputStream &stream)
{
    uint8_t flagsbyte, repeat, length;
    IO_stat stat;
    if ((stat = stream.ReadU8(flagsbyte)) != IO_NORMAL || (stat = stream.ReadU8(repeat)) != IO_NORMAL)
        return stat;
    fill->repeat = repeat;
    if ((stat = stream.ReadU8(length)) != IO_NORMAL)
        return stat;
    fill->ramp_length = length;
    for (KXPoint *p : {&fill->origin, &fill->primary, &fill->secondary})
        if ((stat = stream.ReadS16(p->x)) != IO_NORMAL || (stat = stream.ReadS16(p->y)) != IO_NORMAL)
            return stat;
    delete[] fill->ramp;
    // Room for one stop at least, so that a ramp set later has an array to grow.
    fill->ramp = new (std::nothrow) KXGradientFillStop[length == 0 ? 1 : length]();
    // A length of 0 goes with the null ramp, so that loops over the stops do not touch it.
    if (fill->ramp == nullptr) {
        fill->ramp_length = 0;
        return IO_ERROR;
    }
    for (uint32_t i = 0; i < length; i++) {
        uint16_t offset;
        uint32_t color;
        if ((stat = stream.ReadU16(offset)) != IO_NORMAL || (stat = stream.ReadU32(color)) != IO_NORMAL)
            return stat;
        fill->ramp[i] = {offset, color, 0};
    }
    fill->kind = flagsbyte >> 4;
    fill->quality = (flagsbyte >> 2) & 3;
    fill->mirror = (flagsbyte >> 1) & 1;
    fill->wrap = flagsbyte & 1;
    // Has to wait until all stops are loaded, since each difference needs the offset of the stop
    // after it.
    setdifferences(fill->ramp, length);
    return IO_NORMAL;
}

// Writes the same bytes as the stream version into a new block and reports its length in size. The
// block comes from malloc, so the caller owns it and must release it with free, not delete. When
// memory runs out the result is null and size is 0.
uint8_t *KXGradientFillSerialize(const KXGradientFill *fill, uint32_t &size)
{
    size = KXGradientFillMeasure(fill);
    uint8_t *data = static_cast<uint8_t *>(malloc(size));
    if (data == nullptr) {
        size = 0;
        return nullptr;
    }
    uint8_t *d = data;
    *d++ = uint8_t(fill->kind << 4 | fill->quality << 2 | fill->mirror << 1 | fill->wrap);
    *d++ = fill->repeat;
    *d++ = fill->ramp_length;
    // Captures d by reference, so each call moves the write position on by two. The high byte goes
    // first: 0x1234 is written as 0x12, 0x34.
    auto put16 = [&d](uint16_t v) {
        *d++ = uint8_t(v >> 8);
        *d++ = uint8_t(v);
    };
    for (const KXPoint *p : {&fill->origin, &fill->primary, &fill->secondary}) {
        put16(uint16_t(p->x));
        put16(uint16_t(p->y));
    }
    for (uint32_t i = 0; i < fill->ramp_length; i++) {
        put16(uint16_t(fill->ramp[i].offset));
        uint32_t c = fill->ramp[i].color;
        put16(uint16_t(c >> 16));
        put16(uint16_t(c));
    }
    return data;
}

// Reads one record from memory. size is only an output, the number of bytes used, so data must
// hold the full 15 bytes plus 6 for each stop announced in the third byte.
void KXGradientFillUnserialize(KXGradientFill *fill, const uint8_t *data, uint32_t &size)
{
    const uint8_t *d = data;
    auto get16 = [&d]() {
        uint16_t v = uint16_t(d[0] << 8 | d[1]);
        d += 2;
        return v;
    };
    uint8_t flagsbyte = *d++;
    fill->kind = flagsbyte >> 4;
    fill->quality = (flagsbyte >> 2) & 3;
    fill->mirror = (flagsbyte >> 1) & 1;
    fill->wrap = flagsbyte & 1;
    fill->repeat = *d++;
    uint8_t length = *d++;
    for (KXPoint *p : {&fill->origin, &fill->primary, &fill->secondary}) {
        p->x = int16_t(get16());
        p->y = int16_t(get16());
    }
    delete[] fill->ramp;
    fill->ramp = new (std::nothrow) KXGradientFillStop[length == 0 ? 1 : length]();
    fill->ramp_length = fill->ramp != nullptr ? length : 0;
    for (uint32_t i = 0; i < fill->ramp_length; i++) {
        uint16_t offset = get16();
        // The high half is read in a statement of its own because C++ does not fix the order in
        // which the two sides of | are evaluated; two get16 calls in one expression could swap the
        // halves.
        uint32_t hi = get16();
        uint32_t color = hi << 16 | get16();
        fill->ramp[i] = {offset, color, 0};
    }
    // If the ramp could not be allocated its stops are still stepped over, so that size covers the
    // whole record and the caller finds what follows it. With 3 stops that skips 18 bytes and size
    // is 33.
    if (fill->ramp == nullptr)
        d += 6 * uint32_t(length);
    setdifferences(fill->ramp, fill->ramp_length);
    size = uint32_t(d - data);
}
