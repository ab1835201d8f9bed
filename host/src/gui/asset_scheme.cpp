/*
 * Serves the embedded files to WebKit under the application scheme. onRequest looks a path up
 * among the embedded files only when the request URI belongs to the app origin. It decompresses
 * the match and passes it to finish, which wraps the body in a response with its type and a
 * no-cache header. A foreign origin or an unknown path gets 404. An exception while decompressing
 * gets 500 with its message as the body. registerAssetScheme installs onRequest on the context and
 * marks the scheme secure and CORS-enabled.
 */
#include "asset_scheme.hpp"

#include <string>

#include "../app_origin.hpp"
#include "../assets.hpp"

namespace kavrol::host {

namespace {

void finish(WebKitURISchemeRequest* request, int status, const char* reason, std::string_view mime, std::string body) {
  // The body moves to the heap so GBytes can point at it without copying. The free function
  // deletes the string when the last reference to the bytes is dropped.
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, status, reason);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", std::string(mime).c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  // After the headers: setting them drops a type set before.
  webkit_uri_scheme_response_set_content_type(response, std::string(mime).c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  // Only this function's own references are released here. Any object still referenced elsewhere
  // stays alive.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void onRequest(WebKitURISchemeRequest* request, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  const EmbeddedFile* file =
      uri != nullptr && isAppOrigin(uri) ? findAsset(embeddedFiles(), path != nullptr ? path : "") : nullptr;
  if (file == nullptr) {
    finish(request, 404, "Not Found", "text/plain; charset=utf-8", "not found");
    return;
  }
  try {
    finish(request, 200, "OK", mimeTypeFor(file->path), decompressAsset(*file));
  } catch (const std::exception& e) {
    // The exception text is sent to the page as the plain-text body.
    finish(request, 500, "Internal Server Error", "text/plain; charset=utf-8", e.what());
  }
}

}  // namespace

void registerAssetScheme(WebKitWebContext* context) {
  const std::string scheme(APP_SCHEME);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), onRequest, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace kavrol::host
