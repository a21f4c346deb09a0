#include "http/httprequestparser.h"

#include <QUrl>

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
    if (m_errorStatus == 0) {
        m_buffer += bytes;
    }
}

HttpRequestParser::Status HttpRequestParser::fail(int status)
{
    m_errorStatus = status;
    m_buffer.clear();
    return Status::Failed;
}

HttpRequestParser::Status HttpRequestParser::next(HttpRequest* request)
{
    if (m_errorStatus != 0) {
        return Status::Failed;
    }
    // Empty lines between requests are ignored.
    int skip = 0;
    while (skip < m_buffer.size() && (m_buffer.at(skip) == '\r' || m_buffer.at(skip) == '\n')) {
        ++skip;
    }
    if (skip > 0) {
        m_buffer.remove(0, skip);
    }
    if (m_buffer.isEmpty()) {
        return Status::NeedMore;
    }

    int headEnd = m_buffer.indexOf("\r\n\r\n");
    int separator = 4;
    const int lfEnd = m_buffer.indexOf("\n\n");
    if (lfEnd >= 0 && (headEnd < 0 || lfEnd < headEnd)) {
        headEnd = lfEnd;
        separator = 2;
    }
    if (headEnd < 0) {
        return m_buffer.size() > m_headerCap ? fail(431) : Status::NeedMore;
    }
    if (headEnd + separator > m_headerCap) {
        return fail(431);
    }

    HttpRequest parsed;
    qint64 contentLength = 0;
    if (!parseHead(m_buffer.left(headEnd), &parsed, &contentLength)) {
        return Status::Failed;
    }
    if (contentLength > m_bodyCap) {
        return fail(413);
    }
    const int bodyStart = headEnd + separator;
    if (m_buffer.size() - bodyStart < contentLength) {
        return Status::NeedMore;
    }
    parsed.body = m_buffer.mid(bodyStart, int(contentLength));
    m_buffer.remove(0, bodyStart + int(contentLength));
    *request = parsed;
    return Status::Ready;
}

bool HttpRequestParser::parseHead(const QByteArray& head, HttpRequest* request, qint64* contentLength)
{
    const QList<QByteArray> lines = splitLines(head);
    const QList<QByteArray> parts = lines.first().split(' ');
    if (parts.size() != 3 || !isToken(parts[0]) || !parts[1].startsWith('/')) {
        fail(400);
        return false;
    }
    const QByteArray& version = parts[2];
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        fail(version.startsWith("HTTP/") ? 505 : 400);
        return false;
    }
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

    if (lines.size() - 1 > MaxHeaderCount) {
        fail(431);
        return false;
    }
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const int colon = line.indexOf(':');
        if (colon <= 0 || !isToken(line.left(colon))) {
            fail(400);
            return false;
        }
        const QByteArray name = line.left(colon).toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request->headerLines.append(qMakePair(line.left(colon), value));
        if (request->headers.contains(name)) {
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

    if (request->headers.contains("transfer-encoding")) {
        fail(501);
        return false;
    }
    *contentLength = 0;
    if (request->headers.contains("content-length")) {
        const QByteArray text = request->headers.value("content-length");
        if (text.isEmpty() || text.size() > 18) {
            fail(text.isEmpty() ? 400 : 413);
            return false;
        }
        for (char c : text) {
            if (c < '0' || c > '9') {
                fail(400);
                return false;
            }
        }
        *contentLength = text.toLongLong();
    }

    const QByteArray connection = request->headers.value("connection").toLower();
    if (version == "HTTP/1.1") {
        request->keepAlive = !connection.contains("close");
    } else {
        request->keepAlive = connection.contains("keep-alive");
    }
    return true;
}
