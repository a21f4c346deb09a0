/*
 * Cuts requests out of a growing byte buffer. next() skips blank lines, finds the end of the head,
 * lets parseHead() check and decode it, and then waits until the body is complete. Nothing decoded
 * is kept between calls: while the body is incomplete, m_start stays at the head, which is parsed
 * anew next time. Any violation goes through fail(), whose status stays set and makes feed() and
 * next() do nothing more.
 */
#include "http/httprequestparser.h"

#include <QUrl>

#include <algorithm>

namespace {

bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    return QByteArray("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(const QByteArray& text)
{
    if (text.isEmpty()) {
        return false;
    }
    for (char c : text) {
        if (!isTokenChar(c)) {
            return false;
        }
    }
    return true;
}

// Splits the head into lines ending in CRLF (a bare LF is tolerated).
QList<QByteArray> splitLines(const QByteArray& head)
{
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
    }
    return lines;
}

} // namespace

HttpRequestParser::HttpRequestParser(int headerCap, int bodyCap) : m_headerCap(headerCap), m_bodyCap(bodyCap)
{
}

void HttpRequestParser::feed(const QByteArray& bytes)
{
    if (m_errorStatus != 0) {
        return;
    }
    // Requests already taken stay at the front until they are half the buffer: removing them
    // after every request would move the rest of a long pipeline each time.
    if (m_start > 0 && m_start >= m_buffer.size() / 2) {
        m_buffer.remove(0, m_start);
        m_start = 0;
    }
    m_buffer += bytes;
}

HttpRequestParser::Status HttpRequestParser::fail(int status)
{
    // The buffer is released here, and feed() drops later bytes, so a failed parser holds no
    // input.
    m_errorStatus = status;
    m_buffer.clear();
    m_start = 0;
    return Status::Failed;
}

int HttpRequestParser::find(const char* needle, int from, int to) const
{
    const char* data = m_buffer.constData();
    const int length = int(qstrlen(needle));
    const char* found = std::search(data + from, data + to, needle, needle + length);
    // The result counts from the start of m_buffer, not from `from`.
    return found == data + to ? -1 : int(found - data);
}

HttpRequestParser::Status HttpRequestParser::next(HttpRequest* request)
{
    if (m_errorStatus != 0) {
        return Status::Failed;
    }
    // Empty lines between requests are ignored.
    const int size = m_buffer.size();
    while (m_start < size && (m_buffer.at(m_start) == '\r' || m_buffer.at(m_start) == '\n')) {
        ++m_start;
    }
    if (m_start == size) {
        m_buffer.clear();
        m_start = 0;
        return Status::NeedMore;
    }

    // The head's end is looked for only as far as a head may reach, so a long pipeline behind the
    // front request is never scanned.
    const int limit = qMin(size, m_start + m_headerCap + 4);
    int headEnd = find("\r\n\r\n", m_start, limit);
    int separator = 4;
    // Whichever blank line comes first ends the head. In "A\n\nB\r\n\r\n" the CRLF search gives 4
    // and the LF search 1, so the head ends at 1 with a separator of 2.
    const int lfEnd = find("\n\n", m_start, headEnd >= 0 ? headEnd + 2 : limit);
    if (lfEnd >= 0 && (headEnd < 0 || lfEnd < headEnd)) {
        headEnd = lfEnd;
        separator = 2;
    }
    if (headEnd < 0) {
        // Without an end in sight, more input helps only while the pending bytes are within the
        // cap.
        return size - m_start > m_headerCap ? fail(431) : Status::NeedMore;
    }
    // The cap includes the separator: with 16384, a head of 16380 bytes plus CRLF CRLF just
    // passes.
    if (headEnd + separator - m_start > m_headerCap) {
        return fail(431);
    }

    HttpRequest parsed;
    qint64 contentLength = 0;
    if (!parseHead(m_buffer.mid(m_start, headEnd - m_start), &parsed, &contentLength)) {
        return Status::Failed;
    }
    // Judged from the announced length, so an oversized body is refused before it arrives. It also
    // ensures that the length fits an int below.
    if (contentLength > m_bodyCap) {
        return fail(413);
    }
    const int bodyStart = headEnd + separator;
    if (size - bodyStart < contentLength) {
        return Status::NeedMore;
    }
    parsed.body = m_buffer.mid(bodyStart, int(contentLength));
    m_start = bodyStart + int(contentLength);
    if (m_start == size) {
        m_buffer.clear();
        m_start = 0;
    }
    *request = parsed;
    return Status::Ready;
}

