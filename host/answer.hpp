// Handlers that may answer later: the answer goes to a callback, which the
// server turns into the reply on the request's connection.
#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <memory>

#include "http_types.hpp"

namespace vt {

using Answer = std::function<void(Response&&)>;

// One answer from ways that race (a fetch landing, a deadline passing): the
// first call is passed on, later ones are dropped. Copies share the guard.
inline Answer answer_once(Answer done) {
    auto sent = std::make_shared<std::atomic<bool>>(false);
    auto target = std::make_shared<Answer>(std::move(done));
    return [sent, target](Response&& res) {
        if (!sent->exchange(true)) (*target)(std::move(res));
    };
}

// Run an answering handler and wait for its answer on this thread.
template <class Start>
void wait_for_answer(Start start, Response& res) {
    auto promise = std::make_shared<std::promise<Response>>();
    auto future = promise->get_future();
    start(answer_once([promise](Response&& r) { promise->set_value(std::move(r)); }));
    res = future.get();
}

}  // namespace vt
