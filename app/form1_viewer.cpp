#include "app/form1.h"

#include "platform/twips.h"
#include "viewer/full_screen_view.h"
#include "viewer/picture_box.h"
#include "viewer/scroll_range.h"

#include <QScrollBar>

// The viewer: scrolling the capture inside its viewport, and the full-screen view.

void Form1::setUpViewer() {
    connect(HScroll1, &QScrollBar::valueChanged, this, &Form1::HScroll1_Change);
    connect(VScroll1, &QScrollBar::valueChanged, this, &Form1::VScroll1_Change);
    connect(Picture1, &PictureBox::clicked, this, &Form1::Picture1_Click);
}

bool Form1::setScrollRanges() {
    // Ranges too large for the bars scroll with a coarser step instead of failing, so this
    // always succeeds; positions and the picture's offset stay as they are.
    const ScrollRange::Range vertical =
        ScrollRange::rangeFor(Twips::fromPixels(Picture2->height()), Twips::fromPixels(Picture1->height()));
    vScrollTwipsPerStep = vertical.twipsPerStep;
    VScroll1->setMaximum(vertical.maximum);
    VScroll1->setPageStep(vertical.pageStep);

    const ScrollRange::Range horizontal =
        ScrollRange::rangeFor(Twips::fromPixels(Picture2->width()), Twips::fromPixels(Picture1->width()));
    hScrollTwipsPerStep = horizontal.twipsPerStep;
    HScroll1->setMaximum(horizontal.maximum);
    HScroll1->setPageStep(horizontal.pageStep);
    return true;
}

void Form1::HScroll1_Change() {
    Picture1->move(-Twips::toPixels(ScrollRange::offsetFor(HScroll1->value(), hScrollTwipsPerStep)),
                   Picture1->y());
}

void Form1::VScroll1_Change() {
    Picture1->move(Picture1->x(),
                   -Twips::toPixels(ScrollRange::offsetFor(VScroll1->value(), vScrollTwipsPerStep)));
}

void Form1::Picture1_Click() {
    if (presencecapture != u"1")
        return;
    if (Form4)
        Form4->close();
    auto* view = new FullScreenView(this);
    Form4 = view;
    view->showPicture(Picture1->picture());
}
