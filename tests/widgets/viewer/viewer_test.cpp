#include "app/form1.h"
#include "platform/settings_store.h"
#include "viewer/picture_box.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        QFile::remove(SettingsStore::defaultFilePath());
        form.Form_Load();
        form.TS1->setCurrentIndex(1);
        form.TS1_Click();
    }
    void TearDown() override { QFile::remove(SettingsStore::defaultFilePath()); }

    static QImage filled(int width, int height, QColor colour) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }

    void store(const QImage& picture) {
        form.Picture1->setPicture(picture);
        ASSERT_TRUE(form.setScrollRanges());
    }

    Form1 form;
};

TEST_F(ViewerTest, ScrollBarsReachEveryPixelOfA4KCapture) {
    // The viewport shows 385 x 249 pixels.
    ASSERT_EQ(form.Picture2->size(), QSize(385, 249));
    store(filled(3840, 2160, Qt::red));
    EXPECT_LE(form.HScroll1->maximum(), 32767);
    form.HScroll1->setValue(form.HScroll1->maximum());
    form.VScroll1->setValue(form.VScroll1->maximum());
    EXPECT_EQ(form.Picture1->pos(), QPoint(-(3840 - 385), -(2160 - 249)));

    // Halfway along, the picture is halfway along too.
    form.HScroll1->setValue(form.HScroll1->maximum() / 2);
    EXPECT_NEAR(form.Picture1->x(), -(3840 - 385) / 2, 1);

    form.HScroll1->setValue(0);
    form.VScroll1->setValue(0);
    EXPECT_EQ(form.Picture1->pos(), QPoint(0, 0));
}

TEST_F(ViewerTest, CapturesThatFitKeepTheirRangesInTwips) {
    store(filled(1920, 1080, Qt::red));
    EXPECT_EQ(form.HScroll1->maximum(), 23025);
    EXPECT_EQ(form.HScroll1->pageStep(), 2302);
    EXPECT_EQ(form.VScroll1->maximum(), 12465);
    form.HScroll1->setValue(23025);
    EXPECT_EQ(form.Picture1->x(), -(1920 - 385));

    // A new capture leaves the positions where they were, within the new ranges.
    form.VScroll1->setValue(1500);
    EXPECT_EQ(form.Picture1->y(), -100);
    store(filled(300, 200, Qt::blue));
    EXPECT_EQ(form.HScroll1->maximum(), (385 - 300) * 15);
    EXPECT_EQ(form.VScroll1->value(), 735);
    EXPECT_EQ(form.Picture1->y(), -49);
}

class FullScreenViewTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        const QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->geometry(), QRect(0, 0, 800, 800));
    }

    // What the full-screen view shows.
    QImage openView() {
        form.Picture1_Click();
        if (!form.Form4)
            return {};
        EXPECT_TRUE(form.Form4->isVisible());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        return form.Form4->grab().toImage();
    }

    static QRect extentOf(const QImage& view, QColor colour) {
        QRect found;
        for (int y = 0; y < view.height(); ++y)
            for (int x = 0; x < view.width(); ++x)
                if (view.pixelColor(x, y) == colour)
                    found |= QRect(x, y, 1, 1);
        return found;
    }
};

TEST_F(FullScreenViewTest, PlacesTheCaptureByTheFittingRule) {
    struct Case {
        QSize picture;
        QRect shown;
    } cases[] = {
        {{100, 50}, {350, 375, 100, 50}},   // natural size, centred
        {{2000, 1000}, {0, 200, 800, 400}}, // fitted to the width
        {{900, 900}, {0, 0, 800, 800}},     // square: like a wide one
        {{800, 300}, {0, 250, 800, 300}},   // as wide as the screen: r = 1
        {{300, 1200}, {300, 0, 200, 800}},  // taller than wide: fitted to the height
    };
    for (const Case& c : cases) {
        store(filled(c.picture.width(), c.picture.height(), Qt::red));
        form.presencecapture = QStringLiteral("1");
        const QImage view = openView();
        ASSERT_FALSE(view.isNull());
        ASSERT_EQ(view.size(), QSize(800, 800));
        const QRect shown = extentOf(view, Qt::red);
        // Smoothing may soften the outermost row or column.
        EXPECT_LE(std::abs(shown.left() - c.shown.left()), 1)
            << c.picture.width() << "x" << c.picture.height();
        EXPECT_LE(std::abs(shown.top() - c.shown.top()), 1) << c.picture.width() << "x" << c.picture.height();
        EXPECT_LE(std::abs(shown.right() - c.shown.right()), 1)
            << c.picture.width() << "x" << c.picture.height();
        EXPECT_LE(std::abs(shown.bottom() - c.shown.bottom()), 1)
            << c.picture.width() << "x" << c.picture.height();
        form.Form4->close();
    }
}

TEST_F(FullScreenViewTest, OpensOnlyWithACaptureAndClosesOnAClickNotOnKeys) {
    store(filled(100, 50, Qt::red));
    form.presencecapture = QStringLiteral("0");
    form.Picture1_Click();
    EXPECT_TRUE(form.Form4.isNull());

    form.presencecapture = QStringLiteral("1");
    ASSERT_FALSE(openView().isNull());
    QWidget* view = form.Form4;
    QTest::keyClick(view, Qt::Key_Escape);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_TRUE(view->isVisible());
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(10, 10));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.Form4.isNull());
}

TEST_F(FullScreenViewTest, APictureTallerThan32767TwipsIsFittedToTheHeight) {
    // 2200 pixels are 33000 twips: more than a 16-bit height could hold.
    store(filled(100, 2200, Qt::red));
    form.presencecapture = QStringLiteral("1");
    const QImage view = openView();
    ASSERT_FALSE(view.isNull());
    const QRect red = extentOf(view, Qt::red);
    EXPECT_EQ(red.top(), 0);
    EXPECT_EQ(red.bottom(), view.height() - 1);
    EXPECT_NEAR(red.width(), 100.0 * view.height() / 2200, 1.5);
    EXPECT_NEAR(red.center().x(), view.width() / 2.0, 1.5);
}

} // namespace
