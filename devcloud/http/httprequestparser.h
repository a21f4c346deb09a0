#pragma once

#include "http/httprequest.h"

#include <QByteArray>

// Incremental parser of HTTP/1.0 and HTTP/1.1 requests with Content-Length bodies. Bytes are fed
// as they arrive; each call of next() takes at most one complete request off the front of the
// buffer. The parser never holds more than the header cap plus the body cap of one request, so a
// peer cannot make it allocate without bound. Not thread-safe; one parser per connection.
class HttpRequestParser
{
public:
    enum class Status
    {
        NeedMore, // no complete request yet
        Ready,    // `request` holds the next request
        Failed    // malformed or too large; `errorStatus` is the HTTP status to answer, then close
    };

    static constexpr int DefaultHeaderCap = 16 * 1024;
    static constexpr int DefaultBodyCap = 1024 * 1024;
    static constexpr int MaxHeaderCount = 100;

    explicit HttpRequestParser(int headerCap = DefaultHeaderCap, int bodyCap = DefaultBodyCap);

    // Appends received bytes.
    void feed(const QByteArray& bytes);

    // Tries to take one request off the buffer. After Failed the parser stays failed.
    Status next(HttpRequest* request);

    int errorStatus() const { return m_errorStatus; }
    int bufferedBytes() const { return m_buffer.size() - m_start; }

private:
    Status fail(int status);
    bool parseHead(const QByteArray& head, HttpRequest* request, qint64* contentLength);

    // The offset of the first byte in [from, to) of `needle`, or -1.
    int find(const char* needle, int from, int to) const;

    QByteArray m_buffer;
    int m_start = 0; // bytes at the front of m_buffer that belong to requests already taken
    int m_headerCap;
    int m_bodyCap;
    int m_errorStatus = 0;
};
