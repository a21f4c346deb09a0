/*
 * Scans JSON text once, byte by byte, and refuses it for its shape: nested too deeply, or an
 * object with a repeated or non-plain member name. Grammar is not checked, so true does not mean
 * that the text parses.
 */
#include "http/jsonshape.h"

#include <QSet>
#include <QVector>

bool JsonShape::readable(const QByteArray& text, int maxNesting)
{
    struct Level
    {
        bool object = false;
        // True after "{" or a comma in an object, until the name is read: in {"a":"b"} only "a" is
        // checked.
        bool expectName = false;
        QSet<QByteArray> names;
    };
    QVector<Level> levels;
    for (int i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '"') {
            const int start = i + 1;
            bool plain = true;
            for (++i; i < text.size() && text.at(i) != '"'; ++i) {
                const uchar byte = uchar(text.at(i));
                if (byte == '\\') {
                    plain = false;
                    // Steps over the escaped byte, so \" does not end the string.
                    ++i;
                } else if (byte < 0x20 || byte > 0x7e) {
                    plain = false;
                }
            }
            if (!levels.isEmpty() && levels.last().object && levels.last().expectName) {
                Level& level = levels.last();
                const QByteArray name = text.mid(start, i - start);
                if (!plain || level.names.contains(name)) {
                    return false;
                }
                level.names.insert(name);
                level.expectName = false;
            }
        } else if (c == '{' || c == '[') {
            // Tested before the push: with maxNesting 2, [[]] passes and [[[]]] fails.
            if (levels.size() >= maxNesting) {
                return false;
            }
            Level level;
            level.object = c == '{';
            level.expectName = level.object;
            levels.append(level);
        } else if (c == '}' || c == ']') {
            if (!levels.isEmpty()) {
                levels.removeLast();
            }
        } else if (c == ',' && !levels.isEmpty() && levels.last().object) {
            levels.last().expectName = true;
        }
    }
    return true;
}
