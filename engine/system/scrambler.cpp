// The stack-file string scrambler.

#include "scrambler.h"

#include <cstring>

namespace
{

// A fixed permutation of 0 .. N-1: a Fisher-Yates shuffle driven by a fixed xorshift sequence,
// computed at compile time so that it can never drift.
template <uint32_t N> struct Permutation {
    uint8_t forward[N];
    uint8_t inverse[N];
    constexpr explicit Permutation(uint32_t seed) : forward(), inverse()
    {
        for (uint32_t i = 0; i < N; i++)
            forward[i] = (uint8_t)i;
        uint32_t x = seed;
        for (uint32_t i = N - 1; i > 0; i--) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            uint32_t j = x % (i + 1);
            uint8_t t = forward[i];
            forward[i] = forward[j];
            forward[j] = t;
        }
        for (uint32_t i = 0; i < N; i++)
            inverse[forward[i]] = (uint8_t)i;
    }
};

constexpr Permutation<256> keyedfirst(0x9E3779B9u);
constexpr Permutation<256> keyedsecond(0x7F4A7C15u);
constexpr Permutation<95> keylessfirst(0x2545F491u);
constexpr Permutation<95> keylesssecond(0x6A09E667u);

// The swap distances applied after the first and after the second substitution stage.
constexpr uint32_t firstswaps[6] = {3, 7, 2, 5, 11, 4};
constexpr uint32_t secondswaps[6] = {6, 1, 9, 2, 13, 5};

void swappass(unsigned char *b, uint32_t n, uint32_t d)
{
    for (uint32_t i = 0; i + d < n; i++) {
        unsigned char t = b[i];
        b[i] = b[i + d];
        b[i + d] = t;
    }
}

void unswappass(unsigned char *b, uint32_t n, uint32_t d)
{
    for (uint32_t i = n; i-- > 0;) {
        if (i + d < n) {
            unsigned char t = b[i];
            b[i] = b[i + d];
            b[i + d] = t;
        }
    }
}

// Byte b at position i becomes T[(i + b) mod m].
template <uint32_t N> void substitute(unsigned char *b, uint32_t n, const Permutation<N> &t)
{
    for (uint32_t i = 0; i < n; i++)
        b[i] = t.forward[(i + b[i]) % N];
}

// The inverse: the index f of the byte in T gives (f - i) mod m; a byte outside the table's
// range stays as it is.
template <uint32_t N> void unsubstitute(unsigned char *b, uint32_t n, const Permutation<N> &t)
{
    for (uint32_t i = 0; i < n; i++) {
        if (b[i] >= N)
            continue;
        uint32_t f = t.inverse[b[i]];
        b[i] = (unsigned char)((f + N - i % N) % N);
    }
}

void scramble(unsigned char *b, uint32_t n, const char *key)
{
    if (key == nullptr) {
        for (uint32_t i = 0; i < n; i++)
            b[i] = (unsigned char)(b[i] - 32);
        substitute(b, n, keylessfirst);
    } else
        substitute(b, n, keyedfirst);
    for (uint32_t d : firstswaps)
        swappass(b, n, d);
    if (key != nullptr)
        for (uint32_t i = 0; i < n; i++)
            b[i] ^= (unsigned char)key[i % 8];
    if (key == nullptr)
        substitute(b, n, keylesssecond);
    else
        substitute(b, n, keyedsecond);
    for (uint32_t d : secondswaps)
        swappass(b, n, d);
    if (key == nullptr)
        for (uint32_t i = 0; i < n; i++)
            b[i] = (unsigned char)(b[i] + 32);
}

void unscramble(unsigned char *b, uint32_t n, const char *key)
{
    if (key == nullptr)
        for (uint32_t i = 0; i < n; i++)
            b[i] = (unsigned char)(b[i] - 32);
    for (int k = 5; k >= 0; k--)
        unswappass(b, n, secondswaps[k]);
    if (key == nullptr)
        unsubstitute(b, n, keylesssecond);
    else
        unsubstitute(b, n, keyedsecond);
    if (key != nullptr)
        for (uint32_t i = 0; i < n; i++)
            b[i] ^= (unsigned char)key[i % 8];
    for (int k = 5; k >= 0; k--)
        unswappass(b, n, firstswaps[k]);
    if (key == nullptr) {
        unsubstitute(b, n, keylessfirst);
        for (uint32_t i = 0; i < n; i++)
            b[i] = (unsigned char)(b[i] + 32);
    } else
        unsubstitute(b, n, keyedfirst);
}

} // namespace

