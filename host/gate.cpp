// Gate checks and the route table.
#include "gate.hpp"

#include <string>

#include "answer_types.hpp"
#include "bells.hpp"
#include "files.hpp"
#include "gzip.hpp"
#include "instance.hpp"
#include "paths.hpp"
#include "replies.hpp"
#include "text.hpp"
#include "wrong_address.hpp"

namespace vt {

namespace {

// Screens a request, then answers it from fixed routes, the asset tree or an upstream.
// handle_without_waiting parses the target, checks Host, touches the clock and checks Origin, then
// lets route write the reply or returns false for work that needs an upstream. The handle that
// takes a callback runs that same pass first and starts proxy or bells only on false; the other
// handle wraps it and blocks until the answer is in.
constexpr std::string_view app_folder = "/vantorel/";
constexpr std::string_view app_prefix = "/vantorel";
constexpr std::string_view identity_answer = R"({"user":null,"admin":false,"csrf":""})";

// Host and Origin failures share one 403 text, so the reply does not tell which check failed.
void refuse(Response& res) { standard_error_reply(res, http::status::forbidden, "not here"); }
void bad_request(Response& res) { standard_error_reply(res, http::status::bad_request, "bad request"); }

// The endpoints that act for a page: fetch upstream, mint cache keys, answer who is signed in.
bool is_endpoint(std::string_view path) {
    return path == "/vantorel/proxy.php" || path == "/vantorel/bells.php" || path == "/vantorel/api.php";
}

// Every Sec-Fetch-Site header of the request passes.
bool every_fetch_site_allowed(const Request& req) {
    auto [from, to] = req.equal_range("Sec-Fetch-Site");
    for (auto it = from; it != to; ++it)
        if (!fetch_site_allowed(it->value())) return false;
    return true;
}

}  // namespace

bool host_allowed(std::string_view host, std::string_view accepted_host) {
    return host == accepted_host;
}

bool public_host_allowed(std::string_view host, const std::vector<std::string>& public_hosts) {
    for (const auto& name : public_hosts)
        if (host == name) return true;
    return false;
}

std::string forwarded_origin(std::string_view forwarded_proto, std::string_view host) {
    if (forwarded_proto.empty()) forwarded_proto = "http";
    if (forwarded_proto != "https" && forwarded_proto != "http") return {};
    return std::string(forwarded_proto) + "://" + std::string(host);
}

bool origin_allowed(std::string_view first_origin, std::string_view accepted_origin) {
    return first_origin.empty() || first_origin == accepted_origin;
}

bool fetch_site_allowed(std::string_view sec_fetch_site) {
    for (;;) {
        auto comma = sec_fetch_site.find(',');
        auto member = trim(sec_fetch_site.substr(0, comma));
        if (member == "cross-site" || member == "same-site") return false;
        if (comma == std::string_view::npos) return true;
        sec_fetch_site.remove_prefix(comma + 1);
    }
}

// Settings, clock, tree and upstream are held by reference or pointer and must outlive the gate;
// the accepted host and origin are the gate's own copies.
Gate::Gate(const Settings& settings, LastSeenClock& clock, const AssetTree& tree,
           Upstream* upstream)
    : settings_(settings),
      accepted_host_(settings.accepted_host()),
      accepted_origin_(settings.accepted_origin()),
      clock_(clock),
      tree_(tree),
      upstream_(upstream) {}

bool Gate::host_allowed_here(std::string_view host) const {
    return settings_.site ? public_host_allowed(host, settings_.public_hosts) : host_allowed(host, accepted_host_);
}

std::string Gate::origin_here(const Request& req, std::string_view host) const {
    if (!settings_.site) return accepted_origin_;
    // Several X-Forwarded-Proto headers name no one scheme: no origin passes.
    if (req.count("X-Forwarded-Proto") > 1) return {};
    return forwarded_origin(req["X-Forwarded-Proto"], host);
}

void Gate::handle(const Request& req, Response& res) {
    auto work = decide(req, res);
    if (!work) return;
    wait_for_answer([&](Answer done) { finish(req, std::move(*work), std::move(done)); }, res);
}

void Gate::finish(const Request& req, UpstreamWork work, Answer done) {
    if (auto* miss = std::get_if<ProxyMiss>(&work)) return proxy_fetch(std::move(*miss), *upstream_, std::move(done));
    bells(req, *upstream_, std::move(done));
}

std::optional<UpstreamWork> Gate::decide(const Request& req, Response& res) {
    // A target that is neither origin nor absolute form cannot be understood.
    auto parts = split_target(req.target());
    if (!parts) { bad_request(res); return std::nullopt; }
    auto path = percent_decode(parts->path);
    if (!path || path->find('\0') != std::string::npos) { bad_request(res); return std::nullopt; }
    // Two Host headers name no one host.
    if (req.count(http::field::host) > 1) { bad_request(res); return std::nullopt; }

    // 1. Host, byte for byte; an absolute target's own host counts.
    std::string_view host = parts->absolute ? parts->authority : req[http::field::host];
    if (!host_allowed_here(host)) {
        if (settings_.site || !wrong_address_reply(res, host, settings_)) refuse(res);
        return std::nullopt;
    }
    // 2. The request counts as activity.
    clock_.touch();
    // 3. Origin, first value; several Origin headers name no one page, so they are refused.
    if (req.count(http::field::origin) > 1) { refuse(res); return std::nullopt; }
    std::string_view origin = req[http::field::origin];
    if (!origin.empty() && !origin_allowed(origin, origin_here(req, host))) { refuse(res); return std::nullopt; }
    // Pages of other sites (an image or script tag sends no Origin) may not drive the endpoints.
    if (is_endpoint(*path) && !every_fetch_site_allowed(req)) {
        refuse(res);
        make_inert(res);
        return std::nullopt;
    }
    // Of the upstream routes only cache hits and refused queries are answered here.
    if (upstream_) {
        if (*path == "/vantorel/bells.php") return BellsRequest{};
        if (*path == "/vantorel/proxy.php") {
            if (auto miss = proxy_without_fetch(parts->query, wanted(req), res, *upstream_)) return std::move(*miss);
            return std::nullopt;
        }
    }
    // 4. Routes.
    route(req, res, *path, parts->path, parts->has_query ? parts->query : std::string_view{});
    return std::nullopt;
}

void Gate::route(const Request& req, Response& res, std::string_view path,
                 std::string_view raw_path, std::string_view query) {
    if (path == "/ping") {
        res.result(http::status::no_content);
        // The mark that tells a later start our copy holds the port.
        res.set(ping_mark_field, ping_mark());
        return;
    }
    if (path == "/vantorel/proxy.php" || path == "/vantorel/bells.php") {
        // Only reached without an upstream (tests): the routes are absent.
        return standard_error_reply(res, http::status::not_found, "404 page not found");
    }
    if (path == "/vantorel/api.php") {
        res.result(http::status::ok);
        res.set(http::field::content_type, "application/json");
        res.body() = std::string(identity_answer);
        res.prepare_payload();
        return;
    }
    if (path == "/vantorel/admin.php" || path.starts_with("/members/")) {
        if (path.ends_with(".js")) {
            res.result(http::status::ok);
            res.set(http::field::content_type, "text/javascript");
            res.body().clear();
            res.prepare_payload();
            return;
        }
        return standard_redirect_reply(req, res, settings_.site_base_address + std::string(path),
                                       http::status::found);
    }
    if (path == "/index.html" || path == "/") {
        // The site's own server is the site: its pages are its home.
        if (settings_.site) return standard_redirect_reply(req, res, app_folder, http::status::found);
        return standard_redirect_reply(req, res, settings_.site_base_address + "/",
                                       http::status::found);
    }
    if (!path.starts_with(app_folder)) {
        return standard_redirect_reply(req, res, app_folder, http::status::found);
    }

    // 8. Static files, below the prefix.
    res.set(http::field::cache_control, "no-cache");
    if (!path.starts_with(app_prefix) || !raw_path.starts_with(app_prefix))
        return standard_error_reply(res, http::status::not_found, "404 page not found");
    FileRequest file;
    file.method = req.method();
    file.path = path.substr(app_prefix.size());
    file.query = query;
    file.range = req[http::field::range];
    file.if_range = req[http::field::if_range];
    file.if_none_match = req[http::field::if_none_match];
    file.gzip = accepts_gzip(req[http::field::accept_encoding]);
    serve_file(file, res, tree_);
}

}  // namespace vt
