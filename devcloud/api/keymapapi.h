#pragma once

#include "api/apicontext.h"
#include "http/httpconnection.h"
#include "store/schemestore.h"

#include <QJsonObject>

class RequestArgs;

// Key-map schemes under "/apiv1/keyboard_map/": "mapConfigList", "createMapConfig",
// "actionMapConfig" ("update" merges the members it is given, "copy", "delete"), "shareMapConfig"
// (copies any user's scheme, named by its map id, into the caller's list) and "guide" (the tutorial
// link). Schemes keep "config" as plain JSON text; the list returns it Base64-encoded. Main thread.
class KeymapApi
{
public:
    static constexpr int MaxNameLength = 40;
    // A scheme's key array: the bounds the client keeps when it saves and loads one.
    static constexpr int MaxConfigBytes = 64 * 1024;
    static constexpr int MaxConfigKeys = 64;
    // A scheme is an array of key objects holding at most a list of points.
    static constexpr int MaxConfigNesting = 4;

    explicit KeymapApi(const ApiContext& context) : m_context(context) {}

    // Endpoints, registered by ServiceApi's route table; userId is the signed-in caller.
    void mapConfigList(const HttpRequest& request, qint64 userId, const HttpConnection::Reply& reply);
    void createMapConfig(const HttpRequest& request, qint64 userId, const HttpConnection::Reply& reply);
    void actionMapConfig(const HttpRequest& request, qint64 userId, const HttpConnection::Reply& reply);
    void shareMapConfig(const HttpRequest& request, qint64 userId, const HttpConnection::Reply& reply);
    void guide(const HttpRequest& request, qint64 userId, const HttpConnection::Reply& reply);

    // The record as the list returns it.
    static QJsonObject schemeJson(const SchemeStore::Scheme& scheme);

private:
    // Applies the scheme members present in `args` to `scheme`; false (problem recorded in args)
    // when one is malformed.
    static bool mergeMembers(RequestArgs& args, SchemeStore::Scheme* scheme);
    static QString copyName(const QString& name, const QString& lang);

    ApiContext m_context;
};
