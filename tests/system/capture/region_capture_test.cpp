// A region capture from the main window on the real X server: the screen frozen when the
// overlay opens, a drag with real pointer events, and what the main window and the clipboard
// hold afterwards.
#include "app/form1.h"
#include "capture/region_overlay.h"
#include "region_support.h"
#include "viewer/picture_box.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using namespace RegionTest;

// A window whose pixels the test knows, one picture pixel per device pixel, and changes while
// the overlay is open.
class PatternWindow : public QWidget {
public:
    static constexpr QSize pictureSize{600, 480};

    PatternWindow() {
        setWindowTitle(QStringLiteral("pattern"));
        setSeed(1);
        setFixedSize((QSizeF(pictureSize) / devicePixelRatio()).toSize());
    }
    void setSeed(int seed) {
        m_picture = patternPicture(pictureSize, seed);
        m_picture.setDevicePixelRatio(devicePixelRatio());
        update();
    }
    // How many times the window has painted itself.
    int paints() const { return m_paints; }
    // Where the picture lies on the screen, in device pixels.
    QRect deviceArea() const {
        const QString info = QString::fromLatin1(
            runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(winId())}).out);
        const auto field = [&info](const char* name) {
            const QRegularExpression re(QLatin1String(name) + QStringLiteral(":\\s*(-?\\d+)"));
            return re.match(info).captured(1).toInt();
        };
        return {field("Absolute upper-left X"), field("Absolute upper-left Y"), pictureSize.width(),
                pictureSize.height()};
    }
    Raster raster() const { return rasterOf(m_picture, m_picture.rect()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).drawImage(QPoint(0, 0), m_picture);
        ++m_paints;
    }

private:
    QImage m_picture;
    int m_paints = 0;
};

struct Ranges {
    int hMax, hPage, vMax, vPage;
    friend bool operator==(const Ranges&, const Ranges&) = default;
};

Ranges rangesOf(const Form1& form) {
    return {form.HScroll1->maximum(), form.HScroll1->pageStep(), form.VScroll1->maximum(),
            form.VScroll1->pageStep()};
}

QList<QWidget*> overlaysOnScreen() {
    QList<QWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<RegionOverlay*>(w) != nullptr && w->isVisible())
            found << w;
    return found;
}

class RegionCapture : public ::testing::Test {
protected:
    void SetUp() override {
        QFile::remove(SettingsStore::defaultFilePath());
        form.Form_Load();
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.Option3->setChecked(true);
        pattern.move(200, 150);
        pattern.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pattern));
        ASSERT_TRUE(
            waitUntil([this] { return grabRoot().cropped(pattern.deviceArea()) == pattern.raster(); }));
    }

    void TearDown() override {
        runTool(QStringLiteral("xdotool"), args({"mouseup", "1"}));
        for (QWidget* w : overlaysOnScreen())
            w->close();
        QFile::remove(SettingsStore::defaultFilePath());
    }

    // Hides the main window as the capture command does before the delay.
    void hideForCapture() {
        form.hide();
        ASSERT_TRUE(waitUntil([this] { return !isMapped(form.winId()); }));
        ASSERT_TRUE(waitUntilScreenSettles());
    }

    RegionOverlay* waitForOverlay() {
        waitUntil([] { return overlaysOnScreen().size() == 1; });
        auto* overlay = qobject_cast<RegionOverlay*>(form.Form2.data());
        if (overlay == nullptr || !QTest::qWaitForWindowExposed(overlay))
            return nullptr;
        return overlay;
    }

    // Changes the pattern window's picture under the overlay and waits until it has painted it.
    void repaintPattern(int seed) {
        const int before = pattern.paints();
        pattern.setSeed(seed);
        ASSERT_TRUE(waitUntil([&] { return pattern.paints() > before; }));
    }

    Form1 form;
    PatternWindow pattern;
};

