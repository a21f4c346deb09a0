#pragma once

#include <QByteArray>

// Whether a peer's JSON text may be given to Qt's JSON reader. Qt 5's reader never frees the
// earlier value of a member whose name it reads as repeated (and it reads names that differ after
// a zero byte as the same), so a peer repeating names would grow the process with every message.
// The cloud's formats name their members once, in plain ASCII: text whose brackets (outside
// strings) nest deeper than `maxNesting`, or in which an object names a member twice or with
// anything but printable ASCII (no escape, no control character), is refused. Malformed text
// passes: the reader refuses it. Any thread.
class JsonShape
{
public:
    static bool readable(const QByteArray& text, int maxNesting);
};
