#pragma once

#include <QString>

// The scheme saved last on this computer: the key "keyboardmap_config" of group "config" in
// <AppDataLocation>/config/config.ini. One value for the whole installation. GUI thread.
class LocalSchemeStore
{
public:
    // The largest value kept: a scheme at its bounds with every character escaped, and its other
    // members.
    static constexpr int kMaxValueChars = 8 * 64 * 1024;

    // The settings file's path.
    static QString filePath();
    // The stored text; empty when nothing was saved or the stored value is beyond kMaxValueChars.
    static QString read();
    // Stores `text`, creating the folder; false when the file could not be written or the text is
    // beyond kMaxValueChars.
    static bool write(const QString& text);
};
