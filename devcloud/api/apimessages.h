#pragma once

#include <QString>

// Result codes of the service envelope and their short human texts. Every reply is HTTP 200 with
// {"code", "msg", "data"}; 200 is success, everything else an application error.
namespace ApiCode {
enum Code
{
    Ok = 200,
    NotLoggedIn = 401,       // missing, unknown, expired or revoked "access-token"
    NotFound = 404,          // unknown endpoint
    BadCredentials = 1001,   // wrong user name or password
    InvalidBody = 1002,      // the body is not a JSON object
    MissingMember = 1003,    // a required member is absent (%1 = its name)
    WrongType = 1004,        // a member has the wrong JSON type (%1 = its name)
    InvalidValue = 1005,     // a member is out of range or malformed (%1 = its name)
    UnknownAction = 1006,    // unsupported "action_type" (%1 = the value)
    InvalidText = 1007,      // a string holds a lone UTF-16 surrogate (%1 = the member's name)
    TooManyAttempts = 1008,  // sign-ins refused for a while after repeated failures (%1 = seconds)
    BlankName = 1009,        // a name holds nothing but white space (%1 = the member's name)
    DeviceNotFound = 1101,   // no such device for this user (%1 = the service id)
    DeviceExpired = 1102,    // the rental has ended (%1 = the service id)
    SchemeNotFound = 1201,   // no such key-map scheme for this user
    InvalidShareCode = 1202, // the sharing code names no scheme
    GroupNotFound = 1301,    // no such group for this user
    InternalError = 1500,    // storage failure
    Busy = 1501              // too much work queued (password checks); the caller may retry soon
};
}

// Localised texts for the result codes. Thread-safe (pure functions).
class ApiMessages
{
public:
    // The text for `code` in `lang` ("en", "cn", "zh", "zh-CN", ...; anything unknown gives
    // English), with %1 replaced by `argument` when the text has a placeholder.
    static QString text(int code, const QString& lang, const QString& argument = QString());

    // Whether `lang` asks for Chinese.
    static bool isChinese(const QString& lang);
};
