#include "net/applyreply.h"

#include <QJsonArray>

ApplyReply ApplyReply::fromDeviceApply(const QJsonObject& data)
{
    const QJsonObject resultInfo = data.value(QStringLiteral("resultInfo")).toObject();
    ApplyReply reply;
    reply.padCode = data.value(QStringLiteral("padCode")).toString();
    reply.sessionId = resultInfo.value(QStringLiteral("sessionId")).toString();
    reply.userId = resultInfo.value(QStringLiteral("userId")).toInt(-1);
    reply.readEndpoint(resultInfo);
    return reply;
}

ApplyReply ApplyReply::fromBatchEntry(const QJsonObject& entry)
{
    ApplyReply reply;
    reply.padCode = entry.value(QStringLiteral("instanceCode")).toString();
    reply.sessionId = entry.value(QStringLiteral("sessionId")).toString();
    reply.userId = entry.value(QStringLiteral("userId")).toInt(0);
    reply.readEndpoint(entry);
    return reply;
}

void ApplyReply::readEndpoint(const QJsonObject& holder)
{
    const QJsonObject control = holder.value(QStringLiteral("controlList"))
                                    .toArray()
                                    .at(0)
                                    .toObject()
                                    .value(QStringLiteral("controlInfoList"))
                                    .toArray()
                                    .at(0)
                                    .toObject();
    controlIp = control.value(QStringLiteral("controlIp")).toString();
    controlPort = quint16(control.value(QStringLiteral("controlPort")).toInt(0));
}