// On false, fail() has already recorded the status to answer, so the caller only reports Failed.
bool HttpRequestParser::parseHead(const QByteArray& head, HttpRequest* request, qint64* contentLength)
{
    const QList<QByteArray> lines = splitLines(head);
    const QList<QByteArray> parts = lines.first().split(' ');
    // Exactly one space between the parts: a double space yields four parts and a 400. Targets
    // that do not begin with "/", such as "*" or a full URL, are refused as well.
    if (parts.size() != 3 || !isToken(parts[0]) || !parts[1].startsWith('/')) {
        fail(400);
        return false;
    }
    const QByteArray& version = parts[2];
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        // "HTTP/2.0" gets 505, while a third part that is no HTTP version at all gets 400.
        fail(version.startsWith("HTTP/") ? 505 : 400);
        return false;
    }
    // Only printable ASCII passes, so the Latin-1 conversion below cannot alter the target.
    for (char c : parts[1]) {
        if (uchar(c) <= 0x20 || uchar(c) >= 0x7f) {
            fail(400);
            return false;
        }
    }
    request->method = parts[0];
    request->target = parts[1];
    const QUrl url(QString::fromLatin1(parts[1]), QUrl::StrictMode);
    if (!url.isValid()) {
        fail(400);
        return false;
    }
    request->path = url.path(QUrl::FullyDecoded);
    request->query = QUrlQuery(url);

    // The request line is not counted: 100 header lines pass, 101 fail.
    if (lines.size() - 1 > MaxHeaderCount) {
        fail(431);
        return false;
    }
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const int colon = line.indexOf(':');
        // Rejects a missing colon, an empty name and a space before the colon. Folded continuation
        // lines fail too, since a space is no token character.
        if (colon <= 0 || !isToken(line.left(colon))) {
            fail(400);
            return false;
        }
        const QByteArray name = line.left(colon).toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request->headerLines.append(qMakePair(line.left(colon), value));
        if (request->headers.contains(name)) {
            // Two different lengths would leave the end of the body ambiguous. Equal repeats
            // collapse into one value, as joining them would break the digit check below.
            if (name == "content-length" && request->headers.value(name) != value) {
                fail(400);
                return false;
            }
            if (name != "content-length") {
                request->headers[name] += ", " + value;
            }
        } else {
            request->headers.insert(name, value);
        }
    }

    // Chunked bodies are not decoded; ignoring the header would make the body's bytes look like
    // the next request.
    if (request->headers.contains("transfer-encoding")) {
        fail(501);
        return false;
    }
    *contentLength = 0;
    if (request->headers.contains("content-length")) {
        const QByteArray text = request->headers.value("content-length");
        // 18 digits always fit a qint64, so the conversion below cannot overflow.
        if (text.isEmpty() || text.size() > 18) {
            fail(text.isEmpty() ? 400 : 413);
            return false;
        }
        // Digits only, so "+5" and "-1" are refused.
        for (char c : text) {
            if (c < '0' || c > '9') {
                fail(400);
                return false;
            }
        }
        *contentLength = text.toLongLong();
    }

    const QByteArray connection = request->headers.value("connection").toLower();
    // HTTP/1.1 stays open unless told to close; HTTP/1.0 closes unless asked to stay open.
    if (version == "HTTP/1.1") {
        request->keepAlive = !connection.contains("close");
    } else {
        request->keepAlive = connection.contains("keep-alive");
    }
    return true;
}
