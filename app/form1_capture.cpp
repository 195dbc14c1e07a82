#include "app/form1.h"

#include "capture/key_matcher.h"
#include "platform/key_watch.h"
#include "platform/screen_grabber.h"
#include "viewer/picture_box.h"

#include <QComboBox>
#include <QFile>
#include <QRadioButton>
#include <QTimer>

// The capture sequence: the key-combination poll (Timer2), the capture command and the
// capture delay (Timer1).

void Form1::setUpCapture() {
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &Form1::Timer1_Timer);

    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setTimerType(Qt::PreciseTimer);
    Timer2->setInterval(1);
    connect(Timer2, &QTimer::timeout, this, &Form1::Timer2_Timer);

    // A poll tick with no key down can never match, so the poll sleeps until a key goes
    // down: an idle program then costs nothing.
    connect(m_keyWatch.get(), &KeyWatch::firstKeyPressed, Timer2, qOverload<>(&QTimer::start));
    if (m_keyWatch->anyDown())
        Timer2->start();

    setUpViewer();
}

void Form1::capture() {
    Picture1->setPicture(QImage());
    if (Option1->isChecked() || Option2->isChecked() || Option3->isChecked())
        hide();
    delayTicks = 0;
    // The overlay's frozen screen then appears at once on the tick.
    if (Option3->isChecked())
        m_screenGrabber->prepareFreeze();
    // Restarted by every call, so the picture is taken a full delay after the last one:
    // holding the combination keeps the window hidden until the keys are released.
    Timer1->start();
}

void Form1::Timer1_Timer() {
    ++delayTicks;
    if (delayTicks == 1) {
        if (Option1->isChecked()) {
            Picture1->setPicture(m_screenGrabber->grabScreen());
            presencecapture = QStringLiteral("1");
        } else if (Option2->isChecked()) {
            // Our window is hidden: the active one is the one the user was working in.
            Picture1->setPicture(m_screenGrabber->grabActiveWindow());
            presencecapture = QStringLiteral("1");
        } else if (Option3->isChecked()) {
            showRegionOverlay();
            presencecapture = QStringLiteral("1");
        } else if (Option4->isChecked()) {
            if (!OpenScanner())
                return;
            AcquireToFile(true);
            const QString file = scannerTempFile();
            QImage scanned;
            if (!scanned.load(file, "BMP")) {
                presencecapture = QStringLiteral("0");
                return;
            }
            Picture1->setPicture(scanned);
            if (!QFile::remove(file)) {
                presencecapture = QStringLiteral("0");
                return;
            }
        }
        if (Option1->isChecked() || Option2->isChecked() || Option4->isChecked())
            show();
    }
    Timer1->stop();
    if (!setScrollRanges())
        presencecapture = QStringLiteral("0");
}

void Form1::Timer2_Timer() {
    const KeyMatcher::HeldKeys held =
        KeyMatcher::heldKeys([this](int virtualKey) { return m_keyWatch->isDown(virtualKey); });
    if (KeyMatcher::matches(held, Combo1->currentText(), Combo2->currentText(), Combo3->currentText()))
        capture();
    if (!m_keyWatch->anyDown())
        Timer2->stop();
}
