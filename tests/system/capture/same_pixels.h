/*
 * Compares two images by red, green and blue alone, after converting both to one format. On
 * failure the gtest assertion message gives either both sizes or the number of differing pixels
 * together with the first one and its two values.
 */
#pragma once

#include <QImage>

#include <gtest/gtest.h>

#include <ios>

// Equal pixel for pixel in red, green and blue; otherwise says where they first differ.
inline ::testing::AssertionResult sameRgb(const QImage& a, const QImage& b) {
    // RGB888 holds no alpha and has one layout for every source format, so pixel() returns values
    // that can be compared directly.
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    // A null first image fails here even when the second one is null too.
    if (x.isNull() || x.size() != y.size())
        return ::testing::AssertionFailure()
               << "sizes " << x.width() << "x" << x.height() << " and " << y.width() << "x" << y.height();
    qsizetype differing = 0;
    QPoint first(-1, -1);
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col)
            if (x.pixel(col, row) != y.pixel(col, row) && differing++ == 0)
                first = QPoint(col, row);
    if (differing == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << differing << " pixels differ, the first at " << first.x() << "," << first.y() << ": "
           << std::hex << x.pixel(first) << " and " << y.pixel(first);
}
