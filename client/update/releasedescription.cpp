/*
 * Turns the text of latest.yml into a ReleaseDescription. parse() first requires the two scalars,
 * then installerSizeOf() looks for a size and passes each candidate to sizeOf(). A missing or
 * malformed size becomes -1 without failing the parse, while a YAML exception becomes an error
 * text.
 */
#include "update/releasedescription.h"

#include <yaml-cpp/yaml.h>

#include <string>

namespace {

qint64 sizeOf(const YAML::Node& node)
{
    if (!node || !node.IsScalar()) {
        return -1;
    }
    bool ok = false;
    const qint64 size = QString::fromStdString(node.Scalar()).toLongLong(&ok);
    // "2048" gives 2048, while "-5" and "12.5" both give -1.
    return ok && size >= 0 ? size : -1;
}

qint64 installerSizeOf(const YAML::Node& root, const QString& installerName)
{
    const YAML::Node files = root["files"];
    if (files && files.IsSequence()) {
        for (const YAML::Node& entry : files) {
            // Indexing a scalar by key throws in yaml-cpp, which would fail the whole parse, so
            // such entries are passed over.
            if (!entry.IsMap()) {
                continue;
            }
            const YAML::Node url = entry["url"];
            if (url && url.IsScalar() && QString::fromStdString(url.Scalar()) == installerName) {
                // A matching entry with an unusable size does not end the search: a later match or
                // the top-level size can still supply one.
                const qint64 size = sizeOf(entry["size"]);
                if (size >= 0) {
                    return size;
                }
            }
        }
    }
    return sizeOf(root["size"]);
}

} // namespace

bool ReleaseDescription::parse(const QByteArray& text, const QString& installerName, ReleaseDescription* out,
                               QString* error)
{
    try {
        const YAML::Node root = YAML::Load(std::string(text.constData(), size_t(text.size())));
        if (!root.IsMap()) {
            *error = QStringLiteral("latest.yml is not a mapping");
            return false;
        }
        const YAML::Node version = root["version"];
        const YAML::Node sha512 = root["sha512"];
        if (!version || !version.IsScalar() || !sha512 || !sha512.IsScalar()) {
            *error = QStringLiteral("latest.yml lacks \"version\" or \"sha512\"");
            return false;
        }
        out->version = QString::fromStdString(version.Scalar());
        out->sha512 = QString::fromStdString(sha512.Scalar());
        out->installerSize = installerSizeOf(root, installerName);
        return true;
    } catch (const YAML::Exception& e) {
        *error = QStringLiteral("latest.yml cannot be parsed: %1").arg(QString::fromStdString(e.what()));
        return false;
    }
}
