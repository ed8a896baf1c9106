// A fetcher whose every address has bytes of its own (with a NUL and a high
// byte in them, so a copy must be exact) in a numbered version that the test
// moves on; with validators on, each version has its ETag and Last-Modified,
// and a fetch that sends the current ones gets a 304. It can be told to fail
// every fetch, and counts the fetches of each address and what they sent.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

#include "fetch.hpp"

namespace vt::testing {

class ScriptedFetcher : public Fetcher {
public:
    explicit ScriptedFetcher(bool validators = false) : validators_(validators) {}

    FetchResult fetch(const std::string& address) override { return fetch_if(address, {}); }

    FetchResult fetch_if(const std::string& address, const Validators& sent) override {
        std::unique_lock<std::mutex> g(lock_);
        ++calls_[address];
        let_go_.wait(g, [this] { return !held_; });
        last_sent_[address] = sent;
        if (failing_) return {{}, {}, "status 503", 503};
        const int v = version_[address];
        FetchResult r;
        r.typ = address.find(".png") != std::string::npos ? "image/png" : "application/json";
        if (validators_) {
            r.etag = "\"v" + std::to_string(v) + "\"";
            r.last_modified = "Mon, 21 Dec 2026 12:0" + std::to_string(v % 10) + ":00 GMT";
            if (sent.etag == r.etag) {
                r.not_modified = true;
                return r;
            }
        }
        r.body = body(address, v);
        return r;
    }

    // The bytes an address gives in version v; `size` pads them.
    std::string body(const std::string& address, int v) const {
        std::string b = "bytes of " + address + " #" + std::to_string(v) + std::string("\0\xff\n", 3);
        if (b.size() < size_) b.resize(size_, 'x');
        return b;
    }
    // The bytes it gives now.
    std::string current(const std::string& address) {
        std::lock_guard<std::mutex> g(lock_);
        return body(address, version_[address]);
    }
    void change(const std::string& address) {
        std::lock_guard<std::mutex> g(lock_);
        ++version_[address];
    }
    // While held, every fetch waits (the test lets it go before it ends).
    void hold(bool held) {
        {
            std::lock_guard<std::mutex> g(lock_);
            held_ = held;
        }
        let_go_.notify_all();
    }
    void fail(bool failing) {
        std::lock_guard<std::mutex> g(lock_);
        failing_ = failing;
    }
    void pad_to(std::size_t bytes) {
        std::lock_guard<std::mutex> g(lock_);
        size_ = bytes;
    }
    int calls(const std::string& address) {
        std::lock_guard<std::mutex> g(lock_);
        return calls_[address];
    }
    int calls() {
        std::lock_guard<std::mutex> g(lock_);
        int n = 0;
        for (const auto& [a, c] : calls_) n += c;
        return n;
    }
    Validators last_sent(const std::string& address) {
        std::lock_guard<std::mutex> g(lock_);
        return last_sent_[address];
    }

private:
    const bool validators_;
    std::mutex lock_;  // guards everything below
    std::map<std::string, int> version_, calls_;
    std::map<std::string, Validators> last_sent_;
    std::condition_variable let_go_;
    bool held_ = false;
    bool failing_ = false;
    std::size_t size_ = 0;
};

}  // namespace vt::testing
