/*
 * Answers the release announcement, the release files and a built-in tutorial page, none of which
 * depend on the caller's id. The announcement and files come from the release host in the context,
 * while the page is a constant compiled into the program. File downloads can be resumed from a
 * byte offset.
 */
#include "api/releaseapi.h"

#include "api/apireply.h"
#include "store/releasehost.h"

namespace {

// The raw string ends at the first closing parenthesis followed directly by a double quote, so the
// page text must not contain that pair.
const char kGuidePage[] = R"(<!DOCTYPE html>
<html lang="en">
<head><meta charset="utf-8"><title>Kavio key mapping</title>
<style>body{font-family:sans-serif;max-width:40em;margin:2em auto;line-height:1.5;color:#303133}
h1{color:#FF9B7A}kbd{border:1px solid #ccc;border-radius:3px;padding:0 4px}</style></head>
<body>
<h1>Key mapping</h1>
<p>Key mapping turns your keyboard and mouse into touches on the device, so that games can be played from the PC.</p>
<ol>
<li>Open a device and choose <b>Key editing</b> in the side bar.</li>
<li>Add click keys, one direction pad (<kbd>W</kbd> <kbd>A</kbd> <kbd>S</kbd> <kbd>D</kbd>) and one crosshair, drag them over the game's buttons and press the PC key each one should answer to.</li>
<li>Set the key size and transparency, then <b>Save</b>. The scheme is kept on the service.</li>
<li>Share a scheme by giving its sharing code to a friend; they add it with <b>Upload scheme</b>.</li>
<li>Back in the game, <b>Apply Key Binding with One Click</b> loads the scheme you saved last.</li>
</ol>
<h1 lang="zh">键位映射</h1>
<p lang="zh">在设备窗口的侧边栏选择“按键编辑”，添加按键并拖到游戏按钮上，按下对应的电脑按键后保存；把方案的分享码发给好友即可分享。</p>
</body>
</html>
)";

} // namespace

void ReleaseApi::announcement(const HttpRequest& request, qint64, const HttpConnection::Reply& reply)
{
    reply(ApiReply::ok(m_context.release->announcement(request.localOrigin()),
                       QString::fromUtf8(request.header("lang"))));
}

void ReleaseApi::releaseFile(const HttpRequest& request, qint64, const HttpConnection::Reply& reply)
{
    // The name is everything after the prefix: "/release/a.zip" gives "a.zip".
    const QString name = request.path.mid(int(qstrlen("/release/")));
    if (!m_context.release->has(name)) {
        reply(HttpResponse::protocolError(404));
        return;
    }
    const QByteArray bytes = m_context.release->file(name);
    // "Range: bytes=<from>-" resumes a download; other range forms get the whole file.
    const QByteArray range = request.header("range");
    qint64 from = 0;
    if (range.startsWith("bytes=") && range.endsWith('-')) {
        bool ok = false;
        // Drops the six characters of "bytes=" and the final dash: "bytes=100-" has 10 characters,
        // so 3 are read, giving 100. Text that is not a number, as in "bytes=-", falls back to the
        // whole file.
        from = range.mid(6, range.size() - 7).toLongLong(&ok);
        if (!ok || from < 0) {
            from = 0;
        }
    }
    // The second test lets an empty file requested from offset 0 be answered normally rather than
    // with 416.
    if (from >= bytes.size() && from > 0) {
        HttpResponse response = HttpResponse::protocolError(416);
        response.headers.append(
            qMakePair(QByteArray("Content-Range"), "bytes */" + QByteArray::number(bytes.size())));
        reply(response);
        return;
    }
    HttpResponse response =
        from > 0 ? HttpResponse::bytes(bytes.mid(int(from)), m_context.release->contentType(name), 206)
                 : HttpResponse::bytes(bytes, m_context.release->contentType(name));
    response.headers.append(qMakePair(QByteArray("Accept-Ranges"), QByteArray("bytes")));
    if (from > 0) {
        // Content-Range names the last byte, not the length: 1000 bytes resumed at 100 give "bytes
        // 100-999/1000".
        response.headers.append(
            qMakePair(QByteArray("Content-Range"), "bytes " + QByteArray::number(from) + '-' +
                                                       QByteArray::number(bytes.size() - 1) + '/' +
                                                       QByteArray::number(bytes.size())));
    }
    reply(response);
}

void ReleaseApi::guidePage(const HttpRequest&, qint64, const HttpConnection::Reply& reply)
{
    reply(HttpResponse::bytes(QByteArray(kGuidePage), "text/html; charset=utf-8"));
}
