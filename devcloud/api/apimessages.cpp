#include "api/apimessages.h"

namespace {

struct Texts
{
    int code;
    const char* en;
    const char* cn;
};

const Texts kTexts[] = {
    {ApiCode::Ok, "success", "成功"},
    {ApiCode::NotLoggedIn, "Not signed in or the session has ended, please sign in again",
     "未登录或登录已失效，请重新登录"},
    {ApiCode::NotFound, "No such endpoint", "接口不存在"},
    {ApiCode::BadCredentials, "Wrong user name or password", "用户名或密码错误"},
    {ApiCode::InvalidBody, "The request body is not a JSON object", "请求内容不是有效的 JSON 对象"},
    {ApiCode::MissingMember, "Missing parameter: %1", "缺少参数：%1"},
    {ApiCode::WrongType, "Parameter has the wrong type: %1", "参数类型错误：%1"},
    {ApiCode::InvalidValue, "Invalid parameter value: %1", "参数值无效：%1"},
    {ApiCode::UnknownAction, "Unsupported action: %1", "不支持的操作：%1"},
    {ApiCode::InvalidText, "Invalid text in parameter: %1 (not valid Unicode)",
     "参数文本无效：%1（不是有效的 Unicode）"},
    {ApiCode::TooManyAttempts, "Too many failed sign-ins, please try again in %1 s",
     "登录失败次数过多，请在 %1 秒后重试"},
    {ApiCode::BlankName, "The name must not be only spaces: %1", "名称不能只有空格：%1"},
    {ApiCode::DeviceNotFound, "Device not found: %1", "设备不存在：%1"},
    {ApiCode::DeviceExpired, "The device has expired: %1", "设备已到期：%1"},
    {ApiCode::SchemeNotFound, "Key mapping scheme not found", "键位方案不存在"},
    {ApiCode::InvalidShareCode, "Invalid sharing code", "分享码无效"},
    {ApiCode::GroupNotFound, "Group not found", "分组不存在"},
    {ApiCode::InternalError, "Service error, please try again later", "服务异常，请稍后再试"},
    {ApiCode::Busy, "The service is busy, please try again", "服务繁忙，请重试"},
};

} // namespace

bool ApiMessages::isChinese(const QString& lang)
{
    const QString l = lang.trimmed().toLower();
    // " ZH-cn " is trimmed and lowered to "zh-cn" and counts as Chinese; "cn" has to match as a
    // whole.
    return l == QLatin1String("cn") || l.startsWith(QLatin1String("zh"));
}

QString ApiMessages::text(int code, const QString& lang, const QString& argument)
{
    const bool chinese = isChinese(lang);
    for (const Texts& t : kTexts) {
        if (t.code == code) {
            QString text = QString::fromUtf8(chinese ? t.cn : t.en);
            // Calling arg() on a text without a placeholder would log a warning, so the argument
            // is dropped here.
            if (text.contains(QLatin1String("%1"))) {
                text = text.arg(argument);
            }
            return text;
        }
    }
    // Code 999 in English gives "Error 999".
    return chinese ? QStringLiteral("错误 %1").arg(code) : QStringLiteral("Error %1").arg(code);
}
