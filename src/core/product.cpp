/*
 * Returns product texts fixed at compile time; each default below applies when the build has not
 * defined that macro.
 */
#include "core/product.h"

#ifndef VANTEL_SITE_URL
// A value set by the build must be a string literal, because QStringLiteral accepts nothing else.
#define VANTEL_SITE_URL "https://vantel.example"
#endif
#ifndef VANTEL_SUPPORT_EMAIL
#define VANTEL_SUPPORT_EMAIL "support@vantel.example"
#endif
#ifndef VANTEL_COMPANY_URL
#define VANTEL_COMPANY_URL "https://korvane.example"
#endif
#ifndef VANTEL_MAKER_LINE
#define VANTEL_MAKER_LINE "Vantel Antivirus by Korvane"
#endif

namespace vantel::product {

QString siteUrl()
{
    return QStringLiteral(VANTEL_SITE_URL);
}

QString supportEmail()
{
    return QStringLiteral(VANTEL_SUPPORT_EMAIL);
}

QString makerLine()
{
    return QStringLiteral(VANTEL_MAKER_LINE);
}

QString companyUrl()
{
    return QStringLiteral(VANTEL_COMPANY_URL);
}

} // namespace vantel::product
