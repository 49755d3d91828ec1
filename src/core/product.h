#pragma once
// What the build says about the product: its web site, the support address and the line naming the product and
// its maker.

#include <QString>

namespace vantel::product {

QString siteUrl();
QString supportEmail();
QString makerLine();
// The maker's company site (its terms live there), a different site from the product's.
QString companyUrl();

} // namespace vantel::product
