#pragma once

// The bare side of the loader's paired benchmarks (PairedTiming.h): libcurl alone on one easy
// handle kept for every request, so its connection is reused as the loader's pool reuses its
// own, and set up as the loader sets its transfers (HTTP/1.1, the same accepted encodings, no
// proxy, no "Expect: 100-continue", the server's certificate checked against the given
// authority). Used by one thread at a time.

#include <curl/curl.h>

#include <optional>
#include <string>
#include <vector>

#include "bench/PairedTiming.h"

namespace fieldlark::bench {

class BareCurl {
public:
    // A POST of `body` when there is one, else a GET; `headerLines` are "Name: value" lines.
    BareCurl(const std::string& url, std::optional<std::string> body, const std::vector<std::string>& headerLines,
        const std::string& caFile = {})
        : body_(std::move(body))
    {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        easy_ = curl_easy_init();
        headers_ = setUpLikeTheLoader(easy_, url, body_, headerLines, &reply_, caFile);
    }
    // Sets `easy` up as the loader sets its transfers, its reply appended to `reply`; answers the
    // header list, which the caller frees once the handle is done with.
    static curl_slist* setUpLikeTheLoader(CURL* easy, const std::string& url, const std::optional<std::string>& body,
        const std::vector<std::string>& headerLines, std::string* reply, const std::string& caFile = {})
    {
        curl_slist* headers = curl_slist_append(nullptr, "Expect:");
        bool ownEncodings = false;
        for (const auto& line : headerLines) {
            headers = curl_slist_append(headers, line.c_str());
            ownEncodings = ownEncodings || line.rfind("Accept-Encoding:", 0) == 0;
        }
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        // As the loader: a request naming its own encodings takes the body as it came.
        if (!ownEncodings)
            curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        if (!caFile.empty())
            curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &BareCurl::collect);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, reply);
        if (body) {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body->data());
        }
        return headers;
    }
    ~BareCurl()
    {
        curl_easy_cleanup(easy_);
        curl_slist_free_all(headers_);
    }
    BareCurl(const BareCurl&) = delete;
    BareCurl& operator=(const BareCurl&) = delete;

    // Microseconds the request took, or -1 when it failed or the reply was not a 200 with a body.
    double perform()
    {
        reply_.clear();
        const auto start = BenchClock::now();
        long status = 0;
        if (curl_easy_perform(easy_) != CURLE_OK
            || curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200 || reply_.empty())
            return -1;
        return microsecondsSince(start);
    }
    const std::string& reply() const { return reply_; }
    // The next requests post `body` instead, on the same handle and connection.
    void setBody(std::string body)
    {
        body_ = std::move(body);
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_->size()));
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, body_->data());
    }

private:
    static size_t collect(char* data, size_t size, size_t count, void* reply)
    {
        static_cast<std::string*>(reply)->append(data, size * count);
        return size * count;
    }

    // Sent from where it lies: curl does not copy it.
    std::optional<std::string> body_;
    CURL* easy_ = nullptr;
    curl_slist* headers_ = nullptr;
    std::string reply_;
};

} // namespace fieldlark::bench
