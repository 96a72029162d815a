// Number and text conversion: the one syntax by which text is read as a number, the one way a
// number is printed (numberFormat), the integer, point and rectangle readers, the boolean words
// and the small numeric helpers of the arithmetic. Free functions without state; none of them
// depends on the process locale.
#pragma once

#include "kxstring.h"
#include "kxtypes.h"

#include <cstdint>

struct KXSortnode;

// The largest finite double: marks a constant that has no number; never printed as text.
constexpr double KX_MAXDOUBLE = 1.7976931348623157e308;
// Tolerance of the number printing and of number equality.
constexpr double KX_R8EPSILON = 2.220446049250313e-15;
// Size of the scratch buffers of real reading and printing.
constexpr uint32_t KX_R8L = 384;

// Reads one integer at the cursor; sptr and l advance. c is a delimiter (0 for none) that may
// end the number and is consumed; reals lets a fraction follow (dropped); octals makes a
// leading 0 select base 8. done is true when an integer was read.
int32_t KXU_strtol(const char *&sptr, uint32_t &l, char c, bool &done, bool reals = false,
                   bool octals = false);
// Reads one real at the cursor (lists): an integer first, else a real; one delimiter after it
// is consumed.
double KXU_strtor8(const char *&sptr, uint32_t &l, char c, bool &done, bool octals = false);
// True when the whole text is one number.
bool KXU_stor8(const KXString &s, double &d, bool octals = false);
bool KXU_stoi4(const KXString &s, int32_t &d);
bool KXU_stoui4(const KXString &s, uint32_t &d);
// A fraction is dropped and the low 16 bits kept.
bool KXU_stoi2(const KXString &s, int16_t &d);
bool KXU_stoui2(const KXString &s, uint16_t &d);
// A point "x,y".
bool KXU_stoi2x2(const KXString &s, int16_t &d1, int16_t &d2);
// A rectangle "left,top,right,bottom".
bool KXU_stoi2x4(const KXString &s, int16_t &d1, int16_t &d2, int16_t &d3, int16_t &d4);

// Prints n with the numberFormat (width, trailing, forced) into sptr (a new[] buffer of size s,
// replaced by a larger one when too small); returns the length of the NUL-terminated text.
uint32_t KXU_r8tos(char *&sptr, uint32_t &s, double n, uint16_t fw, uint16_t trailing, uint16_t force);
// The bytes (with the NUL) the text of n may take: what KXU_r8towrite needs.
uint32_t KXU_r8tosneed(double n, uint16_t fw, uint16_t trailing, uint16_t force);
// Prints n as KXU_r8tos into sptr, of at least KXU_r8tosneed bytes (s of them).
uint32_t KXU_r8towrite(char *sptr, uint32_t s, double n, uint16_t fw, uint16_t trailing, uint16_t force);
// Strips trailing zeros of a NUL-terminated fixed-point text down to force digits after the
// point; the point goes when nothing follows it.
void KXU_strip(char *sptr, uint16_t trailing, uint16_t force);
// Parses a numberFormat text such as "0.00" or "#.###".
void KXU_setnumberformat(const KXString &s, uint16_t &fw, uint16_t &trailing, uint16_t &force);
// Writes the numberFormat text back as the exec point's string value.
void KXU_getnumberformat(KXExecPoint &ep, uint16_t fw, uint16_t trailing, uint16_t force);

// "true" or "false" in any case.
bool KXU_stob(const KXString &s, bool &b);
// "true" sets, "false" clears the mask bits of flags; changed tells whether they changed.
bool KXU_matchflags(const KXString &s, uint32_t &flags, uint32_t mask, bool &changed);

// The wrap operator: x wrapped into 1 .. abs(n).
double KXU_fwrap(double x, double n);
// One step of an aggregate function over one element, by function number (0 count, 9 average,
// 111 max, 115 median, 120 min, 194 stdDev, 196 sum).
void KXU_dofunc(int func, uint32_t &nparams, double &n, double tn, double oldn, KXSortnode *titems);

// 16-bit fixed-point fractions of stored records.
double KXU_i4tor8(int32_t in);
int32_t KXU_r8toi4(double in);
// The 80-bit big-endian extended float of sound-file headers.
double KXU_stoIEEE(const char *bytes);
