#pragma once

#include "api/apicontext.h"

class ApiRouter;

// The update announcement "/apiv1/app/release" (no token needed), the release files under
// "/release/<name>" and the key-mapping tutorial page "/guide/keymap.html". Main thread only.
class ReleaseApi
{
public:
    explicit ReleaseApi(const ApiContext& context) : m_context(context) {}

    void registerRoutes(ApiRouter* router);

private:
    ApiContext m_context;
};
