// SPDX-License-Identifier: MIT
#include "base/identity.h"

#include <gtest/gtest.h>

#include "support/qstring_print.h"

namespace keenstack {
namespace {

// APP_VERSION is a plain string macro, so it is compared with EXPECT_STREQ; the footer must carry
// that same version after the product name, so changing the version means changing both
// expectations.
TEST(Identity, VersionComesFromTheBuildAndEndsTheFooter) {
    EXPECT_STREQ(APP_VERSION, "0.2");
    EXPECT_EQ(APP_FOOTER, "Keenstack 0.2");
}

// Only "de" and "en" have pages of their own; any other code, even upper-case or empty, gets the
// same site and donation pages as "de".
TEST(SiteLinks, EachLanguageHasItsPagesAndOthersFallBack) {
    struct Case {
        const char* language;
        const char* site;
        const char* donate;
    };
    const Case cases[] = {
        {"de", "https://keenstack.example", "https://keenstack.example/unterstuetzung"},
        {"en", "https://keenstack.example/en/", "https://keenstack.example/en/support"},
        {"fr", "https://keenstack.example", "https://keenstack.example/unterstuetzung"},
        {"", "https://keenstack.example", "https://keenstack.example/unterstuetzung"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(site_url(c.language), c.site) << c.language;
        EXPECT_EQ(donate_url(c.language), c.donate) << c.language;
    }
}

} // namespace
} // namespace keenstack
