#pragma once

// The floor of an asynchronous loader, in bare libcurl: the least any loader whose caller does
// not wait for the reply must do. The request goes on the wire from the calling thread (one
// multi handle, curl's socket interface), and the reply is read by another thread that waits on
// the sockets and calls the completion there, as a delegate queue's operation runs. Nothing
// else: no tasks, no queues, no copies. Set up as BareCurl (same header fields, encodings, kept
// connection), so that the two differ only by the reply being read on a thread that was asleep
// rather than by the thread that sent the request. One request at a time.

#include <curl/curl.h>

#include <sys/epoll.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/BareCurl.h"
#include "bench/PairedTiming.h"

namespace fieldlark::bench {

class TwoThreadCurl {
public:
    // A POST of `body` when there is one, else a GET; `headerLines` are "Name: value" lines.
    TwoThreadCurl(const std::string& url, std::optional<std::string> body, const std::vector<std::string>& headerLines)
        : body_(std::move(body))
    {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi_ = curl_multi_init();
        epoll_ = epoll_create1(EPOLL_CLOEXEC);
        curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &TwoThreadCurl::onSocket);
        curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
        easy_ = curl_easy_init();
        headers_ = BareCurl::setUpLikeTheLoader(easy_, url, body_, headerLines, &reply_);
        reader_ = std::thread([this] { read(); });
    }
    ~TwoThreadCurl()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        reader_.join();
        curl_multi_cleanup(multi_);
        curl_easy_cleanup(easy_);
        curl_slist_free_all(headers_);
        ::close(epoll_);
    }
    TwoThreadCurl(const TwoThreadCurl&) = delete;
    TwoThreadCurl& operator=(const TwoThreadCurl&) = delete;

    // Sends the request and returns; `completion` runs on the reading thread with the microseconds
    // from this call to the reply's end, or -1 when the request failed or the reply was not a 200
    // with a body. `reply()` holds the body until the next request.
    void start(std::function<void(double)> completion)
    {
        std::lock_guard lock(mutex_);
        reply_.clear();
        done_ = false;
        completion_ = std::move(completion);
        start_ = BenchClock::now();
        curl_multi_add_handle(multi_, easy_);
        int running = 0;
        curl_multi_socket_action(multi_, CURL_SOCKET_TIMEOUT, 0, &running);
    }
    // `start` with the completion timed on the reading thread and waited for.
    double perform()
    {
        start(nullptr);
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [&] { return done_; });
        return took_;
    }
    const std::string& reply() const { return reply_; }

private:
    void read()
    {
        epoll_event events[8];
        for (;;) {
            long due = -1;
            {
                std::lock_guard lock(mutex_);
                if (stopping_)
                    return;
                curl_multi_timeout(multi_, &due);
            }
            // Bounded, so that the destructor is seen and curl's timers are kept.
            const int waitMs = due < 0 || due > 50 ? 50 : static_cast<int>(due);
            const int count = epoll_wait(epoll_, events, 8, waitMs);
            std::function<void(double)> completion;
            double took = -1;
            std::unique_lock lock(mutex_);
            int running = 0;
            for (int i = 0; i < count; ++i) {
                int flags = 0;
                if (events[i].events & EPOLLIN)
                    flags |= CURL_CSELECT_IN;
                if (events[i].events & EPOLLOUT)
                    flags |= CURL_CSELECT_OUT;
                if (events[i].events & (EPOLLERR | EPOLLHUP))
                    flags |= CURL_CSELECT_ERR;
                curl_multi_socket_action(multi_, events[i].data.fd, flags, &running);
            }
            if (count <= 0)
                curl_multi_socket_action(multi_, CURL_SOCKET_TIMEOUT, 0, &running);
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
                if (message->msg != CURLMSG_DONE)
                    continue;
                const CURLcode result = message->data.result;
                curl_multi_remove_handle(multi_, easy_);
                long status = 0;
                curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
                took = took_ = result == CURLE_OK && status == 200 && !reply_.empty() ? microsecondsSince(start_) : -1;
                done_ = true;
                finished_.notify_all();
                completion = std::move(completion_);
            }
            lock.unlock();
            if (completion)
                completion(took);
        }
    }

    static int onSocket(CURL*, curl_socket_t socket, int what, void* self, void*)
    {
        const int epoll = static_cast<TwoThreadCurl*>(self)->epoll_;
        if (what == CURL_POLL_REMOVE) {
            epoll_ctl(epoll, EPOLL_CTL_DEL, socket, nullptr);
            return 0;
        }
        epoll_event interest {};
        interest.data.fd = socket;
        if (what & CURL_POLL_IN)
            interest.events |= EPOLLIN;
        if (what & CURL_POLL_OUT)
            interest.events |= EPOLLOUT;
        if (epoll_ctl(epoll, EPOLL_CTL_MOD, socket, &interest) != 0)
            epoll_ctl(epoll, EPOLL_CTL_ADD, socket, &interest);
        return 0;
    }

    std::optional<std::string> body_;
    CURLM* multi_ = nullptr;
    CURL* easy_ = nullptr;
    curl_slist* headers_ = nullptr;
    int epoll_ = -1;
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    bool stopping_ = false;
    double took_ = -1;
    std::function<void(double)> completion_;
    BenchClock::time_point start_;
    std::string reply_;
    std::thread reader_;
};

} // namespace fieldlark::bench
