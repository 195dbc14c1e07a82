// The editor on a real X server with its window manager: each tool drawn by a real drag of the
// pointer, at the picture's natural size and zoomed in; the history walked with Ctrl+Z and Ctrl+Y;
// a masked and a pixelated secret saved in every format and copied, read back by decoders that
// are not ours; a picture opened from a file, and one refused.
#include "app/main_window.h"
#include "app/settings.h"
#include "edit/editor.h"
#include "edit/renderer.h"
#include "tests/support/tools.h"
#include "tests/unit/mail/smtp_peers.h"
#include "tests/unit/output/image_tools.h"
#include "viewer/current_capture.h"
#include "viewer/picture_box.h"
#include "viewer/viewer_pane.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

using namespace glanzer;

namespace {

using TestTools::spinUntil;
using TestTools::xdotool;

// The colour the editor draws in unless another one is chosen: every tool case expects it with no
// colour picked.
const QColor red(220, 0, 0);
// The colour the colour_005adc action picks, whose name is these three values in hex.
const QColor blue(0, 90, 220);

// Compares each channel separately and ignores alpha. With tolerance 40, (200, 30, 10) is near red
// (220, 0, 0), but (220, 50, 0) is not.
bool near(QRgb pixel, const QColor& colour, int tolerance) {
    return std::abs(qRed(pixel) - colour.red()) <= tolerance &&
           std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// Right and bottom are inclusive. Forcing alpha to opaque lets the set match values made by qRgb
// and QColor::rgb.
std::set<QRgb> coloursIn(const QImage& picture, const QRect& area) {
    std::set<QRgb> colours;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            colours.insert(picture.pixel(x, y) | 0xff000000u);
    return colours;
}

QImage white(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    return picture;
}

// Stripes of many colours: a pixelation's blocks each take their own average.
QImage stripes(QSize size) {
    // Neighbouring columns differ by 7 in red, so any area holds many colours. Pixel (1, 1) is (7,
    // 5, 6).
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, ((x + y) * 3) % 256));
    return picture;
}

// A secret written in several colours over a coloured ground, as a window would show it.
QImage secret(QSize size) {
    // Four labels, "A7" to "D7", at x = 110, 170, 230 and 290 on baseline 170. Each is in its own
    // ink, so a hidden area that ends up as a single colour must have been covered.
    QImage picture = stripes(size);
    QPainter painter(&picture);
    QFont font;
    font.setPixelSize(40);
    font.setBold(true);
    painter.setFont(font);
    const QColor inks[] = {Qt::black, Qt::darkGreen, Qt::magenta, Qt::yellow};
    for (int i = 0; i < 4; ++i) {
        painter.setPen(inks[i]);
        painter.drawText(QPoint(110 + i * 60, 170), QString(QChar(u'A' + i)) + QStringLiteral("7"));
    }
    return picture;
}

