#include "app/form1.h"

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
}

void Form1::capture() {}

void Form1::Timer1_Timer() {}

void Form1::Timer2_Timer() {}

bool Form1::setScrollRanges() {
    return true;
}
