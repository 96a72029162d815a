// The MD5 message digest (RFC 1321).

#include "md5.h"

#include <cstring>

namespace
{

// The count n must stay between 1 and 31, since n = 0 would shift a 32-bit value right by 32,
// which is undefined. The steps below pass 4 to 23.
inline uint32_t rotl(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// The message is read as little-endian words whatever the machine's byte order.
inline uint32_t load32(const uint8_t *p)
{
    // Each byte is widened before its shift, because a byte of 0x80 or more shifted left by 24 as
    // a plain int would reach the sign bit. Bytes 01 02 03 04 give 0x04030201.
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// The inverse of load32, lowest byte first; md5_finish uses it for both the length field and the
// digest.
inline void store32(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

// The round functions, written with fewer operations than their definitions but equal to them:
// F(x,y,z) = (x & y) | (~x & z), G(x,y,z) = (x & z) | (y & ~z).
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
// Where a bit of z is 1 the two y terms cancel and x remains; where it is 0 the result is y.
#define MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))

// One step changes only the register passed as a and reads the other three. The arguments are
// expanded more than once, so they must be free of side effects.
#define MD5_STEP(f, a, b, c, d, x, t, s)                                                                     \
    do {                                                                                                     \
        (a) += f((b), (c), (d)) + (x) + (uint32_t)(t);                                                       \
        (a) = rotl((a), (s)) + (b);                                                                          \
    } while (0)

// Processes nblocks whole blocks.
void process_blocks(uint32_t abcd[4], const uint8_t *data, size_t nblocks)
{
    // The chaining values are worked on in locals and written back once, after the last block;
    // with nblocks 0 they go back unchanged.
    uint32_t a = abcd[0], b = abcd[1], c = abcd[2], d = abcd[3];
    while (nblocks-- > 0) {
        uint32_t x[16];
        for (int i = 0; i < 16; i++)
            x[i] = load32(data + 4 * i);
        // Kept so that the block's input state can be added to the result of the 64 steps.
        const uint32_t aa = a, bb = b, cc = c, dd = d;

        // Round 1.
        MD5_STEP(MD5_F, a, b, c, d, x[0], 0xd76aa478, 7);
        // The registers change roles instead of their values being moved: this step updates d from
        // the a just computed. Each step depends on the one before, so the order is fixed.
        MD5_STEP(MD5_F, d, a, b, c, x[1], 0xe8c7b756, 12);
        MD5_STEP(MD5_F, c, d, a, b, x[2], 0x242070db, 17);
        MD5_STEP(MD5_F, b, c, d, a, x[3], 0xc1bdceee, 22);
        MD5_STEP(MD5_F, a, b, c, d, x[4], 0xf57c0faf, 7);
        MD5_STEP(MD5_F, d, a, b, c, x[5], 0x4787c62a, 12);
        MD5_STEP(MD5_F, c, d, a, b, x[6], 0xa8304613, 17);
        MD5_STEP(MD5_F, b, c, d, a, x[7], 0xfd469501, 22);
        MD5_STEP(MD5_F, a, b, c, d, x[8], 0x698098d8, 7);
        MD5_STEP(MD5_F, d, a, b, c, x[9], 0x8b44f7af, 12);
        MD5_STEP(MD5_F, c, d, a, b, x[10], 0xffff5bb1, 17);
        MD5_STEP(MD5_F, b, c, d, a, x[11], 0x895cd7be, 22);
        MD5_STEP(MD5_F, a, b, c, d, x[12], 0x6b901122, 7);
        MD5_STEP(MD5_F, d, a, b, c, x[13], 0xfd987193, 12);
        MD5_STEP(MD5_F, c, d, a, b, x[14], 0xa679438e, 17);
        MD5_STEP(MD5_F, b, c, d, a, x[15], 0x49b40821, 22);

        // Round 2.
        MD5_STEP(MD5_G, a, b, c, d, x[1], 0xf61e2562, 5);
        // In this round the word index advances by 5 modulo 16: 1, 6, 11, 0 and so on, so each
        // word is used once.
        MD5_STEP(MD5_G, d, a, b, c, x[6], 0xc040b340, 9);
        MD5_STEP(MD5_G, c, d, a, b, x[11], 0x265e5a51, 14);
        MD5_STEP(MD5_G, b, c, d, a, x[0], 0xe9b6c7aa, 20);
        MD5_STEP(MD5_G, a, b, c, d, x[5], 0xd62f105d, 5);
        MD5_STEP(MD5_G, d, a, b, c, x[10], 0x02441453, 9);
        MD5_STEP(MD5_G, c, d, a, b, x[15], 0xd8a1e681, 14);
        MD5_STEP(MD5_G, b, c, d, a, x[4], 0xe7d3fbc8, 20);
        MD5_STEP(MD5_G, a, b, c, d, x[9], 0x21e1cde6, 5);
        MD5_STEP(MD5_G, d, a, b, c, x[14], 0xc33707d6, 9);
        MD5_STEP(MD5_G, c, d, a, b, x[3], 0xf4d50d87, 14);
        MD5_STEP(MD5_G, b, c, d, a, x[8], 0x455a14ed, 20);
        MD5_STEP(MD5_G, a, b, c, d, x[13], 0xa9e3e905, 5);
        MD5_STEP(MD5_G, d, a, b, c, x[2], 0xfcefa3f8, 9);
        MD5_STEP(MD5_G, c, d, a, b, x[7], 0x676f02d9, 14);
        MD5_STEP(MD5_G, b, c, d, a, x[12], 0x8d2a4c8a, 20);

        // Round 3.
        MD5_STEP(MD5_H, a, b, c, d, x[5], 0xfffa3942, 4);
        // Here the word index starts at 5 and advances by 3 modulo 16.
        MD5_STEP(MD5_H, d, a, b, c, x[8], 0x8771f681, 11);
        MD5_STEP(MD5_H, c, d, a, b, x[11], 0x6d9d6122, 16);
        MD5_STEP(MD5_H, b, c, d, a, x[14], 0xfde5380c, 23);
        MD5_STEP(MD5_H, a, b, c, d, x[1], 0xa4beea44, 4);
        MD5_STEP(MD5_H, d, a, b, c, x[4], 0x4bdecfa9, 11);
        MD5_STEP(MD5_H, c, d, a, b, x[7], 0xf6bb4b60, 16);
        MD5_STEP(MD5_H, b, c, d, a, x[10], 0xbebfbc70, 23);
        MD5_STEP(MD5_H, a, b, c, d, x[13], 0x289b7ec6, 4);
        MD5_STEP(MD5_H, d, a, b, c, x[0], 0xeaa127fa, 11);
        MD5_STEP(MD5_H, c, d, a, b, x[3], 0xd4ef3085, 16);
        MD5_STEP(MD5_H, b, c, d, a, x[6], 0x04881d05, 23);
        MD5_STEP(MD5_H, a, b, c, d, x[9], 0xd9d4d039, 4);
        MD5_STEP(MD5_H, d, a, b, c, x[12], 0xe6db99e5, 11);
        MD5_STEP(MD5_H, c, d, a, b, x[15], 0x1fa27cf8, 16);
        MD5_STEP(MD5_H, b, c, d, a, x[2], 0xc4ac5665, 23);

        // Round 4.
        MD5_STEP(MD5_I, a, b, c, d, x[0], 0xf4292244, 6);
        // Here the word index starts at 0 and advances by 7 modulo 16.
        MD5_STEP(MD5_I, d, a, b, c, x[7], 0x432aff97, 10);
        MD5_STEP(MD5_I, c, d, a, b, x[14], 0xab9423a7, 15);
        MD5_STEP(MD5_I, b, c, d, a, x[5], 0xfc93a039, 21);
        MD5_STEP(MD5_I, a, b, c, d, x[12], 0x655b59c3, 6);
        MD5_STEP(MD5_I, d, a, b, c, x[3], 0x8f0ccc92, 10);
        MD5_STEP(MD5_I, c, d, a, b, x[10], 0xffeff47d, 15);
        MD5_STEP(MD5_I, b, c, d, a, x[1], 0x85845dd1, 21);
        MD5_STEP(MD5_I, a, b, c, d, x[8], 0x6fa87e4f, 6);
        MD5_STEP(MD5_I, d, a, b, c, x[15], 0xfe2ce6e0, 10);
        MD5_STEP(MD5_I, c, d, a, b, x[6], 0xa3014314, 15);
        MD5_STEP(MD5_I, b, c, d, a, x[13], 0x4e0811a1, 21);
        MD5_STEP(MD5_I, a, b, c, d, x[4], 0xf7537e82, 6);
        MD5_STEP(MD5_I, d, a, b, c, x[11], 0xbd3af235, 10);
        MD5_STEP(MD5_I, c, d, a, b, x[2], 0x2ad7d2bb, 15);
        MD5_STEP(MD5_I, b, c, d, a, x[9], 0xeb86d391, 21);

        a += aa;
        b += bb;
        c += cc;
        d += dd;
        data += 64;
    }
    abcd[0] = a;
    abcd[1] = b;
    abcd[2] = c;
    abcd[3] = d;
}

} // namespace

// Must run before the first md5_append. The buffer needs no clearing, because a zero count means
// that none of its bytes are in use.
void md5_init(md5_state_s *state)
{
    state->count[0] = state->count[1] = 0;
    state->abcd[0] = 0x67452301;
    state->abcd[1] = 0xefcdab89;
    state->abcd[2] = 0x98badcfe;
    state->abcd[3] = 0x10325476;
}

// Runs one 64-byte block through the state without touching the count or the buffer, so md5_finish
// will not include such a block in the length.
void md5_process(md5_state_s *state, const uint8_t *block)
{
    process_blocks(state->abcd, block, 1);
}

void md5_append(md5_state_s *state, const uint8_t *data, int64_t nbytes)
{
    if (nbytes <= 0)
        return;
    uint64_t n = (uint64_t)nbytes;
    // Bytes already waiting in the buffer, taken before the count changes. After 70 bytes the
    // count is 560 bits, and 70 & 63 gives 6.
    size_t offset = (state->count[0] >> 3) & 63;

    // The bit length, carried into the high word (modulo 2^64 bits).
    uint64_t bits = ((uint64_t)state->count[1] << 32 | state->count[0]) + (n << 3);
    state->count[0] = (uint32_t)bits;
    state->count[1] = (uint32_t)(bits >> 32);

    // Complete a buffered partial block first.
    if (offset != 0) {
        // With 60 bytes waiting and 10 arriving, 4 complete the block and 6 go on to the code
        // below.
        size_t copy = offset + n > 64 ? 64 - offset : (size_t)n;
        memcpy(state->buf + offset, data, copy);
        if (offset + copy < 64)
            return;
        data += copy;
        n -= copy;
        process_blocks(state->abcd, state->buf, 1);
    }
    // Whole blocks straight from the input, then keep the rest.
    process_blocks(state->abcd, data, (size_t)(n / 64));
    // For n = 130, two blocks are processed, data moves on by 128 and the last 2 bytes go to the
    // start of the buffer, which is empty by now.
    data += n & ~(uint64_t)63;
    if ((n & 63) != 0)
        memcpy(state->buf, data, (size_t)(n & 63));
}

// Pads the message and writes the digest. The padding goes through md5_append and alters the
// state, so md5_init must come before any reuse.
void md5_finish(md5_state_s *state, uint8_t digest[16])
{
    static const uint8_t pad[64] = {0x80};
    uint8_t length[8];
    // The length is saved before padding, because md5_append adds the padding to the count as
    // well.
    store32(length, state->count[0]);
    store32(length + 4, state->count[1]);
    // 0x80, then zeros up to 56 bytes modulo 64, then the bit length of the message.
    size_t offset = (state->count[0] >> 3) & 63;
    // The pad is 1 to 64 bytes long. Offset 3 gives 53, ending at 56; offset 56 wraps to 63 + 1 =
    // 64, ending at 120, which is 56 modulo 64.
    md5_append(state, pad, (int64_t)(((55 - offset) & 63) + 1));
    // These 8 bytes fill the block exactly, so md5_append processes it at once and abcd is final.
    md5_append(state, length, 8);
    for (int i = 0; i < 4; i++)
        store32(digest + 4 * i, state->abcd[i]);
}

// Digests one contiguous buffer with a state of its own. A count of zero or less gives the digest
// of the empty message.
void md5_compute(const uint8_t *data, int64_t nbytes, uint8_t digest[16])
{
    md5_state_s state;
    md5_init(&state);
    md5_append(&state, data, nbytes);
    md5_finish(&state, digest);
}
