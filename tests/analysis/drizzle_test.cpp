// SPDX-License-Identifier: MIT
#include <optional>

#include <gtest/gtest.h>

#include "analysis/core/drizzle.h"
#include "qstring_print.h"

namespace keenstack {
namespace {

// `reference` is the width that `width` is compared against, and may be absent or 0. `source` is
// the expected label of how the factor was found, empty when the factor stays 1.
struct DrizzleCase {
    const char* name;
    int width;
    std::optional<int> reference;
    double factor;
    const char* source;
};

class DetectDrizzle : public ::testing::TestWithParam<DrizzleCase> {};

TEST_P(DetectDrizzle, GivesFactorAndSource) {
    const DrizzleCase& c = GetParam();
    const auto [factor, source] = detail::_detect_drizzle(QString::fromUtf8(c.name), c.width, c.reference);
    EXPECT_EQ(factor, c.factor);
    EXPECT_EQ(source, QString::fromUtf8(c.source));
}

// A width ratio of 2 or 1.5 is accepted alone, but 1.745 and 1.56 are not. A name hint of 1.5 lets
// 1.56 through, with both as source. A hint of 2 against 1.079 is rejected. Without a usable
// reference the name alone decides.
INSTANTIATE_TEST_SUITE_P(
    Cases, DetectDrizzle,
    ::testing::Values(DrizzleCase{"Jupiter.tif", 2000, 1000, 2.0, "Größenverhältnis"},
                      DrizzleCase{"Jupiter_drizzle15.tif", 1500, 1000, 1.5, "Dateiname und Bildgröße"},
                      DrizzleCase{"Jupiter.tif", 1745, 1000, 1.0, ""},
                      DrizzleCase{"Sol_Drizzle15.tif", 1000, 1000, 1.0, ""},
                      DrizzleCase{"Jupiter.tif", 1530, 1000, 1.5, "Größenverhältnis"},
                      DrizzleCase{"Jupiter.tif", 1560, 1000, 1.0, ""},
                      DrizzleCase{"Jupiter_drizzle1.5.tif", 1560, 1000, 1.5, "Dateiname und Bildgröße"},
                      DrizzleCase{"Jupiter_drizzle2.tif", 1079, 1000, 1.0, ""},
                      DrizzleCase{"Mars Drizzle 1,5.tif", 700, std::nullopt, 1.5, "Dateiname"},
                      DrizzleCase{"Mars_drizzle2.tif", 700, 0, 2.0, "Dateiname"},
                      DrizzleCase{"Mars.tif", 700, std::nullopt, 1.0, ""}));

// The first "drizzle" token in the name decides. Two digits without a separator read as a decimal,
// so 15 becomes 1.5 and 30 becomes 3.0. A decimal comma is accepted. A token without a number
// gives 0.
TEST(NameDrizzleHint, FirstTokenInTheListWins) {
    EXPECT_EQ(detail::_name_drizzle_hint(QStringLiteral("Saturn_drizzle3_drizzle15.tif")), 1.5);
    EXPECT_EQ(detail::_name_drizzle_hint(QStringLiteral("Saturn_DRIZZLE30.tif")), 3.0);
    EXPECT_EQ(detail::_name_drizzle_hint(QStringLiteral("Saturn drizzle 2,0.tif")), 2.0);
    EXPECT_EQ(detail::_name_drizzle_hint(QStringLiteral("Saturn_drizzle.tif")), 0.0);
}

} // namespace
} // namespace keenstack
