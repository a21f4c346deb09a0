/*
 * Builds replies and turns them into the bytes sent on the wire. The factory functions fill in
 * status, content type and body, and serialize() adds the status line and the framing headers, so
 * the connection alone decides whether keep-alive is announced.
 */
#include "http/httpresponse.h"

HttpResponse HttpResponse::json(const QJsonDocument& document, int status)
{
    HttpResponse response;
    response.status = status;
    response.body = document.toJson(QJsonDocument::Compact);
    return response;
}

HttpResponse HttpResponse::bytes(const QByteArray& body, const QByteArray& contentType, int status)
{
    HttpResponse response;
    response.status = status;
    response.contentType = contentType;
    response.body = body;
    return response;
}

// The body repeats the status line's text, for example "408 Request Timeout" and a line feed.
HttpResponse HttpResponse::protocolError(int status)
{
    return bytes(QByteArray::number(status) + ' ' + reasonPhrase(status) + '\n', "text/plain; charset=utf-8",
                 status);
}

QByteArray HttpResponse::reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Payload Too Large";
    case 416:
        return "Range Not Satisfiable";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    // An unlisted code still gives a complete status line, such as "418 Status".
    default:
        return "Status";
    }
}

// A 204 goes out without content type or body, even if the response has them set.
QByteArray HttpResponse::serialize(bool keepAlive) const
{
    QByteArray out;
    // 256 bytes is an estimate for the head; longer headers just make the array grow.
    out.reserve(body.size() + 256);
    out += "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    if (!contentType.isEmpty() && status != 204) {
        out += "Content-Type: " + contentType + "\r\n";
    }
    // Sent with every reply, because on a connection that stays open the length tells the peer
    // where the body ends.
    out += "Content-Length: " + QByteArray::number(status == 204 ? 0 : body.size()) + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    out += "Access-Control-Allow-Origin: *\r\n";
    // Extra headers follow the fixed ones and do not replace them.
    for (const auto& header : headers) {
        out += header.first + ": " + header.second + "\r\n";
    }
    out += "\r\n";
    if (status != 204) {
        out += body;
    }
    return out;
}
