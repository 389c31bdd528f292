// Cost of the login library's per-request cipher on a frame of typical size: a 200-byte request
// frame enciphered and deciphered again, once with the bare chaining mode and once in the text
// form that travels (key generation left out: it re-seeds the generator, once per request).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "login/codec/KPLoginRequestCryptor.h"
#include "login/codec/KPLoginTea.h"

namespace {

constexpr size_t kFrameLength = 200;

KPLoginBytes sampleFrame()
{
    KPLoginBytes frame(kFrameLength);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<uint8_t>(i * 31 + 7);
    return frame;
}

void BM_TeaEncipherDecipher200(benchmark::State& state)
{
    const KPLoginBytes frame = sampleFrame();
    const std::string key = "AbCdEfGh01234567";
    const auto* keyBytes = reinterpret_cast<const uint8_t*>(key.data());
    KPLoginBytes cipher(teaEncryptedLength(frame.size()));
    KPLoginBytes plain(cipher.size());
    std::srand(1);
    for (auto _ : state) {
        size_t cipherLength = 0;
        teaEncrypt(frame.data(), frame.size(), keyBytes, cipher.data(), &cipherLength);
        size_t plainLength = plain.size();
        bool ok = teaDecrypt(cipher.data(), cipherLength, keyBytes, plain.data(), &plainLength);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(plain.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFrameLength));
}
BENCHMARK(BM_TeaEncipherDecipher200);

void BM_CryptorBodyRoundTrip200(benchmark::State& state)
{
    const KPLoginBytes frame = sampleFrame();
    const std::string key = "AbCdEfGh01234567";
    std::srand(1);
    for (auto _ : state) {
        std::optional<std::string> text = KPLoginRequestCryptor::encryptData(frame, key);
        std::optional<KPLoginBytes> back = KPLoginRequestCryptor::decryptMsg(*text, key);
        benchmark::DoNotOptimize(back);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFrameLength));
}
BENCHMARK(BM_CryptorBodyRoundTrip200);

} // namespace

BENCHMARK_MAIN();
