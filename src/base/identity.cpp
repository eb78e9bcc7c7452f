// SPDX-License-Identifier: MIT
#include "base/identity.h"

namespace keenstack {

const char* const APP_VERSION = KEENSTACK_VERSION;

// Only "de" and "en" have entries, and the "de" page is APP_URL itself, the same as the fallback
// in site_url.
const QMap<QString, QString> SITE_URLS{
    {"de", APP_URL},
    {"en", QString(APP_URL) + "/en/"},
};
const QMap<QString, QString> DONATE_URLS{
    {"de", QString(APP_URL) + "/unterstuetzung"},
    {"en", QString(APP_URL) + "/en/support"},
};
const QString APP_FOOTER = QString(APP_NAME) + ' ' + APP_VERSION;

QString site_url(const QString& language) {
    return SITE_URLS.value(language, APP_URL);
}

QString donate_url(const QString& language) {
    // A language without an entry, such as "fr", gets the German page APP_URL + "/unterstuetzung"
    // and not APP_URL.
    return DONATE_URLS.value(language, DONATE_URLS.value("de"));
}

} // namespace keenstack