class EditorOnX : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test starts without a settings file, and prepareSettings can write one before
        // window.load reads it.
        QFile::remove(SettingsStore::defaultFilePath());
        prepareSettings();
        window.load();
        window.resize(1400, 950);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Switches the window to its second tab before the tests look up the viewer pane.
        window.findChild<QTabBar*>(QStringLiteral("tabs"))->setCurrentIndex(1);
        // The window is activated through the X server, and the test waits until Qt sees it as
        // active, so that keys sent by xdotool reach it.
        xdotool({"windowactivate", "--sync", QString::number(window.winId())});
        ASSERT_TRUE(spinUntil([this] { return window.isActiveWindow(); }, 10'000));
        // Strokes 5 pixels wide make sure that probes aimed exactly at a line's path land inside
        // it.
        window.findChild<QSpinBox*>(QStringLiteral("lineWidth"))->setValue(5);
    }
    void TearDown() override { QFile::remove(SettingsStore::defaultFilePath()); }
    // What the settings hold before the window reads them.
    virtual void prepareSettings() {}

    ViewerPane& pane() { return *window.findChild<ViewerPane*>(QStringLiteral("viewerPane")); }
    PictureBox& box() { return pane().pictureBox(); }
    Editor& editor() { return window.editor(); }

    // Shows `picture`; zoomed in, by two notches of the wheel with Ctrl over it.
    void show(const QImage& picture, bool zoomed) {
        // At actual size one picture pixel is one widget pixel. The wait holds until the box has
        // taken the picture's size, so that coordinates computed afterwards are valid.
        window.showPicture(picture);
        pane().showActualSize();
        ASSERT_TRUE(spinUntil(
            [&] {
                return box().isVisible() && box().picture().size() == picture.size() &&
                       box().size() == picture.size();
            },
            10'000));
        if (!zoomed)
            return;
        // The pointer rests over the picture's first pixel so that the wheel with Ctrl acts on the
        // picture. Button 4 is the X wheel's upward step.
        moveTo(QPoint(0, 0));
        xdotool({"keydown", "ctrl"});
        xdotool({"click", "--repeat", "2", "4"});
        xdotool({"keyup", "ctrl"});
        ASSERT_TRUE(spinUntil([this] { return pane().zoom() > 1.5; }, 10'000));
    }

    // Where the centre of the picture's pixel `p` is on the screen.
    QPoint onScreen(QPoint p) {
        // Aiming at the centre of a pixel rather than its corner keeps the pointer inside that
        // pixel once zoomed. Flooring keeps the point on the pixel's side of the boundary.
        const QPointF centre = box().toWidget(QPointF(p) + QPointF(0.5, 0.5));
        return box().mapToGlobal(QPoint(int(std::floor(centre.x())), int(std::floor(centre.y()))));
    }

    void moveTo(QPoint p) {
        const QPoint at = onScreen(p);
        // `--sync` waits until the pointer has really moved before the next event is sent.
        xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
    }

    // Clicks the tool's own button in the strip.
    void choose(const char* name, Tool tool) {
        // The tool is chosen by a real click on its button in the strip, and the wait holds until
        // the editor reports that tool.
        auto* action = window.findChild<QAction*>(QLatin1String(name));
        ASSERT_NE(action, nullptr) << name;
        auto* bar = window.findChild<QToolBar*>(QStringLiteral("editorTools"));
        QWidget* button = bar->widgetForAction(action);
        ASSERT_TRUE(button != nullptr && button->isVisible()) << name;
        const QPoint at = button->mapToGlobal(button->rect().center());
        xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
        xdotool({"click", "1"});
        ASSERT_TRUE(spinUntil([this, tool] { return editor().tool() == tool; }, 10'000)) << name;
    }

    // A drag of the left button through `points` of the picture; it is over once the history
    // has a step more.
    void drag(const QList<QPoint>& points, int steps = 1) {
        // The history index is used as the signal that a drag is finished: it must rise by
        // `steps`. A list with one point presses and releases in place, which is how single clicks
        // are placed.
        const int before = editor().history().index();
        moveTo(points.front());
        xdotool({"mousedown", "1"});
        for (qsizetype i = 1; i < points.size(); ++i)
            moveTo(points.at(i));
        xdotool({"mouseup", "1"});
        ASSERT_TRUE(spinUntil([&] { return editor().history().index() == before + steps; }, 10'000));
    }

    // `--clearmodifiers` lifts any modifier still held while the keys are sent, then restores it,
    // so something like a Ctrl left from zooming cannot turn "z" into a shortcut.
    void key(const char* keys) { xdotool({"key", "--clearmodifiers", QLatin1String(keys)}); }

    void clickAt(QPoint at) {
        xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
        xdotool({"click", "1"});
    }

    // Opens the menu by a click on its title, then clicks the entry.
    void clickMenuEntry(const char* menuName, const char* entryName) {
        // The entry must already be visible and enabled. Clicking the title opens the menu, and
        // the test waits for it to show. Clicking the entry closes the menu, and the test waits
        // for that too, so the entry's action has run before the caller goes on.
        auto* menu = window.findChild<QMenu*>(QLatin1String(menuName));
        auto* entry = window.findChild<QAction*>(QLatin1String(entryName));
        ASSERT_TRUE(menu != nullptr && entry != nullptr) << entryName;
        ASSERT_TRUE(entry->isVisible() && entry->isEnabled()) << entryName;
        QMenuBar* bar = window.menuBar();
        clickAt(bar->mapToGlobal(bar->actionGeometry(menu->menuAction()).center()));
        ASSERT_TRUE(spinUntil([menu] { return menu->isVisible(); }, 10'000)) << menuName;
        clickAt(menu->mapToGlobal(menu->actionGeometry(entry).center()));
        ASSERT_TRUE(spinUntil([menu] { return !menu->isVisible(); }, 10'000)) << menuName;
    }

    // A fresh window with its backends for each test, built before SetUp runs.
    MainWindow window{createBackends()};
};

// `background` makes the unmarked picture, `points` is the drag's path in picture pixels, and
// `check` compares the picture before the drag with the picture that comes out.
struct ToolCase {
    const char* name;
    const char* button;
    Tool tool;
    QImage (*background)(QSize);
    QList<QPoint> points;
    std::function<void(const QImage& before, const QImage& out)> check;
};

// A tolerance of 40 lets antialiased edge pixels pass. On failure the message prints the colour
// found there.
void expectColour(const QImage& out, QPoint p, const QColor& colour, const char* what) {
    EXPECT_TRUE(near(out.pixel(p), colour, 40))
        << what << " at " << p.x() << "," << p.y() << ": " << QColor(out.pixel(p)).name().toStdString();
}

// Exact equality: the drawing changed nothing at this pixel.
void expectUntouched(const QImage& before, const QImage& out, QPoint p, const char* what) {
    EXPECT_EQ(out.pixel(p), before.pixel(p)) << what << " at " << p.x() << "," << p.y();
}

// Every case is drawn on a 500 × 300 picture.
const ToolCase toolCases[] = {
    {"arrow",
     "toolArrow",
     Tool::Arrow,
     white,
     {{60, 60}, {160, 110}, {260, 160}},
     [](const QImage& before, const QImage& out) {
         // The head lies at the end point, in the arrow's colour; the shaft runs from the start.
         expectColour(out, {254, 157}, red, "head");
         // The shaft runs from (60, 60) with slope 0.5, so x = 80 gives y = 70. The head probe at
         // (254, 157) sits 6 pixels back from the end along the same line.
         expectColour(out, {80, 70}, red, "shaft");
         // 100 pixels above the line at x = 260, so beyond any 5-pixel stroke.
         expectUntouched(before, out, {260, 60}, "beside");
     }},
    {"line",
     "toolLine",
     Tool::Line,
     white,
     {{50, 250}, {450, 250}},
     [](const QImage& before, const QImage& out) {
         // Both probes lie on the horizontal path at y = 250, and the third lies 10 pixels above
         // it.
         expectColour(out, {100, 250}, red, "line");
         expectColour(out, {400, 250}, red, "line");
         expectUntouched(before, out, {100, 240}, "above");
     }},
    {"rectangle",
     "toolRectangle",
     Tool::Rectangle,
     white,
     {{100, 80}, {300, 220}},
     [](const QImage& before, const QImage& out) {
         // The box runs from (100, 80) to (300, 220), so x = 100 is the left side and y = 80 the
         // top. Its centre stays white because only an outline is drawn.
         expectColour(out, {100, 150}, red, "left side");
         expectColour(out, {200, 80}, red, "top side");
         expectColour(out, {300, 220}, red, "far corner");
         expectUntouched(before, out, {200, 150}, "inside");
     }},
    {"rectangle dragged off the picture",
     "toolRectangle",
     Tool::Rectangle,
     white,
     {{300, 100}, {700, 200}},
     [](const QImage& before, const QImage& out) {
         // The drag ends at x = 700, beyond the picture's width of 500, and the right side is
         // expected on the last column, 499.
         expectColour(out, {499, 150}, red, "right side, at the picture's edge");
         expectColour(out, {400, 100}, red, "top side");
         expectUntouched(before, out, {400, 150}, "inside");
     }},
    {"ellipse",
     "toolEllipse",
     Tool::Ellipse,
     white,
     {{100, 80}, {300, 220}},
     [](const QImage& before, const QImage& out) {
         // The bounding box is the one used for the rectangle. Its extreme points (100, 150) and
         // (200, 80) are inked, while (104, 84) lies inside the box corner but outside the
         // ellipse, which tells an ellipse from a rectangle.
         expectColour(out, {100, 150}, red, "leftmost point");
         expectColour(out, {200, 80}, red, "topmost point");
         expectUntouched(before, out, {200, 150}, "centre");
         expectUntouched(before, out, {104, 84}, "box corner");
     }},
    {"pen",
     "toolPen",
     Tool::Pen,
     white,
     {{50, 50}, {100, 50}, {150, 50}, {150, 100}, {150, 150}},
     [](const QImage& before, const QImage& out) {
         // The path runs right along y = 50 and then down along x = 150. Point (100, 100) lies in
         // the corner the path goes around, so it stays untouched.
         expectColour(out, {100, 50}, red, "first stroke");
         expectColour(out, {150, 120}, red, "second stroke");
         expectUntouched(before, out, {100, 100}, "between");
     }},
    {"highlighter",
     "toolHighlighter",
     Tool::Highlighter,
     white,
     {{50, 100}, {250, 100}, {450, 100}},
     [](const QImage& before, const QImage& out) {
         // Red over white, let through: as red as before, green and blue only partly taken.
         const QRgb lit = out.pixel(250, 100);
         // Red over white keeps red near 255. Green, held between 120 and 200, is neither left at
         // 255 nor fully removed, which shows the mark lets the ground through.
         EXPECT_GE(qRed(lit), 230);
         EXPECT_GT(qGreen(lit), 120);
         EXPECT_LT(qGreen(lit), 200);
         expectUntouched(before, out, {250, 130}, "below");
     }},
    {"mask",
     "toolMask",
     Tool::Mask,
     stripes,
     {{150, 100}, {350, 200}},
     [](const QImage&, const QImage& out) {
         // The whole masked area over the stripes becomes one colour, the mask's red.
         EXPECT_EQ(coloursIn(out, QRect(150, 100, 200, 100)), std::set<QRgb>{red.rgb()});
     }},
    {"pixelation",
     "toolPixelate",
     Tool::Pixelate,
     stripes,
     {{100, 50}, {400, 250}},
     [](const QImage& before, const QImage& out) {
         // Blocks at the edges may be smaller than 16 but never below 12 on their short side. Each
         // block must end up as exactly one colour, and the column just left of the area is
         // unchanged.
         const QList<QRect> blocks = Shapes::pixelBlocks(QRect(100, 50, 300, 200), 16);
         ASSERT_FALSE(blocks.isEmpty());
         for (const QRect& block : blocks) {
             EXPECT_GE(std::min(block.width(), block.height()), 12);
             EXPECT_EQ(coloursIn(out, block).size(), 1u);
         }
         expectUntouched(before, out, {99, 50}, "left of it");
     }},
};

TEST_F(EditorOnX, EachToolDrawsWhereTheDragWentAtAnyZoom) {
    // Every case is run twice, at actual size and zoomed in, so the coordinates of the marks must
    // follow the zoom.
    for (const bool zoomed : {false, true}) {
        for (const ToolCase& c : toolCases) {
            SCOPED_TRACE(std::string(c.name) + (zoomed ? " (zoomed in)" : " (100 %)"));
            const QImage picture = c.background(QSize(500, 300));
            show(picture, zoomed);
            choose(c.button, c.tool);
            drag(c.points);
            // The picture that leaves the window, with its marks, must keep the capture's size.
            const QImage out = window.outgoingPicture();
            ASSERT_EQ(out.size(), picture.size());
            c.check(picture, out);
            // The capture itself keeps its own pixels.
            EXPECT_EQ(*window.currentCapture().picture(), picture);
        }
    }
}

TEST_F(EditorOnX, StepsAreNumberedInOrderAndTextIsTypedWhereClicked) {
    const QImage picture = white(QSize(500, 300));
    show(picture, false);
    choose("toolStep", Tool::Step);
    // The places are clicked in an order that does not follow x, so the numbers must follow the
    // order of the clicks and not position.
    const QPoint places[] = {{300, 100}, {100, 100}, {200, 200}};
    for (const QPoint& p : places)
        drag({p});
    const QImage out = window.outgoingPicture();
    ShapeStyle style = editor().style();
    const int r = Shapes::stepRadius(style);
    for (int i = 0; i < 3; ++i) {
        // Each disc shows its number: the same pixels as step `i + 1` drawn alone.
        Shape step;
        step.kind = Tool::Step;
        // The disc is centred at (r + 2, r + 2) on an image 2r + 5 wide, which leaves a 2-pixel
        // white margin on every side. With r = 12 the image is 29 × 29 and the centre is (14, 14).
        step.start = step.end = QPoint(r + 2, r + 2);
        step.style = style;
        QImage alone = white(QSize(2 * r + 5, 2 * r + 5));
        {
            QPainter painter(&alone);
            Renderer::paintShape(painter, alone, step, i + 1, alone.rect());
        }
        // The same square cut from the result, centred on the click, must match the disc drawn
        // alone with the same number.
        const QRect disc(places[i] - QPoint(r + 2, r + 2), alone.size());
        EXPECT_EQ(out.copy(disc), alone) << "step " << i + 1;
        // A point r − 3 to the right of the centre: inside the disc's red, away from its number.
        expectColour(out, places[i] + QPoint(r - 3, 0), red, "disc");
    }

    choose("toolText", Tool::Text);
    moveTo({40, 230});
    xdotool({"click", "1"});
    // Typing waits until a line edit has the focus, or the letters would go elsewhere.
    ASSERT_TRUE(
        spinUntil([] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; }, 10'000));
    xdotool({"type", "--delay", "20", "Glanzer"});
    key("Return");
    // Three steps and the text make four shapes, and the text is the last one.
    ASSERT_TRUE(spinUntil([this] { return editor().marks().shapes.size() == 4; }, 10'000));
    const Shape& text = editor().marks().shapes.back();
    EXPECT_EQ(text.text, QStringLiteral("Glanzer"));
    EXPECT_EQ(text.start, QPoint(40, 230));
    const QImage written = window.outgoingPicture();
    // The text's box must hold more than 50 red pixels, and a 10-row strip starting 4 rows below
    // the box must stay pure white.
    const QRect area(text.start, Renderer::textSize(text));
    int inked = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            inked += near(written.pixel(x, y), red, 40) ? 1 : 0;
    EXPECT_GT(inked, 50) << "the text's box holds its letters";
    EXPECT_EQ(coloursIn(written, QRect(area.left(), area.bottom() + 4, area.width(), 10)),
              std::set<QRgb>{qRgb(255, 255, 255)});
}

TEST_F(EditorOnX, UndoRedoAndAMoveWithTheKeysAndThePointer) {
    const QImage picture = white(QSize(500, 300));
    show(picture, false);
    const auto marked = [this](QPoint p) { return near(window.outgoingPicture().pixel(p), red, 40); };
    choose("toolRectangle", Tool::Rectangle);
    drag({{100, 80}, {200, 160}});
    choose("toolLine", Tool::Line);
    drag({{50, 250}, {450, 250}});
    struct Step {
        const char* keys;
        int shapes;
        bool rectangle;
        bool line;
    };
    // Undo at an empty history leaves it at 0 shapes, and redo past the last step leaves it at 2.
    // The probes sit on the rectangle's left side at (100, 120) and on the line at (300, 250).
    const Step steps[] = {
        {"ctrl+z", 1, true, false},  {"ctrl+y", 2, true, true},   {"ctrl+z", 1, true, false},
        {"ctrl+z", 0, false, false}, {"ctrl+z", 0, false, false}, {"ctrl+y", 1, true, false},
        {"ctrl+y", 2, true, true},   {"ctrl+y", 2, true, true},
    };
    for (const Step& s : steps) {
        key(s.keys);
        ASSERT_TRUE(spinUntil([&] { return editor().marks().shapes.size() == s.shapes; }, 10'000)) << s.keys;
        EXPECT_EQ(marked({100, 120}), s.rectangle) << s.keys;
        EXPECT_EQ(marked({300, 250}), s.line) << s.keys;
    }

    // The rectangle, taken inside and dropped 150 pixels to the right and 40 down.
    choose("toolSelect", Tool::Select);
    // Grabbed at (150, 120) inside the rectangle and released at (300, 160): an offset of (150,
    // 40), which moves its left side from x = 100 to x = 250.
    drag({{150, 120}, {220, 140}, {300, 160}});
    EXPECT_TRUE(marked({250, 140})) << "its left side where it was dropped";
    EXPECT_FALSE(marked({100, 120})) << "nothing left where it was";
    // Suppr deletes the shape chosen.
    key("Delete");
    // Only the line is left.
    ASSERT_TRUE(spinUntil([this] { return editor().marks().shapes.size() == 1; }, 10'000));
    EXPECT_FALSE(marked({250, 140}));
    // "Retirer les annotations", chosen in the File menu, gives the capture back as it came; so
    // does the strip's button once that is undone.
    clickMenuEntry("fileMenu", "removeAnnotationsAction");
    ASSERT_TRUE(spinUntil([this] { return editor().marks().shapes.isEmpty(); }, 10'000));
    EXPECT_EQ(window.outgoingPicture(), picture);
    key("ctrl+z");
    ASSERT_TRUE(spinUntil([this] { return editor().marks().shapes.size() == 1; }, 10'000));
    EXPECT_NE(window.outgoingPicture(), picture);
    QWidget* button = window.findChild<QToolBar*>(QStringLiteral("editorHistory"))
                          ->widgetForAction(window.findChild<QAction*>(QStringLiteral("removeAnnotations")));
    ASSERT_TRUE(button != nullptr && button->isVisible());
    clickAt(button->mapToGlobal(button->rect().center()));
    ASSERT_TRUE(spinUntil([this] { return editor().marks().shapes.isEmpty(); }, 10'000));
    EXPECT_EQ(window.outgoingPicture(), picture);
}

// Calls `act` once a file dialog is up.
bool withDialog(const std::function<void(QFileDialog*)>& act) {
    // Polls for a visible modal file dialog for up to 15 s. Without one it returns false and `act`
    // is never called.
    QFileDialog* dialog = nullptr;
    if (!spinUntil(
            [&dialog] {
                dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                return dialog != nullptr && dialog->isVisible();
            },
            15'000))
        return false;
    act(dialog);
    return true;
}

TEST_F(EditorOnX, AMaskedSecretLeavesNothingOfItInAnyFileOrOnTheClipboard) {
    QTemporaryDir dir;
    const QImage picture = secret(QSize(500, 300));
    show(picture, false);
    // Blue, so that the mask differs from the default red and from the ground.
    window.findChild<QAction*>(QStringLiteral("colour_005adc"))->trigger();
    choose("toolMask", Tool::Mask);
    const QRect hidden(100, 120, 260, 64);
    drag({hidden.topLeft(), hidden.topLeft() + QPoint(hidden.width(), hidden.height())});
    // The area must hold several colours before masking, or a single colour afterwards would prove
    // nothing.
    ASSERT_NE(coloursIn(picture, hidden).size(), 1u);

    const struct {
        const char* name;
        // The filter number counts the dialog's name filters from 1. It is shifted to a list index
        // when it is picked.
        int filter;
        QImage (*decode)(const QString&);
        int tolerance;
        int inset;
    } outputs[] = {
        {"masked.bmp", 1, ImageTools::decodeWithImageMagick, 0, 0},
        {"masked.gif", 2, ImageTools::decodeWithGiflib, 8, 0},
        // The inner part: blocks of 16 pixels, the chroma's, that lie wholly under the mask.
        {"masked.jpg", 3, ImageTools::decodeWithDjpeg, 8, 16},
        {"masked.png", 4, ImageTools::decodeWithImageMagick, 0, 0},
    };
    for (const auto& o : outputs) {
        const QString path = dir.filePath(QLatin1String(o.name));
        window.saveCapture();
        ASSERT_TRUE(withDialog([&](QFileDialog* dialog) {
            dialog->selectNameFilter(dialog->nameFilters().value(o.filter - 1));
            dialog->setDirectory(dir.path());
            dialog->selectFile(path);
            // Accepting through the QDialog base, as a click on the dialog's button would.
            static_cast<QDialog*>(dialog)->accept();
        })) << o.name;
        ASSERT_TRUE(spinUntil([&] { return QFile::exists(path); }, 15'000)) << o.name;
        const QImage read = o.decode(path);
        ASSERT_EQ(read.size(), picture.size()) << o.name;
        const QRect inner = hidden.adjusted(o.inset, o.inset, -o.inset, -o.inset);
        const std::set<QRgb> colours = coloursIn(read, inner);
        // Exactly one colour is required only where no tolerance is allowed. For every file, each
        // colour found must be within the tolerance of blue.
        if (o.tolerance == 0) {
            EXPECT_EQ(colours, std::set<QRgb>{blue.rgb()}) << o.name;
        }
        for (QRgb c : colours)
            EXPECT_TRUE(near(c, blue, o.tolerance)) << o.name << ": " << QColor(c).name().toStdString();
    }

    window.copyCapture();
    // The clipboard is read by another program, as any other application would read it.
    const TestTools::ToolResult clip =
        TestTools::runTool(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "image/png", "-o"});
    const QImage copied = QImage::fromData(clip.out, "PNG");
    ASSERT_EQ(copied.size(), picture.size());
    EXPECT_EQ(coloursIn(copied, hidden), std::set<QRgb>{blue.rgb()});
}

TEST_F(EditorOnX, APixelatedSecretLeavesOneColourABlockInTheFile) {
    QTemporaryDir dir;
    const QImage picture = secret(QSize(500, 300));
    show(picture, false);
    // Blocks of 20, wider than the 16 of the tool cases.
    window.findChild<QSpinBox*>(QStringLiteral("blockSize"))->setValue(20);
    choose("toolPixelate", Tool::Pixelate);
    const QRect hidden(100, 120, 260, 64);
    drag({hidden.topLeft(), hidden.topLeft() + QPoint(hidden.width(), hidden.height())});
    const QString path = dir.filePath(QStringLiteral("pixelated.png"));
    window.saveCapture();
    ASSERT_TRUE(withDialog([&](QFileDialog* dialog) {
        // The filter at index 3, the fourth in the dialog's list, for a .png file.
        dialog->selectNameFilter(dialog->nameFilters().value(3));
        dialog->setDirectory(dir.path());
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();
    }));
    ASSERT_TRUE(spinUntil([&] { return QFile::exists(path); }, 15'000));
    const QImage read = ImageTools::decodeWithImageMagick(path);
    ASSERT_EQ(read.size(), picture.size());
    // Every block must be at least 20 pixels on its short side and hold one colour in the decoded
    // file.
    for (const QRect& block : Shapes::pixelBlocks(hidden, 20)) {
        EXPECT_GE(std::min(block.width(), block.height()), 20);
        EXPECT_EQ(coloursIn(read, block).size(), 1u);
    }
}

TEST_F(EditorOnX, APictureOpenedFromAFileAndABombRefused) {
    QTemporaryDir dir;
    const QImage picture = stripes(QSize(320, 200));
    const QString path = dir.filePath(QStringLiteral("ouvert.png"));
    ASSERT_TRUE(picture.save(path, "PNG"));
    // The shortcut opens the open-picture dialog, which withDialog then waits for.
    key("ctrl+o");
    ASSERT_TRUE(withDialog([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->objectName(), QStringLiteral("openPictureDialog"));
        // The user is in the folder and types the file's name.
        dialog->setDirectory(dir.path());
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        // The name is typed only once its field has the focus, through real key events.
        ASSERT_TRUE(spinUntil([name] { return name->hasFocus(); }, 15'000));
        xdotool({"type", "--delay", "10", "ouvert.png"});
        ASSERT_TRUE(spinUntil([name] { return name->text() == u"ouvert.png"; }, 15'000));
        // The completion offered for the one file there would take the Return.
        if (name->completer() != nullptr)
            name->completer()->popup()->hide();
        key("Return");
    }));
    ASSERT_TRUE(spinUntil([&] { return window.currentCapture().isPresent(); }, 15'000));
    // Converted to RGB32 because a decoded PNG may come in another format.
    EXPECT_EQ(window.currentCapture().picture()->convertToFormat(QImage::Format_RGB32), picture);
    // Marked once opened, like any capture.
    choose("toolMask", Tool::Mask);
    drag({{10, 10}, {60, 40}});
    EXPECT_EQ(coloursIn(window.outgoingPicture(), QRect(10, 10, 50, 30)), std::set<QRgb>{red.rgb()});

    // A PNG whose header claims 60000 x 60000 pixels.
    QByteArray bomb = ImageTools::readFile(path);
    // Writes a 32-bit value big-endian, the byte order PNG uses.
    const auto put = [&bomb](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            bomb[at + i] = char(value >> (24 - 8 * i));
    };
    // In a PNG the IHDR chunk's type starts at byte 12, and its width and height follow at bytes
    // 16 and 20.
    put(16, 60000);
    put(20, 60000);
    // The chunk's CRC-32 is computed again over its type and 13 data bytes, bytes 12 to 28, and
    // stored at byte 29. The header then passes its checksum, and only the claimed size is left to
    // refuse.
    quint32 crc = 0xFFFFFFFFu;
    for (int i = 12; i < 29; ++i) {
        crc ^= quint8(bomb[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    put(29, ~crc);
    const QString bombPath = dir.filePath(QStringLiteral("bombe.png"));
    QFile file(bombPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bomb);
    file.close();
    // Opened directly rather than through the dialog. The refusal has to come as the message box
    // named pictureUnreadable, naming the file.
    window.openPicture(bombPath);
    QMessageBox* refusal = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            refusal = window.findChild<QMessageBox*>(QStringLiteral("pictureUnreadable"));
            return refusal != nullptr && refusal->isVisible();
        },
        10'000));
    EXPECT_TRUE(refusal->text().contains(QStringLiteral("bombe.png")));
    refusal->accept();
    // The capture and its marks are kept.
    EXPECT_EQ(window.currentCapture().picture()->convertToFormat(QImage::Format_RGB32), picture);
    // The one mask drawn earlier is still there.
    EXPECT_EQ(editor().marks().shapes.size(), 1);
}

// The page printed to a PDF file through the print dialog, rasterised by pdftoppm.
QImage printedPage(MainWindow& window, const QString& pdf) {
    // Returns a null image if the dialog, its file field or the PDF never appears.
    window.printCapture();
    QPrintDialog* dialog = nullptr;
    if (!spinUntil(
            [&dialog] {
                dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
                return dialog != nullptr && dialog->isVisible();
            },
            15'000))
        return {};
    // With no printer installed the dialog prints to a PDF file, named in its own field.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
    if (name == nullptr)
        return {};
    name->setText(pdf);
    static_cast<QDialog*>(dialog)->accept();
    // Waits up to 30 s for the PDF to hold any bytes at all.
    if (!spinUntil([&pdf] { return QFileInfo(pdf).size() > 0; }, 30'000))
        return {};
    const QString prefix = pdf + QStringLiteral(".page");
    // `-singlefile` writes the page as prefix.png with no page number added, at 50 dots per inch.
    TestTools::runTool(QStringLiteral("pdftoppm"), {"-r", "50", "-png", "-singlefile", pdf, prefix});
    return QImage(prefix + QStringLiteral(".png"));
}

// Counts the pixels within `tolerance` of `colour` on every channel.
int pixelsNear(const QImage& picture, const QColor& colour, int tolerance) {
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            count += near(picture.pixel(x, y), colour, tolerance) ? 1 : 0;
    return count;
}

TEST_F(EditorOnX, APrintedMaskShowsNothingOfTheSecret) {
    QTemporaryDir dir;
    // A secret in magenta on white, big enough to be seen on the printed page.
    QImage picture = white(QSize(400, 200));
    {
        QPainter painter(&picture);
        painter.fillRect(QRect(100, 60, 200, 80), Qt::magenta);
    }
    show(picture, false);
    const QImage before = printedPage(window, dir.filePath(QStringLiteral("avant.pdf")));
    ASSERT_FALSE(before.isNull());
    // Checks that the magenta square does show on a page printed before masking, so its absence
    // later proves something.
    ASSERT_GT(pixelsNear(before, Qt::magenta, 30), 100) << "the secret shows on a page printed unmasked";

    window.findChild<QAction*>(QStringLiteral("colour_005adc"))->trigger();
    choose("toolMask", Tool::Mask);
    // The mask covers the magenta square (100, 60, 200, 80) with a margin of 10 pixels on every
    // side.
    drag({{90, 50}, {310, 150}});
    const QImage after = printedPage(window, dir.filePath(QStringLiteral("apres.pdf")));
    ASSERT_FALSE(after.isNull());
    // With the wider tolerance of 60, not even blended magenta may be left, while blue must show.
    EXPECT_EQ(pixelsNear(after, Qt::magenta, 60), 0);
    EXPECT_GT(pixelsNear(after, blue, 30), 100);
}

// The mail goes to aiosmtpd on this machine, without login.
class EditorMailOnX : public EditorOnX {
protected:
    // Runs during SetUp, after the sink has been built and before the window reads its settings,
    // so the port written is the sink's.
    void prepareSettings() override {
        SettingsStore store;
        store.setKeyPath(Settings::keyPath(QStringLiteral("Glanzer")));
        store.write(Settings::mailSmtp, QStringLiteral("127.0.0.1"));
        store.write(Settings::mailEnvoiDe, QStringLiteral("moi@example.org"));
        store.write(Settings::mailPort, QString::number(sink.port()));
    }
    SmtpSink sink;
};

TEST_F(EditorMailOnX, AMailedMaskShowsOnlyTheMasksColour) {
    const QImage picture = secret(QSize(500, 300));
    show(picture, false);
    window.findChild<QAction*>(QStringLiteral("colour_005adc"))->trigger();
    choose("toolMask", Tool::Mask);
    const QRect hidden(96, 112, 272, 80);
    drag({hidden.topLeft(), hidden.topLeft() + QPoint(hidden.width(), hidden.height())});
    window.openMailDialog();
    auto* dialog = window.findChild<QWidget*>(QStringLiteral("mailDialog"));
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>(QStringLiteral("captureNameField"))->setText(QStringLiteral("masque"));
    dialog->findChild<QLineEdit*>(QStringLiteral("recipientsField"))
        ->setText(QStringLiteral("ami@example.net"));
    dialog->findChild<QLineEdit*>(QStringLiteral("subjectField"))->setText(QStringLiteral("Capture"));
    dialog->findChild<QPushButton*>(QStringLiteral("sendButton"))->click();
    // Waits up to 30 s for the first message. It must have two parts, and the second one's base64
    // payload is decoded as JPEG.
    const QJsonArray parts = sink.message(1, 30'000)["parts"].toArray();
    ASSERT_EQ(parts.size(), 2);
    const QImage received = QImage::fromData(
        QByteArray::fromBase64(parts[1].toObject()["payload"].toString().toLatin1()), "JPEG");
    ASSERT_EQ(received.size(), picture.size());
    // The JPEG's 16-pixel blocks wholly under the mask.
    for (QRgb c : coloursIn(received, hidden.adjusted(16, 16, -16, -16)))
        EXPECT_TRUE(near(c, blue, 8)) << QColor(c).name().toStdString();
}

} // namespace
