#include "viewer/viewer_pane.h"

#include "lang/key_table.h"
#include "platform/twips.h"
#include "viewer/current_capture.h"
#include "viewer/picture_box.h"
#include "viewer/scroll_range.h"

#include <QScrollBar>

namespace {

QRect twipsRect(int left, int top, int width, int height) {
    return {Twips::toPixels(left), Twips::toPixels(top), Twips::toPixels(width), Twips::toPixels(height)};
}

} // namespace

ViewerPane::ViewerPane(const CurrentCapture& capture, QWidget* parent)
    : QGroupBox(Lang::frenchText(Lang::TextKey::ViewerTab), parent)
    , m_capture(capture) {
    setObjectName(QStringLiteral("viewerPane"));

    m_viewport = new QWidget(this);
    m_viewport->setObjectName(QStringLiteral("viewerViewport"));
    m_viewport->setGeometry(twipsRect(120, 360, 5775, 3735));
    m_viewport->setAutoFillBackground(true);
    m_picture = new PictureBox(m_viewport);
    m_picture->setObjectName(QStringLiteral("viewerPicture"));
    m_picture->move(0, 0);
    m_vertical = new QScrollBar(Qt::Vertical, this);
    m_vertical->setObjectName(QStringLiteral("viewerVerticalScroll"));
    m_vertical->setGeometry(twipsRect(5880, 360, 255, 3735));
    m_horizontal = new QScrollBar(Qt::Horizontal, this);
    m_horizontal->setObjectName(QStringLiteral("viewerHorizontalScroll"));
    m_horizontal->setGeometry(twipsRect(120, 4080, 5775, 255));
    for (QScrollBar* bar : {m_vertical, m_horizontal}) {
        bar->setRange(0, 0);
        bar->setSingleStep(1);
        connect(bar, &QScrollBar::valueChanged, this, &ViewerPane::scrolled);
    }
    connect(m_picture, &PictureBox::clicked, this, &ViewerPane::pictureClicked);
    connect(&m_capture, &CurrentCapture::changed, this, &ViewerPane::showCapture);
}

void ViewerPane::showCapture() {
    m_picture->setPicture(m_capture.picture().value_or(QImage()));
    setScrollRanges();
}

void ViewerPane::setScrollRanges() {
    const ScrollRange::Range vertical = ScrollRange::rangeFor(Twips::fromPixels(m_viewport->height()),
                                                              Twips::fromPixels(m_picture->height()));
    m_verticalTwipsPerStep = vertical.twipsPerStep;
    m_vertical->setMaximum(vertical.maximum);
    m_vertical->setPageStep(vertical.pageStep);

    const ScrollRange::Range horizontal =
        ScrollRange::rangeFor(Twips::fromPixels(m_viewport->width()), Twips::fromPixels(m_picture->width()));
    m_horizontalTwipsPerStep = horizontal.twipsPerStep;
    m_horizontal->setMaximum(horizontal.maximum);
    m_horizontal->setPageStep(horizontal.pageStep);
}

void ViewerPane::scrolled() {
    m_picture->move(-Twips::toPixels(ScrollRange::offsetFor(m_horizontal->value(), m_horizontalTwipsPerStep)),
                    -Twips::toPixels(ScrollRange::offsetFor(m_vertical->value(), m_verticalTwipsPerStep)));
}
