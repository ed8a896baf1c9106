// The request and response types every handler of the host works on.
// The build defines BOOST_BEAST_USE_STD_STRING_VIEW, so Beast's string_view
// is std::string_view in every file.
#pragma once

#include <boost/beast/http.hpp>

#include "payload_body.hpp"

namespace vt {
namespace http = boost::beast::http;
using Request = http::request<http::string_body>;
// Bodies are owned text or views of bytes that outlive the reply (payload_body.hpp).
using Response = http::response<payload_body>;
}  // namespace vt
