#pragma once

// Wraps and unwraps the bodies of the login library's command requests. Every request is
// enciphered under a key made for it alone: a text of 16 ASCII letters and digits whose bytes are
// the TEA key (see KPLoginTea.h). The request body is the Base64 (one line, padded) of the key
// followed by the ciphertext; the answer is the Base64 of a ciphertext under the same key, without
// the key in front.
//
// Keys come from the C library generator seeded with the current time in whole seconds, so keys
// made within the same second are equal, and the padding of the message enciphered next continues
// that sequence.
//
// The account service's side uses decryptRequestMsg to take a request body apart and encryptData
// to write its answer.

#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "login/codec/Forward.h"

// A request body taken apart by the service: the sender's key text and the message.
struct KPLoginDecryptedRequest {
    std::string key;
    KPLoginBytes message;
};

class KPLoginRequestCryptor {
public:
    KPLoginRequestCryptor() = delete;

    static std::string getRandomKey();
    // The request body: Base64 (flags 2) of the key's 16 bytes and the ciphertext under them.
    // Absent only when memory for the buffer cannot be had.
    static std::optional<std::string> encryptMsg(std::span<const uint8_t> msg, std::string_view key);
    // Base64 (flags 2) of the ciphertext alone: the form of an answer.
    static std::optional<std::string> encryptData(std::span<const uint8_t> data, std::string_view key);
    // Deciphers an answer text under the request's key; absent when it cannot be deciphered.
    static std::optional<KPLoginBytes> decryptMsg(std::string_view text, std::string_view key);

    // The service's side: splits a request body into its key and deciphered message; absent when
    // the body is too short to hold a key or cannot be deciphered.
    static std::optional<KPLoginDecryptedRequest> decryptRequestMsg(std::string_view text);

    static constexpr size_t kKeyLength = 16;

    // Testing
    // The key that getRandomKey makes when the clock reads `now`.
    static std::string getRandomKeyForTesting(std::time_t now);

private:
    static std::string makeKey(std::time_t now);
};
