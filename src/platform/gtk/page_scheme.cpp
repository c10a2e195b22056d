#include "platform/gtk/page_scheme.h"

#include <brotli/decode.h>

#include <string>

#include "platform/gtk/page_files.h"
#include "platform/gtk/page_policy.h"

namespace zuzu::gtk {
namespace {

const PageFile* find_file(std::string_view path) {
  if (path == "/" || path.empty()) path = "/index.html";
  for (const auto& file : page_files()) {
    if (file.path == path) return &file;
  }
  return nullptr;
}

void fail(WebKitURISchemeRequest* request, const char* why) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, why);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!uri || !is_app_uri(uri)) return fail(request, "not found");
  const char* path = webkit_uri_scheme_request_get_path(request);
  const PageFile* file = find_file(path ? path : "");
  if (!file) return fail(request, "not found");

  // Decompressed per request: the page loads each file once, and keeping the plain copies
  // around would double what the page costs in memory.
  auto* plain = static_cast<std::uint8_t*>(g_malloc(file->size ? file->size : 1));
  std::size_t size = file->size;
  if (BrotliDecoderDecompress(file->brotli_size, file->brotli, &size, plain) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      size != file->size) {
    g_free(plain);
    return fail(request, "damaged page file");
  }
  GInputStream* stream = g_memory_input_stream_new_from_data(plain, size, g_free);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  // The type goes among the headers: replacing the headers drops a type set on its own, and
  // with nosniff an untyped stylesheet applies no rule at all.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", std::string(file->mime).c_str());
  soup_message_headers_append(headers, "Content-Security-Policy",
                              std::string(kContentSecurityPolicy).c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace

bool is_app_uri(std::string_view uri) { return uri.starts_with(kAppRoot); }

void register_page_scheme(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, std::string(kScheme).c_str(), serve, nullptr,
                                         nullptr);
}

}  // namespace zuzu::gtk
