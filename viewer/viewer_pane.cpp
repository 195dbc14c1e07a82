#include "viewer/viewer_pane.h"

#include "lang/key_table.h"
#include "viewer/current_capture.h"
#include "viewer/picture_box.h"
#include "viewer/scroll_range.h"

#include <QEvent>
#include <QGridLayout>
#include <QScrollBar>

namespace glanzer {

ViewerPane::ViewerPane(const CurrentCapture& capture, QWidget* parent)
    : QGroupBox(Lang::frenchText(Lang::TextKey::ViewerTab), parent)
    , m_capture(capture) {
    setObjectName(QStringLiteral("viewerPane"));

    m_viewport = new QWidget(this);
    m_viewport->setObjectName(QStringLiteral("viewerViewport"));
    m_viewport->setAutoFillBackground(true);
    m_viewport->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_viewport->installEventFilter(this);
    m_picture = new PictureBox(m_viewport);
    m_picture->setObjectName(QStringLiteral("viewerPicture"));
    m_picture->move(0, 0);
    m_vertical = new QScrollBar(Qt::Vertical, this);
    m_vertical->setObjectName(QStringLiteral("viewerVerticalScroll"));
    m_horizontal = new QScrollBar(Qt::Horizontal, this);
    m_horizontal->setObjectName(QStringLiteral("viewerHorizontalScroll"));
    for (QScrollBar* bar : {m_vertical, m_horizontal}) {
        bar->setRange(0, 0);
        bar->setSingleStep(1);
        connect(bar, &QScrollBar::valueChanged, this, &ViewerPane::scrolled);
    }

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);
    layout->addWidget(m_viewport, 0, 0);
    layout->addWidget(m_vertical, 0, 1);
    layout->addWidget(m_horizontal, 1, 0);

    connect(m_picture, &PictureBox::clicked, this, &ViewerPane::pictureClicked);
    connect(&m_capture, &CurrentCapture::changed, this, &ViewerPane::showCapture);
}

bool ViewerPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_viewport && event->type() == QEvent::Resize)
        setScrollRanges();
    return QGroupBox::eventFilter(watched, event);
}

void ViewerPane::showCapture() {
    m_picture->setPicture(m_capture.picture().value_or(QImage()));
    setScrollRanges();
}

void ViewerPane::setScrollRanges() {
    const ScrollRange::Range vertical = ScrollRange::rangeFor(m_viewport->height(), m_picture->height());
    m_vertical->setMaximum(vertical.maximum);
    m_vertical->setPageStep(vertical.pageStep);
    const ScrollRange::Range horizontal = ScrollRange::rangeFor(m_viewport->width(), m_picture->width());
    m_horizontal->setMaximum(horizontal.maximum);
    m_horizontal->setPageStep(horizontal.pageStep);
    scrolled();
}

void ViewerPane::scrolled() {
    m_picture->move(-m_horizontal->value(), -m_vertical->value());
}

} // namespace glanzer
