// The body of the host's responses: owned text, or a view of bytes that
// outlive the response (the embedded asset tree, or a cache entry that the
// body keeps alive). Files and cache hits go out without being copied.
#pragma once

#include <boost/beast/http.hpp>
#include <boost/optional.hpp>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace vt {

class Payload {
public:
    Payload() = default;
    Payload& operator=(std::string text) {
        owned_ = std::move(text);
        view_ = {};
        keep_.reset();
        viewing_ = false;
        return *this;
    }
    // Send `bytes` as they lie; `keep` holds whatever owns them for as long as the body lives.
    void refer(std::string_view bytes, std::shared_ptr<const void> keep = nullptr) {
        owned_.clear();
        view_ = bytes;
        keep_ = std::move(keep);
        viewing_ = true;
    }
    std::string_view view() const { return viewing_ ? view_ : std::string_view(owned_); }
    std::size_t size() const { return view().size(); }
    bool empty() const { return size() == 0; }
    void clear() { *this = std::string(); }

    friend bool operator==(const Payload& p, std::string_view s) { return p.view() == s; }
    friend bool operator==(const Payload& a, const Payload& b) { return a.view() == b.view(); }
    friend std::ostream& operator<<(std::ostream& out, const Payload& p) { return out << p.view(); }

private:
    std::string owned_;
    std::string_view view_;
    std::shared_ptr<const void> keep_;
    bool viewing_ = false;
};

// The Beast body type over Payload, for writing responses only.
struct payload_body {
    using value_type = Payload;

    static std::uint64_t size(const value_type& body) { return body.size(); }

    class writer {
    public:
        using const_buffers_type = boost::asio::const_buffer;

        template <bool isRequest, class Fields>
        writer(const boost::beast::http::header<isRequest, Fields>&, const value_type& body) : body_(body) {}

        void init(boost::beast::error_code& ec) { ec = {}; }

        boost::optional<std::pair<const_buffers_type, bool>> get(boost::beast::error_code& ec) {
            ec = {};
            std::string_view v = body_.view();
            return {{const_buffers_type(v.data(), v.size()), false}};
        }

    private:
        const value_type& body_;
    };
};

}  // namespace vt
