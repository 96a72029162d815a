// The MD5 message digest (RFC 1321): an incremental state with init, append and finish, and a
// one-call helper. The digest is 16 raw bytes, the four chaining words each little-endian.
#pragma once

#include <cstdint>

struct md5_state_s {
    uint32_t count[2]; // message length in bits, low word first
    uint32_t abcd[4];  // chaining words A, B, C, D
    uint8_t buf[64];   // a partial block
};

// Length 0, chaining words at their initial values.
void md5_init(md5_state_s *state);
// Adds nbytes bytes to the message; a length of 0 or less does nothing.
void md5_append(md5_state_s *state, const uint8_t *data, int64_t nbytes);
// Pads the message, adds its bit length and writes the digest.
void md5_finish(md5_state_s *state, uint8_t digest[16]);
// The four rounds over one 64-byte block, added into the chaining words.
void md5_process(md5_state_s *state, const uint8_t *block);
// init, append and finish in one call.
void md5_compute(const uint8_t *data, int64_t nbytes, uint8_t digest[16]);