char *KXX_en(const char *text, uint32_t len, const char *key)
{
    char *out = new char[(size_t)len + 1];
    if (len != 0)
        memcpy(out, text, len);
    out[len] = '\0';
    scramble((unsigned char *)out, len, key);
    return out;
}

char *KXX_passen(const char *text, uint32_t len, const char *key)
{
    return KXX_en(text, len, key);
}

char *KXX_ccen(const char *cstring)
{
    const char *s = cstring != nullptr ? cstring : "";
    return KXX_en(s, (uint32_t)strlen(s), nullptr);
}

void KXX_de(char *buffer, const char *key, uint32_t len)
{
    if (buffer == nullptr || len < 2)
        return;
    unscramble((unsigned char *)buffer, len - 1, key);
}

void KXX_passde(char *buffer, const char *key, uint32_t len)
{
    KXX_de(buffer, key, len);
}

void KXX_ccde(char *cstring)
{
    if (cstring == nullptr)
        return;
    KXX_de(cstring, nullptr, (uint32_t)strlen(cstring) + 1);
}

char *KXX_pass(const char *password, const char *text)
{
    unsigned char key[8];
    for (int i = 0; i < 8; i++)
        key[i] = (unsigned char)(19 + 37 * i);
    // The stack's text: its first nine characters, over and over (missing ones count as 0).
    const uint32_t tl = text != nullptr ? (uint32_t)strnlen(text, 9) : 0;
    for (int r = 0; r < 72; r++)
        key[r % 8] ^= (unsigned char)((uint32_t)(r % 9) < tl ? text[r % 9] : 0);
    // The password with its NUL; an even length counts the NUL as well.
    const char *pw = password != nullptr ? password : "";
    uint32_t l = (uint32_t)strlen(pw);
    if (l % 2 == 0)
        l++;
    for (uint32_t r = 8 * l; r-- > 0;)
        key[r % 8] ^= (unsigned char)(5 * (unsigned char)pw[r % l]);
    char *out = new char[9];
    for (int i = 0; i < 8; i++) {
        unsigned char k = key[i];
        // 11 is odd, so the steps reach every byte value and so a letter.
        while (k < 'a' || k > 'z')
            k = (unsigned char)(k - 11);
        out[i] = (char)k;
    }
    out[8] = '\0';
    return out;
}

const uint32_t KXX_streamtail = [] {
    uint32_t total = 0;
    for (uint32_t d : firstswaps)
        total += d;
    for (uint32_t d : secondswaps)
        total += d;
    return total;
}();

// Every stage of the scramble finishes a byte once the stage before it has finished the bytes
// it pairs it with: a swap pass of distance d can make its exchange at i once the stage before
// has finished byte i + d, and finishes byte i with it. Within a part that is not the last,
// each stage thus finishes fewer bytes than the one before it by its distance, and the tail of
// the part, KXX_streamtail bytes, is left in the states the stages reached: the next call takes
// up each stage exactly where this one stopped. Positions count from the start of the block.
uint32_t KXX_encode_stream(uint32_t &count, const char *key, char *buffer, uint32_t len, bool final)
{
    const uint32_t tail = KXX_streamtail;
    if (!final && len <= tail)
        return 0;
    if (key == nullptr || buffer == nullptr)
        return 0;
    unsigned char *b = reinterpret_cast<unsigned char *>(buffer);
    const uint32_t base = count;
    // From the second part on, the buffer starts with the carried tail.
    const bool carried = count != 0;
    const uint32_t fresh = carried ? tail : 0;

    for (uint32_t i = fresh; i < len; i++)
        b[i] = keyedfirst.forward[(base + i + b[i]) % 256];

    // done: the distances of the passes run so far in the block's order.
    uint32_t done = 0;
    auto pass = [&](uint32_t d) {
        done += d;
        uint32_t from = carried ? tail - done : 0;
        uint32_t to = final ? (len > d ? len - d : 0) : len - done;
        for (uint32_t i = from; i < to; i++) {
            unsigned char t = b[i];
            b[i] = b[i + d];
            b[i + d] = t;
        }
    };
    for (uint32_t d : firstswaps)
        pass(d);

    uint32_t from = carried ? tail - done : 0;
    uint32_t to = final ? len : len - done;
    for (uint32_t i = from; i < to; i++) {
        uint32_t p = base + i;
        unsigned char v = (unsigned char)(b[i] ^ (unsigned char)key[p % 8]);
        b[i] = keyedsecond.forward[(p + v) % 256];
    }
    for (uint32_t d : secondswaps)
        pass(d);

    uint32_t finished = final ? len : len - tail;
    count += finished;
    return finished;
}
