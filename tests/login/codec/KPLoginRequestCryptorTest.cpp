#include "login/codec/KPLoginRequestCryptor.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <thread>
#include <vector>

#include "login/codec/KPLoginBase64.h"
#include "login/codec/KPLoginTea.h"
#include "tests/login/LoginTestSupport.h"

using LoginTestSupport::bytesFromText;

namespace {

constexpr std::time_t kSomeSecond = 1'420'000'000;

} // namespace

TEST(KPLoginRequestCryptorTest, KeysAreSixteenLettersAndDigitsFixedBySecond)
{
    for (std::time_t now : { std::time_t { 0 }, kSomeSecond, kSomeSecond + 1, std::time_t { 0x7fffffff } }) {
        SCOPED_TRACE(now);
        std::string key = KPLoginRequestCryptor::getRandomKeyForTesting(now);
        ASSERT_EQ(key.size(), KPLoginRequestCryptor::kKeyLength);
        for (char c : key)
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
        EXPECT_EQ(KPLoginRequestCryptor::getRandomKeyForTesting(now), key)
            << "keys made within the same second are equal";
    }
    EXPECT_NE(KPLoginRequestCryptor::getRandomKeyForTesting(kSomeSecond),
        KPLoginRequestCryptor::getRandomKeyForTesting(kSomeSecond + 1));
    EXPECT_EQ(KPLoginRequestCryptor::getRandomKey().size(), 16u);
}

// The generator's value is scaled to an index in 64 bits; in 32 bits rand() times 62 overflows and
// the index goes negative (a read before the table, caught by the sanitizers). Scaled rightly,
// every one of the 62 characters turns up, the last ones of the table included.
TEST(KPLoginRequestCryptorTest, KeyCharactersCoverTheWholeTable)
{
    std::set<char> seen;
    for (std::time_t now = kSomeSecond; now < kSomeSecond + 500; ++now) {
        for (char c : KPLoginRequestCryptor::getRandomKeyForTesting(now))
            seen.insert(c);
    }
    EXPECT_EQ(seen.size(), 62u);
    EXPECT_TRUE(seen.contains('z'));
    EXPECT_TRUE(seen.contains('0'));
}

TEST(KPLoginRequestCryptorTest, RequestBodyIsTheKeyFollowedByTheCiphertext)
{
    const KPLoginBytes message = bytesFromText("31 bytes of a header and more..");
    ASSERT_EQ(message.size(), 31u);
    const std::string key = KPLoginRequestCryptor::getRandomKeyForTesting(kSomeSecond);
    std::optional<std::string> body = KPLoginRequestCryptor::encryptMsg(message, key);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->find_first_of("\r\n"), std::string::npos) << "one line";
    EXPECT_EQ(body->size() % 4, 0u) << "padded";

    KPLoginBytes decoded = KPLoginBase64::dataFromBase64StringFlags(*body, KPLoginBase64::kOneLine);
    ASSERT_EQ(decoded.size(), 16u + 48u);
    EXPECT_EQ(std::string(decoded.begin(), decoded.begin() + 16), key);

    KPLoginBytes cipher(decoded.begin() + 16, decoded.end());
    std::string answerForm = KPLoginBase64::base64StringFromDataFlags(cipher, KPLoginBase64::kOneLine);
    EXPECT_EQ(KPLoginRequestCryptor::decryptMsg(answerForm, key), message);

    std::optional<KPLoginDecryptedRequest> split = KPLoginRequestCryptor::decryptRequestMsg(*body);
    ASSERT_TRUE(split);
    EXPECT_EQ(split->key, key);
    EXPECT_EQ(split->message, message);
}

TEST(KPLoginRequestCryptorTest, AnswerHasNoKeyInFront)
{
    const KPLoginBytes message = bytesFromText("answer");
    const std::string key = "AbCdEfGh01234567";
    std::optional<std::string> answer = KPLoginRequestCryptor::encryptData(message, key);
    ASSERT_TRUE(answer);
    EXPECT_EQ(KPLoginBase64::dataFromBase64StringFlags(*answer, KPLoginBase64::kOneLine).size(),
        teaEncryptedLength(message.size()));
    EXPECT_EQ(KPLoginRequestCryptor::decryptMsg(*answer, key), message);
}

TEST(KPLoginRequestCryptorTest, SecondRequestInTheSameSecondRepeatsTheFirst)
{
    const KPLoginBytes message = bytesFromText("a request frame");
    std::string firstKey = KPLoginRequestCryptor::getRandomKeyForTesting(kSomeSecond);
    std::optional<std::string> first = KPLoginRequestCryptor::encryptMsg(message, firstKey);
    std::string secondKey = KPLoginRequestCryptor::getRandomKeyForTesting(kSomeSecond);
    std::optional<std::string> second = KPLoginRequestCryptor::encryptMsg(message, secondKey);
    EXPECT_EQ(firstKey, secondKey);
    EXPECT_EQ(first, second) << "re-seeding with the same second repeats key and random bytes";
}

TEST(KPLoginRequestCryptorTest, AnswersThatCannotBeDecipheredYieldNothing)
{
    const std::string key = "AbCdEfGh01234567";
    const std::string good = *KPLoginRequestCryptor::encryptData(bytesFromText("answer body"), key);
    static const struct {
        const char* name;
        std::string text;
        std::string key;
    } cases[] = {
        { "empty text", "", key },
        { "not Base64 at all", "???? !!!!", key },
        { "too short", "QUJD", key },
        { "a wrong key", good, "AbCdEfGh01234568" },
        { "a truncated text", good.substr(0, good.size() - 4), key },
        { "the request form, with the key in front",
            *KPLoginRequestCryptor::encryptMsg(bytesFromText("answer body"), key), key },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(KPLoginRequestCryptor::decryptMsg(c.text, c.key));
    }
    EXPECT_FALSE(KPLoginRequestCryptor::decryptRequestMsg("QUJD")) << "too short to hold a key";
    EXPECT_FALSE(KPLoginRequestCryptor::decryptRequestMsg(good)) << "an answer is not a request";
}

TEST(KPLoginRequestCryptorTest, ShortKeysAreZeroFilled)
{
    const KPLoginBytes message = bytesFromText("m");
    std::optional<std::string> answer = KPLoginRequestCryptor::encryptData(message, "short");
    ASSERT_TRUE(answer);
    EXPECT_EQ(KPLoginRequestCryptor::decryptMsg(*answer, std::string("short\0\0\0\0\0\0\0\0\0\0\0", 16)), message);
    EXPECT_EQ(KPLoginRequestCryptor::decryptMsg(*answer, "short"), message);
}

// Requests run on several workers at once, each drawing a key and padding from the one process-wide
// generator; every body must still come apart into its own key and message.
TEST(KPLoginRequestCryptorTest, ConcurrentRequestsKeepTheirOwnKeysAndMessages)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([t, &failures] {
            for (int round = 0; round < kRounds; ++round) {
                KPLoginBytes message(static_cast<size_t>(round % 50), static_cast<uint8_t>(t));
                std::string key = KPLoginRequestCryptor::getRandomKey();
                std::optional<std::string> body = KPLoginRequestCryptor::encryptMsg(message, key);
                std::optional<KPLoginDecryptedRequest> back
                    = body ? KPLoginRequestCryptor::decryptRequestMsg(*body) : std::nullopt;
                if (!back || back->key != key || back->message != message)
                    ++failures[static_cast<size_t>(t)];
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
}
