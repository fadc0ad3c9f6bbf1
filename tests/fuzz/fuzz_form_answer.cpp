// Form-encoded answers (OAuth token responses) never crash the readers, and fields written
// by the query-string writer read back as the same fields.
#include "ZVBRAFOAuth1Token.h"
#include "ZVBRAFQueryStringPair.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QVariantMap fields = AFParametersFromQueryString(text);
    const auto token = ZVBRAFOAuth1Token::fromQueryString(text);
    if (token && (token->key().isEmpty() || token->secret().isEmpty()))
        std::abort();
    const QString written = ZVBRAFQueryStringFromParametersWithEncoding(fields, "UTF-8");
    if (AFParametersFromQueryString(written) != fields)
        std::abort();
    return 0;
}
