#pragma once

// The login library's block cipher and its padded chaining mode, as plain functions.
//
// The block cipher is TEA with 16 rounds (not the usual 32) on 8-byte blocks under a 16-byte key,
// read as big-endian words. The chaining mode pads a message of L bytes to a multiple of 8:
//
//   head (1 byte: random, low three bits = P) | P random bytes | 2 random salt bytes |
//   message (L bytes) | 7 zero bytes,    P = (8 - (L + 10) mod 8) mod 8
//
// and enciphers block by block with I = B xor C, O = TEA(I) xor X, then X = I and C = O (both
// zero at the start). Deciphering checks the zero trailer, which catches a wrong key or damaged
// text. The random bytes come from the C library generator (see KPLoginRandomGenerator).

#include <cstddef>
#include <cstdint>

void teaEncryptBlock(const uint8_t* in, const uint8_t* key, uint8_t* out);
void teaDecryptBlock(const uint8_t* in, const uint8_t* key, uint8_t* out);

// L + 10 + P: the padded length, a multiple of 8 and at least 16.
size_t teaEncryptedLength(size_t messageLength);

// Writes teaEncryptedLength(length) bytes of ciphertext into out, which must have room for them,
// and stores that count in outLength. Always succeeds.
void teaEncrypt(const uint8_t* message, size_t length, const uint8_t* key, uint8_t* out, size_t* outLength);

// Deciphers length bytes. On entry *inOutLength is the capacity of out; on success it becomes the
// message length. Fails for a length that is not a multiple of 8 or below 16, a head byte that
// promises more padding than there is, a message longer than the capacity, or a trailer that is
// not zero.
bool teaDecrypt(const uint8_t* cipher, size_t length, const uint8_t* key, uint8_t* out, size_t* inOutLength);
