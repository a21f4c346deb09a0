#pragma once

#include <QString>

// The scheme saved last on this computer: the key "keyboardmap_config" of group "config" in
// <AppDataLocation>/config/config.ini. One value for the whole installation. GUI thread.
class LocalSchemeStore
{
public:
    // The settings file's path.
    static QString filePath();
    // The stored text; empty when nothing was saved.
    static QString read();
    // Stores `text`, creating the folder; false when the file could not be written.
    static bool write(const QString& text);
};
