// Fuzz entry point for the local cloud's HTTP request parser: feeds the input in pieces whose sizes
// come from the input itself, with small caps so that both are reached, and checks what every
// request taken off the parser promises.

#include "http/httprequestparser.h"

#include "../fuzzcheck.h"

#include <cstdint>

namespace {

constexpr int kHeaderCap = 512;
constexpr int kBodyCap = 1024;

void checkRequest(const HttpRequest& request)
{
    fuzzCheck(!request.method.isEmpty(), "a request has a method");
    fuzzCheck(request.target.startsWith('/'), "the target is a path");
    fuzzCheck(request.body.size() <= kBodyCap, "the body stays under its cap");
    const QByteArray length = request.header("content-length");
    fuzzCheck(length.isEmpty() ? request.body.isEmpty() : request.body.size() == length.toInt(),
              "the body is Content-Length bytes");
    fuzzCheck(request.header("transfer-encoding").isEmpty(), "no chunked request is taken");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    // First byte: piece size (0 = all at once); the rest is the stream.
    const size_t piece = data[0] == 0 ? size : data[0];
    HttpRequestParser parser(kHeaderCap, kBodyCap);
    for (size_t at = 1; at < size; at += piece) {
        const size_t n = piece < size - at ? piece : size - at;
        parser.feed(QByteArray(reinterpret_cast<const char*>(data + at), int(n)));
        HttpRequest request;
        HttpRequestParser::Status status;
        while ((status = parser.next(&request)) == HttpRequestParser::Status::Ready) {
            checkRequest(request);
            request = HttpRequest();
        }
        if (status == HttpRequestParser::Status::Failed) {
            fuzzCheck(parser.errorStatus() >= 400 && parser.errorStatus() < 600,
                      "a failure has an error status");
            fuzzCheck(parser.bufferedBytes() == 0, "a failed parser holds nothing");
            break;
        }
        fuzzCheck(parser.bufferedBytes() <= kHeaderCap + 4 + kBodyCap + int(piece),
                  "the buffer stays bounded");
    }
    return 0;
}
