/*
 * Checks the toolbar image table for its size, order and unique keys and ids, then renders the
 * picture that each key names in the resources.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QIcon>
#include <QSet>
#include <QString>

#include "app/toolbar_images.h"

namespace qvr {
namespace {

TEST(ToolbarImages, FortySevenKeysInLoadOrder) {
  // Stops the test on a wrong size, before the fixed indexes below are read.
  ASSERT_EQ(kToolbarImages.size(), 47u);
  EXPECT_STREQ(kToolbarImages.front().key, "run");
  EXPECT_STREQ(kToolbarImages.back().key, "flag_eng");
  // Load order is not id order.
  EXPECT_EQ(kToolbarImages[6].id, 124);
  EXPECT_STREQ(kToolbarImages[6].key, "rung_new_before");
  EXPECT_EQ(kToolbarImages[24].id, 106);
  EXPECT_EQ(kToolbarImages[28].id, 200);
  // Sets drop duplicates, so 47 entries in each means no key or id repeats.
  QSet<QString> keys;
  QSet<int> ids;
  for (const auto& image : kToolbarImages) {
    keys.insert(image.key);
    ids.insert(image.id);
  }
  EXPECT_EQ(keys.size(), 47);
  EXPECT_EQ(ids.size(), 47);
}

TEST(ToolbarImages, EveryPictureIsDrawnAndLoads) {
  for (const auto& image : kToolbarImages) {
    const QString path = QString(kIconResourcePrefix) + image.key + ".svg";
    ASSERT_TRUE(QFile::exists(path)) << image.key;
    const QIcon icon(path);
    // Asking for a pixmap forces the drawing, since a QIcon can be constructed from a file that
    // cannot be rendered.
    EXPECT_FALSE(icon.pixmap(24, 24).isNull()) << image.key;
  }
  EXPECT_FALSE(QIcon(kAppIconResource).pixmap(32, 32).isNull());
}

}  // namespace
}  // namespace qvr
