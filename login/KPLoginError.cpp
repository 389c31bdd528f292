#include "login/KPLoginError.h"

namespace KPLoginError {

const char* descriptionForCode(long code)
{
    switch (code) {
    case KPLoginErrorRequestNotBuilt:
        return "网络请求失败，请检查您的网络设置!";
    case KPLoginErrorTransferFailed:
        return "网络在开小差，检查后再试吧!";
    case KPLoginErrorBusy:
        return KPLoginBusyErrorText;
    case KPLoginErrorBadAnswer:
    default:
        return "矮油，程序出错了!";
    }
}

platform::NSError errorWithCode(long code)
{
    return platform::NSError::errorWithDomain(KPLoginErrorDomain, code,
        { { platform::NSLocalizedDescriptionKey, descriptionForCode(code) } });
}

} // namespace KPLoginError
