#pragma once

#include "api/apicontext.h"
#include "http/httpconnection.h"
#include "store/macrostore.h"

#include <QJsonObject>

// Input macros under "/apiv1/macro/": "list" (the caller's, oldest first, each body Base64-encoded),
// "save" (by name, replacing the caller's macro of that name) and "delete" (by name). A body must be
// a JSON object of at most MaxBodyBytes; the client reads and bounds the rest. Main thread.
class MacroApi
{
public:
    static constexpr int MaxNameLength = 40;
    static constexpr int MaxBodyBytes = 900 * 1024;

    explicit MacroApi(const ApiContext& context) : m_context(context) {}

    // Endpoints, registered by ServiceApi's route table; userId is the signed-in caller.
    void list(const HttpRequest& request, qint64 userId, const HttpConnection::Reply& reply);
    void save(const HttpRequest& request, qint64 userId, const HttpConnection::Reply& reply);
    void remove(const HttpRequest& request, qint64 userId, const HttpConnection::Reply& reply);

    // The record as the list returns it.
    static QJsonObject macroJson(const MacroStore::Macro& macro);

private:
    ApiContext m_context;
};