TEST_F(RegionCapture, KeyCombinationStartsItAndHoldingItAgainStacksNoOverlay) {
    xdotool(args({"keydown", "ctrl+shift+r"}));
    EXPECT_TRUE(waitUntil([this] { return !form.isVisible(); }));
    xdotool(args({"keyup", "ctrl+shift+r"}));
    // The delay runs from the last poll that saw the keys.
    RegionOverlay* overlay = waitForOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(form.presencecapture, QStringLiteral("1"));

    // What the overlay shows is what the grab froze: the screen without the main window,
    // with the pattern window where it stands.
    const Raster shown = grabRoot();
    EXPECT_TRUE(shown == rasterOf(overlay->frozenPicture(), overlay->frozenPicture().rect()));
    EXPECT_TRUE(shown.cropped(pattern.deviceArea()) == pattern.raster());

    // The combination held again while the overlay is open re-arms the capture; its tick
    // must not put a second overlay over the first.
    xdotool(args({"keydown", "ctrl+shift+r"}));
    EXPECT_TRUE(waitUntil([this] { return form.Timer1->isActive(); }));
    xdotool(args({"keyup", "ctrl+shift+r"}));
    EXPECT_TRUE(waitUntil([this] { return !form.Timer1->isActive(); }));
    EXPECT_EQ(form.delayTicks, 1);
    EXPECT_EQ(overlaysOnScreen().size(), 1);
    EXPECT_EQ(form.Form2.data(), overlay);
    EXPECT_FALSE(form.isVisible());

    xdotool(args({"mousemove", "260", "190", "mousedown", "1"}));
    xdotool(args({"mousemove", "500", "400"}));
    repaintPattern(42);
    xdotool(args({"mousemove", "781", "593"}));
    xdotool(args({"mouseup", "1"}));

    ASSERT_TRUE(waitUntil([this] { return form.isVisible() && form.Form2.isNull(); }));
    EXPECT_TRUE(overlaysOnScreen().isEmpty());
    const QRect selected(260, 190, 521, 403);
    const Raster pasted = clipboardPng();
    EXPECT_EQ(QSize(pasted.width, pasted.height), selected.size());
    EXPECT_TRUE(pasted == shown.cropped(selected));
    EXPECT_TRUE(rasterOf(form.Picture1->picture(), form.Picture1->picture().rect()) ==
                shown.cropped(selected));
    EXPECT_EQ(form.presencecapture, QStringLiteral("1"));
}

TEST_F(RegionCapture, CropIsTheFrozenScreenEvenWhenAWindowChangesDuringTheDrag) {
    hideForCapture();
    const Raster frozen = grabRoot();
    ASSERT_GT(frozen.width, 0);

    form.showRegionOverlay();
    RegionOverlay* overlay = waitForOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_FALSE(form.isVisible());
    // The overlay shows the screen as it was, one to one.
    EXPECT_TRUE(grabRoot() == frozen);

    xdotool(args({"mousemove", "250", "200", "mousedown", "1"}));
    xdotool(args({"mousemove", "300", "260"}));
    // Under the overlay the window is repainted and moved.
    const QRect before = pattern.deviceArea();
    repaintPattern(99);
    pattern.move(420, 330);
    ASSERT_TRUE(waitUntil([&] { return pattern.deviceArea() != before; }));
    xdotool(args({"mousemove", "701", "555"}));
    xdotool(args({"mouseup", "1"}));

    ASSERT_TRUE(waitUntil([this] { return form.isVisible() && form.Form2.isNull(); }));
    EXPECT_TRUE(overlaysOnScreen().isEmpty());
    const QRect selected(250, 200, 451, 355);
    const Raster pasted = clipboardPng();
    EXPECT_EQ(QSize(pasted.width, pasted.height), selected.size());
    EXPECT_TRUE(pasted == frozen.cropped(selected));
    const QImage& stored = form.Picture1->picture();
    EXPECT_EQ(stored.size(), selected.size());
    EXPECT_TRUE(rasterOf(stored, stored.rect()) == frozen.cropped(selected));
    // The live screen did change there, so the crop could only come from the frozen picture.
    EXPECT_FALSE(grabRoot().cropped(selected) == frozen.cropped(selected));

    // The ranges are the ones the viewer sets for that picture.
    Form1 reference;
    reference.Picture1->setPicture(stored);
    reference.setScrollRanges();
    EXPECT_TRUE(rangesOf(form) == rangesOf(reference));
}

TEST_F(RegionCapture, ASecondRegionCaptureWhileTheOverlayIsOpenStacksNothing) {
    hideForCapture();
    const Raster frozen = grabRoot();
    form.showRegionOverlay();
    RegionOverlay* first = waitForOverlay();
    ASSERT_NE(first, nullptr);

    form.showRegionOverlay();
    EXPECT_EQ(overlaysOnScreen().size(), 1);
    EXPECT_EQ(form.Form2.data(), first);

    xdotool(args({"mousemove", "900", "500", "mousedown", "1"}));
    xdotool(args({"mousemove", "940", "530"}));
    // Again in the middle of the drag.
    form.showRegionOverlay();
    EXPECT_EQ(overlaysOnScreen().size(), 1);
    xdotool(args({"mouseup", "1"}));

    ASSERT_TRUE(waitUntil([this] { return form.isVisible() && form.Form2.isNull(); }));
    EXPECT_TRUE(overlaysOnScreen().isEmpty());
    EXPECT_TRUE(rasterOf(form.Picture1->picture(), form.Picture1->picture().rect()) ==
                frozen.cropped(QRect(900, 500, 40, 30)));

    // The next region capture opens a fresh overlay on a fresh picture.
    hideForCapture();
    form.showRegionOverlay();
    RegionOverlay* next = waitForOverlay();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(overlaysOnScreen().size(), 1);
    xdotool(args({"mousemove", "10", "10", "mousedown", "1", "mouseup", "1"}));
    ASSERT_TRUE(waitUntil([this] { return form.isVisible() && form.Form2.isNull(); }));
    EXPECT_EQ(form.Picture1->picture().size(), QSize(1, 1));
}

} // namespace
